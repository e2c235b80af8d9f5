/*
 * Works out each dot's partner by the kind of flow, for one dot or for a whole array, where entry
 * n of the partners belongs to dot n.
 */
#include "pattern/geometry/flow.h"

#include "pattern/geometry/pixel_rounding.h"

#include <cmath>

namespace glass {

static Candidate hyperbolicPartner(Point dot, Point centre, double distance)
{
    // Widened to 64 bits first, since the difference of two 32-bit coordinates may not fit in 32.
    const auto ex = static_cast<Extended>(std::int64_t{dot.x} - centre.x);
    const auto ey = static_cast<Extended>(std::int64_t{dot.y} - centre.y);
    // A dot on the centre has no direction, and dividing by r = 0 must be avoided.
    if (ex == 0 && ey == 0)
        return {dot.x, dot.y};
    const Extended r = squareRoot(ex * ex + ey * ey);
    const auto d = static_cast<Extended>(distance);
    return {toPixel(dot.x + d * ex / r), toPixel(dot.y - d * ey / r)};
}

Candidate flowPartner(Flow flow, Point dot, Point centre, double distance)
{
    switch (flow) {
    case Flow::Spiral:
        break;
    case Flow::Translational:
        // The distance is cut to a whole number, so 5.7 moves the dot by 5.
        return {std::int64_t{dot.x} + static_cast<std::int64_t>(distance), dot.y};
    case Flow::Hyperbolic:
        return hyperbolicPartner(dot, centre, distance);
    case Flow::Linear: // subpixel geometry's alone: refused on the pixel grid before drawing
        break;
    }
    return findPartner(dot, centre, distance);
}

void flowPartners(Flow flow, const std::int32_t *xs, const std::int32_t *ys, std::size_t count,
                  Point centre, double distance, Candidate *partners)
{
    // The spiral has a search for whole arrays; the other flows go dot by dot.
    if (flow == Flow::Spiral)
        return findPartners(xs, ys, count, centre, distance, partners);
    for (std::size_t n = 0; n < count; ++n)
        partners[n] = flowPartner(flow, {xs[n], ys[n]}, centre, distance);
}

} // namespace glass
