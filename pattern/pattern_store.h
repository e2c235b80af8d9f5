#pragma once

#include "stimulus.h"
#include "user_error.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// A grid of values indexed by column i and row j, stored column by column.
// It grows to hold any grid a draw visits and never shrinks; new cells are value-initialised.
template <class T> class BasicGrid
{
public:
    static constexpr int InitialSide = 101;

    BasicGrid() { ensure(InitialSide, InitialSide); }

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    T &operator()(int i, int j) { return m_values[index(i, j)]; }
    const T &operator()(int i, int j) const { return m_values[index(i, j)]; }

    void ensure(int columns, int rows)
    {
        if (columns <= m_columns && rows <= m_rows)
            return;
        const int newColumns = columns > m_columns ? columns : m_columns;
        const int newRows = rows > m_rows ? rows : m_rows;
        std::vector<T> values;
        try {
            values.resize(std::size_t(newColumns) * std::size_t(newRows));
        } catch (const std::bad_alloc &) {
            throw MemoryError("not enough memory for a grid of " + std::to_string(newColumns) +
                              " x " + std::to_string(newRows) + " cells");
        }
        for (int i = 0; i < m_columns; ++i)
            std::copy_n(m_values.begin() + std::ptrdiff_t(index(i, 0)), m_rows,
                        values.begin() + std::ptrdiff_t(std::size_t(i) * std::size_t(newRows)));
        m_values = std::move(values);
        m_columns = newColumns;
        m_rows = newRows;
    }

private:
    std::size_t index(int i, int j) const
    {
        return std::size_t(i) * std::size_t(m_rows) + std::size_t(j);
    }

    int m_columns = 0;
    int m_rows = 0;
    std::vector<T> m_values;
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
    bool hasPairs = false; // pairs were drawn over the field, not the field alone
    std::uint64_t seed = 0;
    std::int32_t blockX = 0;
    std::int32_t blockY = 0;
    std::int32_t dotSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t distance = 0;
    std::int32_t phi = 0;
    int type = 0;
    Stimulus stimulus;
    int columns = 0; // the grid the drawing visited
    int rows = 0;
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
};
