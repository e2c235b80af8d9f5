#pragma once

#include "base/extended.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace glass {

// The nearest whole pixel, halves to even; values beyond the 32-bit range (only at distances near
// the range itself) are held at its limits.
inline std::int32_t toPixel(Extended value)
{
    const auto Max = static_cast<Extended>(std::numeric_limits<std::int32_t>::max());
    const auto Min = static_cast<Extended>(std::numeric_limits<std::int32_t>::min());
    if (!(magnitude(value) < Extended(0x1p31)))
        return value > 0 ? std::numeric_limits<std::int32_t>::max()
                         : std::numeric_limits<std::int32_t>::min();
    // Adding and taking away 1.5 * 2^63 rounds to a whole number in the current rounding mode
    // (to nearest, halves to even), as rint does, at the cost of two additions; the whole
    // number then passes through double, whose conversion to int needs no change of the x87
    // rounding mode.
    const Extended Shift = 0x1.8p63;
    const Extended rounded = std::clamp((value + Shift) - Shift, Min, Max);
    return static_cast<std::int32_t>(static_cast<double>(rounded));
}

} // namespace glass
