#pragma once

#include "base/soft_extended.h"

#include <cmath>

namespace glass {

// Pixel geometry's sums are defined in the x87's 80-bit extended precision: the hardware's long
// double where it is that format, the same arithmetic in software elsewhere (WebAssembly).
#if defined(__x86_64__) || defined(__i386__)
#define GLASS_EXTENDED_IN_HARDWARE 1
using Extended = long double;
#else
using Extended = SoftExtended;
#endif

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
