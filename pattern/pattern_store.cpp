/*
 * Grows a grid of zeros, keeping every old value at its column and row.
 */
#include "pattern_store.h"

#include <algorithm>
#include <cassert>

Grid::Grid()
{
    ensure(InitialSide, InitialSide);
}

void Grid::ensure(int columns, int rows)
{
    assert(columns >= 0 && rows >= 0);
    if (columns <= m_columns && rows <= m_rows)
        return;
    const int newColumns = std::max(columns, m_columns);
    const int newRows = std::max(rows, m_rows);
    std::vector<std::int32_t> values(std::size_t(newColumns) * std::size_t(newRows), 0);
    // Taller columns start at new offsets, so each is copied alone; index() needs the old m_rows
    // until the copy ends.
    for (int i = 0; i < m_columns; ++i)
        std::copy_n(m_values.begin() + std::ptrdiff_t(index(i, 0)), m_rows,
                    values.begin() + std::ptrdiff_t(std::size_t(i) * std::size_t(newRows)));
    m_values = std::move(values);
    m_columns = newColumns;
    m_rows = newRows;
}
