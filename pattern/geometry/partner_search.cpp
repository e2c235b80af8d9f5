#include "pattern/geometry/partner_search.h"

#include "base/extended.h"
#include "pattern/geometry/double_lanes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace glass {

// n / 1000 rounded to the nearest integer, halves to even.
static std::int64_t roundThousandths(std::int64_t n)
{
    std::int64_t quotient = n / 1000;
    std::int64_t remainder = n % 1000;
    if (remainder < 0) {
        remainder += 1000;
        --quotient;
    }
    if (remainder > 500 || (remainder == 500 && (quotient & 1) != 0))
        ++quotient;
    return quotient;
}

Candidate partnerCandidate(Point dot, Point centre, std::int64_t k)
{
    // (X - Cx) (k + 1000) / 1000 + Cx == (1000 X + (X - Cx) k) / 1000
    const std::int64_t ex = std::int64_t{dot.x} - centre.x;
    const std::int64_t ey = std::int64_t{dot.y} - centre.y;
    return {roundThousandths(1000 * std::int64_t{dot.x} + ex * k),
            roundThousandths(1000 * std::int64_t{dot.y} + ey * k)};
}

static double rootOf(std::int64_t dx, std::int64_t dy)
{
    const auto x = static_cast<Extended>(dx);
    const auto y = static_cast<Extended>(dy);
    return static_cast<double>(squareRoot(x * x + y * y));
}

double partnerDeviation(double distance, std::int64_t dx, std::int64_t dy)
{
    return static_cast<double>(
        magnitude(static_cast<Extended>(distance) - static_cast<Extended>(rootOf(dx, dy))));
}

static std::int64_t squaredDistance(Candidate candidate, Point dot)
{
    const std::int64_t dx = candidate.x - dot.x;
    const std::int64_t dy = candidate.y - dot.y;
    return dx * dx + dy * dy;
}

// a / b rounded up, for b != 0; a floating-point estimate, made exact by integer checks.
static std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    if (b < 0) {
        a = -a;
        b = -b;
    }
    auto quotient = static_cast<std::int64_t>(double(a) / double(b));
    while (b * quotient < a)
        ++quotient;
    while (b * (quotient - 1) >= a)
        --quotient;
    return quotient;
}

namespace {

// The candidates of one dot, visited pixel by pixel: between pixel changes the candidate, and
// so its deviation, stays the same, and an equal deviation moves on, so only the first k of
// each new pixel needs a look.
class Ray
{
public:
    Ray(Point dot, Point centre)
        : m_dot(dot), m_centre(centre), m_ex(std::int64_t{dot.x} - centre.x),
          m_ey(std::int64_t{dot.y} - centre.y),
          // a step of k moves the candidate by |e| / 1000 pixels along each axis
          m_everyStepMoves(std::max(std::llabs(m_ex), std::llabs(m_ey)) >= 1000)
    {}

    Candidate at(std::int64_t k) const { return partnerCandidate(m_dot, m_centre, k); }
    std::int64_t squaredReach(Candidate candidate) const
    {
        return squaredDistance(candidate, m_dot);
    }
    double length() const
    {
        return std::sqrt(double(m_ex) * double(m_ex) + double(m_ey) * double(m_ey));
    }

    // Moves k on to the first step whose candidate differs from `current`, the candidate at k.
    Candidate next(std::int64_t &k, Candidate current) const
    {
        if (m_everyStepMoves)
            return at(++k);
        k = std::max(k + 1, std::min(nextChange(1000 * std::int64_t{m_dot.x}, m_ex, current.x),
                                     nextChange(1000 * std::int64_t{m_dot.y}, m_ey, current.y)));
        return at(k);
    }

private:
    // The first step at which the rounded coordinate `value` of the numerator base + step * k
    // changes; halves go to the even neighbour.
    static std::int64_t nextChange(std::int64_t base, std::int64_t step, std::int64_t value)
    {
        if (step == 0)
            return std::numeric_limits<std::int64_t>::max();
        const bool even = (value & 1) == 0;
        const std::int64_t threshold =
            step > 0 ? 1000 * value + 500 + (even ? 1 : 0) : 1000 * value - 500 - (even ? 1 : 0);
        return ceilDiv(threshold - base, step);
    }

