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

// Candidates move monotonically outwards, so their distance from the dot never falls, and the
// walk from 0 cannot stop while that distance is at most `distance`. Rounding moves a candidate
// at most sqrt(0.5) from its exact point on the ray, so the candidate at
// k = 1000 (distance - 0.75) / r is still within the distance; the walk resumes there and meets
// its turn within a few pixels.
static std::int64_t resumePoint(Point dot, Point centre, std::int64_t distance)
{
    const auto ex = double(std::int64_t{dot.x} - centre.x);
    const auto ey = double(std::int64_t{dot.y} - centre.y);
    const double r = std::sqrt(ex * ex + ey * ey);
    const double k = std::floor(1000.0 * (double(distance) - 0.75) / r);
    if (!(k >= 1.0))
        return 0;
    auto resume = static_cast<std::int64_t>(k);
    // The bound holds by construction; the check keeps the result exact whatever happens.
    while (resume > 0 &&
           squaredDistance(partnerCandidate(dot, centre, resume), dot) > distance * distance)
        resume /= 2;
    return resume;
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

// The first k after the one whose rounded coordinate is `value` at which that coordinate
// changes, for the numerator base + step * k; halves go to the even neighbour.
static std::int64_t nextChange(std::int64_t base, std::int64_t step, std::int64_t value)
{
    constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();
    if (step == 0)
        return Never;
    const bool even = (value & 1) == 0;
    const std::int64_t threshold =
        step > 0 ? 1000 * value + 500 + (even ? 1 : 0) : 1000 * value - 500 - (even ? 1 : 0);
    return ceilDiv(threshold - base, step);
}

Candidate findPartner(Point dot, Point centre, double distance)
{
    // At a distance of 0 or less the first step away from the dot already deviates more; on the
    // centre every candidate is the dot itself.
    if (distance <= 0 || dot == centre)
        return {dot.x, dot.y};

    // Between pixel changes the candidate, and so its deviation, stays the same, and an equal
    // deviation moves on: only the first k of each new pixel needs a look. While a candidate
    // lies within the distance the deviation cannot rise, so no root is needed until it leaves.
    const auto whole = static_cast<std::int64_t>(distance); // the distance is a whole number
    const std::int64_t ex = std::int64_t{dot.x} - centre.x;
    const std::int64_t ey = std::int64_t{dot.y} - centre.y;
    const std::int64_t baseX = 1000 * std::int64_t{dot.x};
    const std::int64_t baseY = 1000 * std::int64_t{dot.y};
    std::int64_t k = resumePoint(dot, centre, whole);
    Candidate best = partnerCandidate(dot, centre, k);
    auto next = [&] {
        // Far from the centre every step is a new pixel; nearer, jump to where one starts.
        Candidate candidate = partnerCandidate(dot, centre, ++k);
        if (candidate == best) {
            k = std::min(nextChange(baseX, ex, best.x), nextChange(baseY, ey, best.y));
            candidate = partnerCandidate(dot, centre, k);
        }
        assert(!(candidate == best));
        return candidate;
    };
    Candidate candidate = next();
    while (squaredDistance(candidate, dot) <= whole * whole) {
        best = candidate;
        candidate = next();
    }
    if (whole >= 3 && whole <= (1 << 20)) {
        // best is the last candidate within the distance, candidate the first beyond it. Here
        // both deviations are exact differences of the roots, and distinct candidates have
        // distinct roots: the walk stops at the candidate after them, and takes this one
        // exactly when its root and best's add up to no more than twice the distance. Doubles
        // decide that unless the sum lies too close to call, where the walk below decides.
        const double sum = std::sqrt(double(squaredDistance(best, dot))) +
                           std::sqrt(double(squaredDistance(candidate, dot)));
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
        candidate = next();
    }
}
