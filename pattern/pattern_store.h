#pragma once

#include <cstdint>
#include <vector>

// A grid of whole numbers indexed by column i and row j, stored column by column.
// It grows to hold any grid a draw visits and never shrinks; new cells are 0.
class Grid
{
public:
    static constexpr int InitialSide = 101;

    Grid();

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    std::int32_t &operator()(int i, int j) { return m_values[index(i, j)]; }
    std::int32_t operator()(int i, int j) const { return m_values[index(i, j)]; }

    void ensure(int columns, int rows);

private:
    std::size_t index(int i, int j) const
    {
        return std::size_t(i) * std::size_t(m_rows) + std::size_t(j);
    }

    int m_columns = 0;
    int m_rows = 0;
    std::vector<std::int32_t> m_values;
};

// The last random dot field, the pairs last built from it, and the centre they share.
struct PatternStore {
    Grid DotX;
    Grid DotY;
    Grid PairX1; // partner end
    Grid PairY1;
    Grid PairX2; // dot end
    Grid PairY2;
    std::int32_t CenterX = 0;
    std::int32_t CenterY = 0;
};
