#pragma once

#include "base/zeroed_buffer.h"
#include "pattern/settings/stimulus.h"

#include <cstdint>
#include <vector>

namespace glass {

// A real point: pixel (i, j) covers [i, i + 1) x [j, j + 1), y grows downwards.
struct Position {
    double x = 0;
    double y = 0;
    friend bool operator==(const Position &, const Position &) = default;
};

// A pair of dots about a real midpoint, as the subpixel geometry builds it.
struct Dipole {
    std::int32_t i = 0; // the cell whose point is its midpoint
    std::int32_t j = 0;
    Position middle;
    Position end1; // middle + d/2 u; the partner end of the pixel geometry's pairs
    Position end2; // middle - d/2 u; for unpaired noise a point of its own
    bool noise = false;
    std::uint8_t level1 = 0;
    std::uint8_t level2 = 0;
    // Whether each dot is shown, its centre inside the canvas and the aperture: bit j dot j
    // (bit 0 end 1, bit 1 end 2 of a pair).
    std::uint8_t shownEnds = 0;
    // The dots that lie across the signal region's edge from the midpoint, bit j dot j: the
    // region's inside and outside are fields of their own, each cut at the edge by its dots.
    std::uint8_t acrossSignalEdge = 0;
};

// Dot j of a group of `dots` on one line (a pair: 2): end 1 first and end 2 last, which are the
// group's outer dots, the others evenly between them through the midpoint.
inline Position dotOf(const Dipole &dipole, int j, int dots)
{
    if (j == 0)
        return dipole.end1;
    if (j == dots - 1)
        return dipole.end2;
    const double t = 1 - 2.0 * j / (dots - 1);
    return {dipole.middle.x + t * (dipole.end1.x - dipole.middle.x),
            dipole.middle.y + t * (dipole.end1.y - dipole.middle.y)};
}

// Dipoles by the million come in huge pages, as the grids do.
using DipoleList = std::vector<Dipole, ZeroedAllocator<Dipole>>;

// Where midpoints may lie: at least `margin` from the canvas's edges, at most aperture - margin
// from the centre when there is an aperture, and at least inner + margin when there is an inner
// radius. A margin of half the distance plus the dot's reach keeps both dots of a dipole whole
// inside at any orientation; minus that, it holds every midpoint whose dots can reach inside.
class DipoleRegion
{
public:
    DipoleRegion(double width, double height, Position centre, double aperture, double inner,
                 double margin);

    bool contains(Position m) const
    {
        if (m.x < m_left || m.x > m_right || m.y < m_top || m.y > m_bottom)
            return false;
        const double dx = m.x - m_centre.x, dy = m.y - m_centre.y;
        const double squared = dx * dx + dy * dy;
        return (!m_outer || squared <= m_outerSquared) && squared >= m_innerSquared;
    }
    // Nothing fits: a box or annulus turned inside out, or an annulus wholly off the box.
    bool isEmpty() const { return m_empty; }
    // Its area in square pixels.
    double area() const;
    // The box that holds the region, to draw uniform points in.
    double left() const { return m_left; }
    double top() const { return m_top; }
    double right() const { return m_right; }
    double bottom() const { return m_bottom; }
    // The annulus that holds it when an aperture bounds it: radii about the centre.
    bool hasAperture() const { return m_outer; }
    Position centre() const { return m_centre; }
    double innerRadius() const { return m_innerRadius; }
    double outerRadius() const { return m_outerRadius; }

private:
    double m_left, m_top, m_right, m_bottom;
    Position m_centre;
    bool m_outer;
    double m_outerRadius = 0;
    double m_innerRadius = 0;
    double m_outerSquared = 0;
    double m_innerSquared = 0;
    bool m_empty = false;
};

// The flow's unit direction at m, before the turn: spiral from the centre to m, translational
// (1, 0), hyperbolic (m - centre) mirrored in the horizontal axis, linear M (m - centre); (1, 0)
// where that is no direction (m the centre).
Position flowDirection(const Stimulus &stimulus, Position m, Position centre);

// A direction turned by phi as the pairs are, counter-clockwise on screen:
// (x cos phi + y sin phi, -x sin phi + y cos phi).
inline Position turned(Position u, double cosPhi, double sinPhi)
{
    return {u.x * cosPhi + u.y * sinPhi, -u.x * sinPhi + u.y * cosPhi};
}

} // namespace glass
