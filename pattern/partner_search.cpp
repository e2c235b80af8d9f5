#include "partner_search.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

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
    const auto x = static_cast<long double>(dx);
    const auto y = static_cast<long double>(dy);
    return static_cast<double>(std::sqrt(x * x + y * y));
}

double partnerDeviation(double distance, std::int64_t dx, std::int64_t dy)
{
    return static_cast<double>(
        std::fabs(static_cast<long double>(distance) - static_cast<long double>(rootOf(dx, dy))));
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

// Candidates move monotonically outwards, so their distance from the dot never falls, and the
// walk from 0 cannot stop while that distance is at most `distance`. Rounding moves a candidate
// at most sqrt(0.5) from its exact point on the ray, so the candidate at
// k = 1000 (distance - 0.75) / r is still within the distance; most are still within it from
// distance - 0.5 on, which is tried first. The walk resumes there and meets its turn within a
// pixel or two.
static std::int64_t resumePoint(const Ray &ray, std::int64_t distance)
{
    const double r = ray.length();
    std::int64_t k = 0;
    for (const double margin : {0.5, 0.75}) {
        const double estimate = 1000.0 * (double(distance) - margin) / r;
        if (!(estimate >= 1.0))
            return 0;
        k = static_cast<std::int64_t>(estimate);
        if (ray.squaredReach(ray.at(k)) <= distance * distance)
            return k;
    }
    // The bound holds by construction; halving keeps the result exact whatever happens.
    while (k > 0 && ray.squaredReach(ray.at(k)) > distance * distance)
        k /= 2;
    return k;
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
    std::int64_t k = resumePoint(ray, whole);
    Candidate best = ray.at(k);
    Candidate candidate = ray.next(k, best);
    while (ray.squaredReach(candidate) <= whole * whole) {
        best = candidate;
        candidate = ray.next(k, best);
    }
    if (whole <= (1 << 20)) {
        // best is the last candidate within the distance, candidate the first beyond it. Roots
        // of distinct squares this small differ by far more than rounding can hide, so the walk
        // stops at the candidate after these two; it takes the second when its deviation is no
        // larger, that is when the two roots add up to at most twice the distance. Doubles
        // decide that unless the sum lies within rounding of it, where the walk below decides.
        const double sum = std::sqrt(double(ray.squaredReach(best))) +
                           std::sqrt(double(ray.squaredReach(candidate)));
        const double twice = 2.0 * distance;
        if (sum > twice * (1 + 1e-12))
            return best;
        if (sum < twice * (1 - 1e-12))
            return candidate;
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
