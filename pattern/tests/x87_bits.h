#pragma once

#include "base/soft_extended.h"

#include <cstdint>
#include <cstring>

namespace glass {

// The software extended number of the x87's own long double, bit for bit.
inline SoftExtended softOf(long double value)
{
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, &value, 8);
    std::memcpy(&signAndExponent, reinterpret_cast<const char *>(&value) + 8, 2);
    return SoftExtended::fromFields((signAndExponent & 0x8000) != 0,
                                    std::int32_t(signAndExponent & 0x7fff) - 16383, significand);
}

} // namespace glass
