#include "pattern/geometry/literal_partner_walk.h"

#include <cassert>
#include <cmath>

namespace glass {

static std::int32_t wrappingProduct(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) * std::uint32_t(b));
}

Candidate literalPartnerWalk(Point dot, Point centre, double distance)
{
    assert(!(dot == centre));
    const std::int32_t x = dot.x;
    const std::int32_t y = dot.y;
    double best = 10000.0;
    Candidate partner;
    for (std::int32_t k = 0;; ++k) {
        // Rounded to the nearest, halves to even, straight to a whole number: a cast of the
        // rounded value would switch the x87's rounding mode twice a candidate.
        const std::int64_t qx = std::llrint(
            static_cast<long double>(wrappingProduct(x - centre.x, k + 1000)) / 1000.0L +
            static_cast<long double>(centre.x));
        const std::int64_t qy = std::llrint(
            static_cast<long double>(wrappingProduct(y - centre.y, k + 1000)) / 1000.0L +
            static_cast<long double>(centre.y));
        const Candidate candidate{qx, qy};
        const double deviation = partnerDeviation(distance, candidate.x - x, candidate.y - y);
        if (deviation > best)
            return partner;
        best = deviation;
        partner = candidate;
    }
}

} // namespace glass
