#pragma once

#include "base/point.h"
#include "pattern/geometry/lane_width.h"
#include "pattern/geometry/pair_ends.h"

#include <cstddef>
#include <cstdint>

namespace glass {

// Candidate k for the partner of `dot`: the dot pushed out along the ray from the centre by
// k thousandths of its offset from the centre, rounded half to even; exact in integers.
Candidate partnerCandidate(Point dot, Point centre, std::int64_t k);

// |distance - sqrt(dx^2 + dy^2)|: the root and the result are held as doubles, the arithmetic
// between them is extended precision.
double partnerDeviation(double distance, std::int64_t dx, std::int64_t dy);

// The partner of `dot` at `distance`, a whole number as the distance field gives it: walking k
// upwards from 0, the last candidate before the deviation from the distance first rises, ties
// moving on to the farther candidate. A dot on the centre, and any dot when distance <= 0, is
// its own partner. Costs a few candidates at any distance.
Candidate findPartner(Point dot, Point centre, double distance);

// The partners of `count` dots (xs[n], ys[n]), each exactly as findPartner gives it; worked out
// `lanes` at a time, or one by one at 0.
void findPartners(const std::int32_t *xs, const std::int32_t *ys, std::size_t count, Point centre,
                  double distance, Candidate *partners, int lanes = laneWidth());

} // namespace glass
