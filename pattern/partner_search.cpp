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

static double rootFromDot(Candidate candidate, Point dot)
{
    return rootOf(candidate.x - dot.x, candidate.y - dot.y);
}

// Candidates move monotonically outwards, so their distance from the dot never falls, and the
// walk from 0 cannot stop while that distance is at most `distance`. Rounding moves a candidate
// at most sqrt(0.5) from its exact point on the ray, so the candidate at
// k = 1000 (distance - 0.75) / r is still within the distance; the walk resumes there and meets
// its turn within a few pixels.
static std::int64_t resumePoint(Point dot, Point centre, double distance)
{
    const long double r = rootOf(std::int64_t{dot.x} - centre.x, std::int64_t{dot.y} - centre.y);
    const long double k = std::floor(1000.0L * (static_cast<long double>(distance) - 0.75L) / r);
    if (!(k >= 1.0L))
        return 0;
    auto resume = static_cast<std::int64_t>(k);
    // The bound holds by construction; the check keeps the result exact whatever happens.
    while (resume > 0 && rootFromDot(partnerCandidate(dot, centre, resume), dot) > distance)
        resume /= 2;
    return resume;
}

// a / b rounded up, for b != 0.
static std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t quotient = a / b;
    return quotient + ((a % b != 0 && (a > 0) == (b > 0)) ? 1 : 0);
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
    if (dot == centre)
        return {dot.x, dot.y}; // every candidate is the dot itself

    // Between pixel changes the candidate, and so its deviation, stays the same, and an equal
    // deviation moves on: only the first k of each new pixel needs a look.
    const std::int64_t ex = std::int64_t{dot.x} - centre.x;
    const std::int64_t ey = std::int64_t{dot.y} - centre.y;
    const std::int64_t baseX = 1000 * std::int64_t{dot.x};
    const std::int64_t baseY = 1000 * std::int64_t{dot.y};
    std::int64_t k = resumePoint(dot, centre, distance);
    Candidate best = partnerCandidate(dot, centre, k);
    double bestDeviation = partnerDeviation(distance, best.x - dot.x, best.y - dot.y);
    for (;;) {
        k = std::min(nextChange(baseX, ex, best.x), nextChange(baseY, ey, best.y));
        const Candidate candidate = partnerCandidate(dot, centre, k);
        assert(!(candidate == best));
        const double deviation =
            partnerDeviation(distance, candidate.x - dot.x, candidate.y - dot.y);
        if (deviation > bestDeviation)
            return best;
        best = candidate;
        bestDeviation = deviation;
    }
}
