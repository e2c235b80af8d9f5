#pragma once

#include "base/user_error.h"
#include "base/zeroed_buffer.h"
#include "pattern/geometry/dipoles.h"
#include "pattern/settings/settings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace glass {

// A grid of values indexed by column i and row j, stored column by column.
// It grows to hold any grid a draw visits and never shrinks; new cells are all zero bytes.
// Columns are padded to an odd number of cache lines: columns a multiple of 4 KiB apart would
// share the same few cache sets, and drawing reads neighbouring columns together.
template <class T> class BasicGrid
{
    static_assert(std::is_trivially_copyable_v<T>, "cells are copied and zeroed as bytes");

public:
    static constexpr int InitialSide = 101;

    BasicGrid() { ensure(InitialSide, InitialSide); }
    BasicGrid(const BasicGrid &other) : BasicGrid() { *this = other; }
    BasicGrid &operator=(const BasicGrid &other)
    {
        if (this != &other) {
            ZeroedBuffer storage = allocate(other.m_columns, other.m_rows);
            std::memcpy(storage.data(), other.values(), other.bytes());
            m_storage = std::move(storage);
            m_columns = other.m_columns;
            m_rows = other.m_rows;
            m_stride = other.m_stride;
        }
        return *this;
    }
    BasicGrid(BasicGrid &&) noexcept = default;
    BasicGrid &operator=(BasicGrid &&) noexcept = default;

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    T &operator()(int i, int j) { return values()[index(i, j)]; }
    const T &operator()(int i, int j) const { return values()[index(i, j)]; }

    void ensure(int columns, int rows)
    {
        if (columns <= m_columns && rows <= m_rows)
            return;
        const int newColumns = std::max(columns, m_columns);
        const int newRows = std::max(rows, m_rows);
        ZeroedBuffer storage = allocate(newColumns, newRows);
        auto *values = static_cast<T *>(storage.data());
        const std::size_t newStride = strideFor(newRows);
        for (int i = 0; i < m_columns; ++i)
            std::copy_n(this->values() + index(i, 0), m_rows, values + std::size_t(i) * newStride);
        m_storage = std::move(storage);
        m_columns = newColumns;
        m_rows = newRows;
        m_stride = newStride;
    }

private:
    static std::size_t strideFor(int rows)
    {
        constexpr std::size_t PerLine = 64 / sizeof(T) > 0 ? 64 / sizeof(T) : 1;
        const std::size_t lines = (std::size_t(rows) + PerLine - 1) / PerLine;
        return (lines % 2 == 0 ? lines + 1 : lines) * PerLine;
    }
    static ZeroedBuffer allocate(int columns, int rows)
    {
        try {
            return ZeroedBuffer(std::size_t(columns) * strideFor(rows) * sizeof(T));
        } catch (const std::bad_alloc &) {
            throw MemoryError("not enough memory for a grid of " + std::to_string(columns) + " x " +
                              std::to_string(rows) + " cells");
        }
    }
    std::size_t index(int i, int j) const { return std::size_t(i) * m_stride + std::size_t(j); }
    std::size_t bytes() const { return std::size_t(m_columns) * m_stride * sizeof(T); }
    T *values() const { return static_cast<T *>(m_storage.data()); }

    int m_columns = 0;
    int m_rows = 0;
    std::size_t m_stride = 0; // elements from one column to the next
    ZeroedBuffer m_storage;
};

using Grid = BasicGrid<std::int32_t>;

// How the pair of a cell was last drawn.
struct PairStyle {
    bool shown = false;      // inside the aperture, so drawn and counted
    bool noise = false;      // a noise pair rather than one that follows the flow
    std::uint8_t level1 = 0; // grey level of the partner end
    std::uint8_t level2 = 0; // grey level of the dot end
};

// The settings the picture was last drawn with, as the drawing read them.
struct DrawingRecord {
    bool hasPairs = false;    // pairs were drawn over the field, not the field alone
    bool pairsStored = false; // and their ends left in PairX1 .. PairY2, or in Dipoles
    bool dipoles = false;     // the pairs are the list of dipoles, not the grids' cells
    std::uint64_t seed = 0;
    Settings settings; // what the drawing read; the defaults for what it did not
    int columns = 0;   // the grid the drawing visited
    int rows = 0;
};

// One layer of a drawing of layers: its settings as drawn, its dipoles' place in the list, and the
// seed of its sequence.
struct LayerRecord {
    Settings settings;
    std::size_t first = 0;
    std::size_t dipoles = 0;
    std::uint64_t seed = 0;
};

// The last random dot field, the pairs last built from it, and the centre they share.
struct PatternStore {
    Grid DotX;
    Grid DotY;
    Grid PairX1; // partner end
    Grid PairY1;
    Grid PairX2; // dot end
    Grid PairY2;
    BasicGrid<PairStyle> PairStyles;
    std::int32_t CenterX = 0;
    std::int32_t CenterY = 0;
    std::uint64_t Seed = 0; // of the last random dot field; the pairs' own choices derive from it
    DrawingRecord LastDrawing;
    // Subpixel geometry: the dipoles in drawing order, and the pixels added dots took beyond
    // 0..255.
    DipoleList Dipoles;
    std::int64_t ClippedPixels = 0;
    // A drawing of layers: each layer's part of Dipoles, in drawing order; empty otherwise.
    std::vector<LayerRecord> Layers;
};

} // namespace glass
