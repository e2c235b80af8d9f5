#pragma once

#include "base/user_error.h"
#include "pattern/geometry/dipoles.h"

#include <cmath>
#include <numbers>

namespace glass {

// Uniform points of the region need this many draws at most, so a sliver of a region cannot
// hold a drawing up for long: each point, and all of a drawing's points as expected.
inline constexpr int MostDrawsForAPoint = 1 << 20;
inline constexpr double MostDrawsForADrawing = 0x1p30;

[[noreturn]] inline void throwRegionTooSmall()
{
    throw UserError("the region where dipoles fit whole is too small to place points in: "
                    "use a larger aperture, a smaller inner radius, distance or dot");
}

// A point uniform in the open unit disc, but its centre, by rejection from the square (three in
// four of its points lie in it): only arithmetic that rounds alike on every machine. Gives the
// point and its squared length.
struct DiscPoint {
    double x, y, squared;
};
template <class Source> DiscPoint pointInUnitDisc(Source &random)
{
    for (;;) {
        const double x = 2 * random.fraction() - 1, y = 2 * random.fraction() - 1;
        const double squared = x * x + y * y;
        if (squared > 0 && squared < 1)
            return {x, y, squared};
    }
}

// A direction uniform on the circle, from a point uniform in the unit disc, where libm's sine and
// cosine may differ in the last bit between its builds for different processors.
template <class Source> Position uniformDirection(Source &random)
{
    const DiscPoint p = pointInUnitDisc(random);
    const double length = std::sqrt(p.squared);
    return {p.x / length, p.y / length};
}

// Uniform points of the region, drawn in whichever holds it more tightly, its box or its
// annulus (radius squared uniform, a uniform direction), and kept when inside.
class UniformPoints
{
public:
    explicit UniformPoints(const DipoleRegion &region) : m_region(region)
    {
        const double box = (region.right() - region.left()) * (region.bottom() - region.top());
        const double r0 = region.innerRadius(), r1 = region.outerRadius();
        const double annulus = std::numbers::pi * (r1 * r1 - r0 * r0);
        m_inAnnulus = region.hasAperture() && annulus < box;
        m_keptShare = region.area() / (m_inAnnulus ? annulus : box);
    }

    // Refuses before any point is drawn when this many would take too long as expected.
    void checkCount(double points) const
    {
        if (points > 0 && !(points <= m_keptShare * MostDrawsForADrawing))
            throwRegionTooSmall();
    }

    template <class Source> Position next(Source &random) const
    {
        for (int draw = 0; draw < MostDrawsForAPoint; ++draw) {
            const Position m = m_inAnnulus ? inAnnulus(random) : inBox(random);
            if (m_region.contains(m))
                return m;
        }
        throwRegionTooSmall();
    }

private:
    template <class Source> Position inBox(Source &random) const
    {
        const DipoleRegion &r = m_region;
        const double x = r.left() + random.fraction() * (r.right() - r.left());
        return {x, r.top() + random.fraction() * (r.bottom() - r.top())};
    }

    template <class Source> Position inAnnulus(Source &random) const
    {
        const double r0 = m_region.innerRadius(), r1 = m_region.outerRadius();
        const double radius = std::sqrt(r0 * r0 + random.fraction() * (r1 * r1 - r0 * r0));
        const Position u = uniformDirection(random);
        return {m_region.centre().x + radius * u.x, m_region.centre().y + radius * u.y};
    }

    const DipoleRegion &m_region;
    bool m_inAnnulus = false;
    double m_keptShare = 1; // of the points drawn
};

} // namespace glass
