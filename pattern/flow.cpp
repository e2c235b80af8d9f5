/*
 * Finds the second dot of a pair by the kind of flow, leaving the spiral to findPartner.
 */
#include "flow.h"

#include "pixel_rounding.h"

#include <cmath>

static Candidate hyperbolicPartner(Point dot, Point centre, double distance)
{
    const auto ex = static_cast<long double>(std::int64_t{dot.x} - centre.x);
    const auto ey = static_cast<long double>(std::int64_t{dot.y} - centre.y);
    if (ex == 0 && ey == 0)
        return {dot.x, dot.y};
    const long double r = std::sqrt(ex * ex + ey * ey);
    const auto d = static_cast<long double>(distance);
    // y grows downwards, so subtracting mirrors the push: with the centre at (0, 0), dot (3, 4)
    // and d = 10, r is 5 and the partner is (9, -4).
    return {toPixel(dot.x + d * ex / r), toPixel(dot.y - d * ey / r)};
}

Candidate flowPartner(Flow flow, Point dot, Point centre, double distance)
{
    switch (flow) {
    case Flow::Spiral:
        break;
    case Flow::Translational:
        return {std::int64_t{dot.x} + static_cast<std::int64_t>(distance), dot.y};
    case Flow::Hyperbolic:
        return hyperbolicPartner(dot, centre, distance);
    }
    return findPartner(dot, centre, distance);
}
