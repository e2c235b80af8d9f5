#pragma once

#include "pattern/geometry/partner_search.h"

namespace glass {

// The partner walk candidate by candidate, as first defined: 32-bit products, extended-precision
// quotients, a best deviation starting at 10000.0. It never ends for a dot on the centre, and it
// costs about 1000 * distance / r candidates; it is kept as the reference that findPartner must
// match, and for comparing their speed.
Candidate literalPartnerWalk(Point dot, Point centre, double distance);

} // namespace glass
