#pragma once

#include <cstdint>

namespace glass {

// The lab build's extended-precision cosine and sine of each whole turn from -360 to 360
// degrees (index phi + 360), for builds without the x87: sign * significand * 2^(exponent - 63).
struct X87Turn {
    struct Bits {
        bool negative;
        std::int32_t exponent;
        std::uint64_t significand;
    } cosine, sine;
};
inline constexpr X87Turn X87Turns[] = {
#include "pattern/geometry/x87_turns.inc"
};

} // namespace glass
