#include "partner_search.h"

#include <cmath>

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

Candidate findPartner(Point dot, Point centre, double distance)
{
    if (dot == centre)
        return {dot.x, dot.y}; // every candidate is the dot itself

    std::int64_t k = resumePoint(dot, centre, distance);
    Candidate best = partnerCandidate(dot, centre, k);
    double bestDeviation = partnerDeviation(distance, best.x - dot.x, best.y - dot.y);
    for (++k;; ++k) {
        const Candidate candidate = partnerCandidate(dot, centre, k);
        if (candidate == best)
            continue; // same pixel, same deviation: the tie moves on to it
        const double deviation =
            partnerDeviation(distance, candidate.x - dot.x, candidate.y - dot.y);
        if (deviation > bestDeviation)
            return best;
        best = candidate;
        bestDeviation = deviation;
    }
}