    Point m_dot;
    Point m_centre;
    std::int64_t m_ex;
    std::int64_t m_ey;
    bool m_everyStepMoves;
};

} // namespace

// A step along the ray and the candidate there.
struct Step {
    std::int64_t k;
    Candidate candidate;
};

// Candidates move monotonically outwards, so their distance from the dot never falls, and the
// walk from 0 cannot stop while that distance is at most `distance`. Rounding moves a candidate
// at most sqrt(0.5) from its exact point on the ray, so the candidate at
// k = 1000 (distance - 0.75) / r is still within the distance, and the walk resumes there; from
// 1000 pixels out, where every step moves a pixel or more, it then meets its turn at once or
// after a step.
static Step resumePoint(const Ray &ray, std::int64_t distance)
{
    const double estimate = 1000.0 * (double(distance) - 0.75) / ray.length();
    if (!(estimate >= 1.0))
        return {0, ray.at(0)};
    auto k = static_cast<std::int64_t>(estimate);
    Candidate candidate = ray.at(k);
    // The bound holds by construction; halving keeps the result exact whatever happens.
    while (k > 0 && ray.squaredReach(candidate) > distance * distance)
        candidate = ray.at(k /= 2);
    return {k, candidate};
}

Candidate findPartner(Point dot, Point centre, double distance)
{
    // At a distance of 0 or less the first step away from the dot already deviates more; on the
    // centre every candidate is the dot itself.
    if (distance <= 0 || dot == centre)
        return {dot.x, dot.y};

    // While a candidate lies within the distance the deviation cannot rise, so no root is
    // needed until the first candidate beyond it.
    const auto whole = static_cast<std::int64_t>(distance); // the distance is a whole number
    const Ray ray(dot, centre);
    auto [k, best] = resumePoint(ray, whole);
    std::int64_t bestReach = ray.squaredReach(best);
    Candidate candidate = ray.next(k, best);
    std::int64_t reach = ray.squaredReach(candidate);
    while (reach <= whole * whole) {
        best = candidate;
        bestReach = reach;
        candidate = ray.next(k, best);
        reach = ray.squaredReach(candidate);
    }
    if (whole <= (1 << 20)) {
        // best is the last candidate within the distance, candidate the first beyond it. Roots
        // of distinct squares this small differ by far more than rounding can hide, so the walk
        // stops at the candidate after these two; it takes the second when its deviation is no
        // larger, that is when the two roots add up to at most twice the distance. Doubles
        // decide that unless the sum lies within rounding of it, where the walk below decides.
        const double sum = std::sqrt(double(bestReach)) + std::sqrt(double(reach));
        const double twice = 2.0 * distance;
        if (std::fabs(sum - twice) > twice * 1e-12)
            return sum < twice ? candidate : best;
    }
    double bestDeviation = partnerDeviation(distance, best.x - dot.x, best.y - dot.y);
    for (;;) {
        const double deviation =
            partnerDeviation(distance, candidate.x - dot.x, candidate.y - dot.y);
        if (deviation > bestDeviation)
            return best;
        best = candidate;
        bestDeviation = deviation;
        candidate = ray.next(k, best);
    }
}

void findPartners(const std::int32_t *xs, const std::int32_t *ys, std::size_t count, Point centre,
                  double distance, Candidate *partners, int lanes)
{
    // The lanes decide only at whole distances up to 2^20, where findPartner decides by roots.
    const bool inLanes =
        lanes > 0 && distance > 0 && distance <= 0x1p20 && distance == std::floor(distance);
    constexpr std::size_t Block = 256;
    std::uint32_t refused[Block];
    for (std::size_t first = 0; first < count; first += Block) {
        const std::size_t size = std::min(Block, count - first);
        const LanesDone lanesDone =
            inLanes ? findPartnersInLanes(lanes, xs + first, ys + first, size, centre, distance,
                                          partners + first, refused)
                    : LanesDone{0, 0};
        auto redo = [&](std::size_t n) {
            partners[first + n] = findPartner({xs[first + n], ys[first + n]}, centre, distance);
        };
        for (std::size_t r = 0; r < lanesDone.refused; ++r)
            redo(refused[r]);
        for (std::size_t n = lanesDone.done; n < size; ++n)
            redo(n);
    }
}

} // namespace glass
