#pragma once

// Four doubles side by side, for the loops that work out many dots at once. Code using them is
// compiled for AVX2 (between GLASS_LANES_BEGIN and GLASS_LANES_END) and runs only where
// hasDoubleLanes(). AVX2 and nothing more: with FMA the compiler could fuse a product into a
// sum, rounding once where the one-at-a-time code rounds twice.
#if defined(__x86_64__) && defined(__GNUC__)
#define GLASS_DOUBLE_LANES 1
#define GLASS_LANES_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define GLASS_LANES_END _Pragma("GCC pop_options")

#include <cstddef>
#include <cstdint>
#include <cstring>

inline bool hasDoubleLanes()
{
    return __builtin_cpu_supports("avx2");
}

GLASS_LANES_BEGIN
namespace lanes {

using Lane = double __attribute__((vector_size(32)));
using Mask = std::int64_t __attribute__((vector_size(32)));
using Int32s = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t Width = 4;

inline Lane lane(double value)
{
    return Lane{value, value, value, value};
}

inline Lane load(const std::int32_t *values)
{
    Int32s loaded;
    std::memcpy(&loaded, values, sizeof loaded);
    return __builtin_convertvector(loaded, Lane);
}

inline Lane magnitude(Lane v)
{
    return v < 0 ? -v : v;
}

inline Lane squareRoot(Lane v)
{
    return __builtin_ia32_sqrtpd256(v);
}

// The nearest whole number, halves to even, for values below 2^51 in size.
inline Lane nearestWhole(Lane v)
{
    const Lane shift = lane(0x1.8p52);
    return (v + shift) - shift;
}

} // namespace lanes
GLASS_LANES_END
#endif
