#pragma once

#include "base/point.h"

#include <cstdint>

namespace glass {

// A point on the ray from the centre; 64 bits, as a partner at a very large distance can lie
// beyond the 32-bit range.
struct Candidate {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const Candidate &, const Candidate &) = default;
};

// Both ends of a turned pair, in pixels.
struct PairEnds {
    Point partnerEnd;
    Point dotEnd;
};

} // namespace glass
