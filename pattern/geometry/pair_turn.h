#pragma once

#include "base/extended.h"
#include "base/point.h"
#include "pattern/geometry/lane_width.h"
#include "pattern/geometry/pair_ends.h"
#include "pattern/geometry/partner_search.h"

#include <cstddef>
#include <cstdint>

namespace glass {

// Turns a dot and its partner about their midpoint by phi degrees, counter-clockwise on a
// screen whose y grows downwards. At phi = 0 the ends are exactly the partner and the dot.
class PairTurn
{
public:
    explicit PairTurn(std::int32_t phiDegrees);

    using Ends = PairEnds;
    // The sums in extended precision, each rounded to the nearest pixel, halves to even.
    Ends apply(Point dot, Candidate partner) const;
    // apply for `count` dots (xs[n], ys[n]) and their partners, `lanes` at a time, or one by one
    // at 0.
    void applyAll(const std::int32_t *xs, const std::int32_t *ys, const Candidate *partners,
                  std::size_t count, Ends *ends, int lanes = laneWidth()) const;

private:
    bool applyInDoubles(Point dot, Candidate partner, Ends &ends) const;
    Ends applyInLongDoubles(Point dot, Candidate partner) const;

    Extended m_cos = 1;
    Extended m_sin = 0;
    double m_cosDouble = 1;
    double m_sinDouble = 0;
};

} // namespace glass
