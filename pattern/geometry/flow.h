#pragma once

#include "pattern/geometry/partner_search.h"
#include "pattern/settings/stimulus.h"

namespace glass {

// The partner of a dot before the pair is turned by phi, by the kind of flow:
// - spiral: the exact search on the ray from the centre;
// - translational: (X + d, Y), so every turned pair lies at phi from the +x axis;
// - hyperbolic: the dot pushed d along its radial direction mirrored in the horizontal axis,
//   rounded half to even, so a pair at polar angle theta lies at phi - theta. A dot on the centre
//   is its own partner.
Candidate flowPartner(Flow flow, Point dot, Point centre, double distance);

// flowPartner of `count` dots (xs[n], ys[n]) at once.
void flowPartners(Flow flow, const std::int32_t *xs, const std::int32_t *ys, std::size_t count,
                  Point centre, double distance, Candidate *partners);

} // namespace glass
