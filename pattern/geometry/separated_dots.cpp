/*
 * Sorts dots into a grid so that a new dot is measured only against those in its own and adjoining
 * cells. The constructor fixes the grid, fits tests a dipole's dots without storing them, and add
 * stores one dot unchecked, so a caller tests before adding. m_first holds each cell's latest dot
 * as an index into m_dots, -1 when empty, and m_next links to earlier ones.
 */
#include "pattern/geometry/separated_dots.h"

#include <algorithm>
#include <cmath>

namespace glass {

// A coordinate's cell, before it is wrapped on a torus or kept to the nearest cell.
static int cellOf(double offset, double length, int cells)
{
    // Floor, not truncation, keeps an offset just below 0 out of cell 0: -0.5 of length 10 in 5
    // cells gives -1.
    return int(std::floor(offset / length * cells));
}

SeparatedDots::SeparatedDots(double separation, double left, double top, double right,
                             double bottom, std::size_t dots, bool torus)
    : m_separation(separation), m_left(left), m_top(top), m_width(right - left),
      m_height(bottom - top), m_torus(torus)
{
    // About one dot a cell, never narrower than the separation.
    m_side = std::max(separation,
                      std::sqrt(m_width * m_height / double(std::max<std::size_t>(dots, 1))));
    // Rounding the count down only widens the cells: width 10 and side 3 give 3 columns of 3.33.
    m_columns = std::max(1, int(m_width / m_side));
    m_rows = std::max(1, int(m_height / m_side));
    m_first.assign(std::size_t(m_columns) * std::size_t(m_rows), -1);
    m_dots.reserve(dots);
    m_next.reserve(dots);
}

bool SeparatedDots::fits(const Dipole &dipole, int dots) const
{
    for (int j = 0; j < dots; ++j)
        if (!clear(dotOf(dipole, j, dots)))
            return false;
    return true;
}

void SeparatedDots::add(Position p)
{
    const std::size_t cell =
        std::size_t(row(p.y)) * std::size_t(m_columns) + std::size_t(column(p.x));
    m_next.push_back(m_first[cell]);
    // The size is read before the dot is pushed, so it is the new dot's index.
    m_first[cell] = std::int32_t(m_dots.size());
    m_dots.push_back(p);
}

int SeparatedDots::column(double x) const
{
    return place(cellOf(x - m_left, m_width, m_columns), m_columns);
}

int SeparatedDots::row(double y) const
{
    return place(cellOf(y - m_top, m_height, m_rows), m_rows);
}

int SeparatedDots::place(int cell, int cells) const
{
    // The remainder keeps the sign of its dividend, hence the added cells: -1 of 5 becomes 4.
    return m_torus ? ((cell % cells) + cells) % cells : std::clamp(cell, 0, cells - 1);
}

bool SeparatedDots::clear(Position p) const
{
    const double least = m_separation * m_separation;
    const int c = cellOf(p.x - m_left, m_width, m_columns);
    const int r = cellOf(p.y - m_top, m_height, m_rows);
    // Neighbouring cells, each once, however few there are.
    const auto around = [&](int at, int cells, int *out) {
        int n = 0;
        for (int k = at - 1; k <= at + 1; ++k) {
            // On a torus of 2 columns, cell 0 yields 1, 0, 1, and the repeat is dropped.
            const int cell = place(k, cells);
            if (std::find(out, out + n, cell) == out + n)
                out[n++] = cell;
        }
        return n;
    };
    int columns[3], rows[3];
    const int across = around(c, m_columns, columns), down = around(r, m_rows, rows);
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x)
            for (std::int32_t n = m_first[std::size_t(rows[y]) * std::size_t(m_columns) +
                                          std::size_t(columns[x])];
                 n >= 0; n = m_next[std::size_t(n)]) {
                double dx = m_dots[std::size_t(n)].x - p.x;
                double dy = m_dots[std::size_t(n)].y - p.y;
                if (m_torus) { // the nearest of the wrapped copies
                    // With width 10, a dx of 9 becomes -1.
                    dx -= m_width * std::nearbyint(dx / m_width);
                    dy -= m_height * std::nearbyint(dy / m_height);
                }
                // Dots exactly the separation apart are accepted.
                if (dx * dx + dy * dy < least)
                    return false;
            }
    return true;
}

} // namespace glass
