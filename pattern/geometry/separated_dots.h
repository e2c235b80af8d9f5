#pragma once

#include "pattern/geometry/dipoles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glass {

// The dots laid so far, in cells at least the separation wide, to find those too close to a new
// dipole's: each cell's dots in a list through `m_next`. On a torus, the box wraps around, so
// its edges crowd nothing; otherwise dots beyond the box count in its outer cells.
class SeparatedDots
{
public:
    SeparatedDots(double separation, double left, double top, double right, double bottom,
                  std::size_t dots, bool torus);

    // No dot of another dipole is closer than the separation to any of a group's dots.
    bool fits(const Dipole &dipole, int dots) const;
    void add(Position p);

private:
    int column(double x) const;
    int row(double y) const;
    int place(int cell, int cells) const;
    bool clear(Position p) const;

    double m_separation, m_left, m_top, m_width, m_height, m_side = 1;
    bool m_torus;
    int m_columns = 1, m_rows = 1;
    std::vector<std::int32_t> m_first, m_next;
    std::vector<Position> m_dots;
};

} // namespace glass
