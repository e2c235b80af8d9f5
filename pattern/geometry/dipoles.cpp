#include "pattern/geometry/dipoles.h"

#include "picture/soft_dot.h"

#include <algorithm>
#include <cmath>

namespace glass {

DipoleRegion::DipoleRegion(double width, double height, Position centre, double aperture,
                           double inner, double margin)
    : m_left(margin), m_top(margin), m_right(width - margin), m_bottom(height - margin),
      m_centre(centre), m_outer(aperture > 0)
{
    if (m_outer) {
        const double outer = aperture - margin;
        m_outerRadius = outer;
        m_outerSquared = outer * outer;
        m_empty = outer < 0;
        // The annulus's box is all that uniform points need to be drawn in.
        m_left = std::max(m_left, centre.x - outer);
        m_right = std::min(m_right, centre.x + outer);
        m_top = std::max(m_top, centre.y - outer);
        m_bottom = std::min(m_bottom, centre.y + outer);
    }
    if (inner > 0 && inner + margin > 0) {
        const double least = inner + margin;
        m_innerRadius = least;
        m_innerSquared = least * least;
        m_empty = m_empty || (m_outer && least > aperture - margin);
    }
    m_empty = m_empty || m_right < m_left || m_bottom < m_top;
    if (!m_empty) { // an annulus may lie off the box although both are there
        const double nearX = std::clamp(centre.x, m_left, m_right) - centre.x;
        const double nearY = std::clamp(centre.y, m_top, m_bottom) - centre.y;
        const double farX = std::max(std::abs(m_left - centre.x), std::abs(m_right - centre.x));
        const double farY = std::max(std::abs(m_top - centre.y), std::abs(m_bottom - centre.y));
        m_empty = (m_outer && nearX * nearX + nearY * nearY > m_outerSquared) ||
                  farX * farX + farY * farY < m_innerSquared;
    }
}

double DipoleRegion::area() const
{
    if (m_empty)
        return 0;
    // The box, or the outer disc's part of it, less the inner disc's part.
    const auto inBox = [&](double r) {
        return discAreaInBox(r, m_left - m_centre.x, m_top - m_centre.y, m_right - m_centre.x,
                             m_bottom - m_centre.y);
    };
    const double box = (m_right - m_left) * (m_bottom - m_top);
    return (m_outer ? inBox(m_outerRadius) : box) - (m_innerRadius > 0 ? inBox(m_innerRadius) : 0);
}

Position flowDirection(const Stimulus &stimulus, Position m, Position centre)
{
    const Flow flow = stimulus.flow;
    if (flow == Flow::Translational)
        return {1, 0};
    double dx = m.x - centre.x;
    double dy = flow == Flow::Hyperbolic ? centre.y - m.y : m.y - centre.y;
    if (flow == Flow::Linear) {
        const double x = dx, y = dy;
        dx = stimulus.flowXX * x + stimulus.flowXY * y;
        dy = stimulus.flowYX * x + stimulus.flowYY * y;
    }
    // Offsets stay far below where squares overflow; sqrt costs a tenth of hypot.
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0)
        return {1, 0};
    return {dx / length, dy / length};
}

} // namespace glass
