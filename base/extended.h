#pragma once

#include "base/platform.h"
#include "base/soft_extended.h"

#include <cmath>
#include <type_traits>

namespace glass {

// Pixel geometry's sums are defined in the x87's 80-bit extended precision: the hardware's long
// double where it is that format, the same arithmetic in software elsewhere.
using Extended = std::conditional_t<ExtendedInHardware, long double, SoftExtended>;

inline Extended squareRoot(Extended value)
{
    using std::sqrt;
    return sqrt(value);
}

inline Extended magnitude(Extended value)
{
    using std::fabs;
    return fabs(value);
}

} // namespace glass
