#include "pattern/drawing/gaussian_dots.h"

#include "base/bit_cast.h"
#include "pattern/geometry/lane_width.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace glass {

// The loops are written once, in gaussian_dots.inc, and compiled for each width. The build never
// fuses a product into a sum, so each lane rounds as one pixel alone does.

namespace lanes4 {
namespace {

using Floats = float __attribute__((vector_size(16)));
using Ints = std::int32_t __attribute__((vector_size(16)));
using Doubles = double __attribute__((vector_size(16)));
using HalfFloats = float __attribute__((vector_size(8)));
using HalfInts = std::int32_t __attribute__((vector_size(8)));
using Floats4 = Floats;
using Ints4 = Ints;
constexpr int Width = 4;

HalfFloats demote(Doubles doubles)
{
#ifdef __wasm_simd128__
    // The engine's own instruction. The empty statement keeps the compiler from folding the
    // lanes taken below back into a rounding of each lane alone, which it would do otherwise.
    v128_t demoted = wasm_f32x4_demote_f64x2_zero(v128_t(doubles));
    __asm__("" : "+r"(demoted));
    const auto floats = reinterpret_cast<Floats>(demoted);
    return __builtin_shufflevector(floats, floats, 0, 1);
#else
    return __builtin_convertvector(doubles, HalfFloats);
#endif
}

Floats join(HalfFloats low, HalfFloats high)
{
    return __builtin_shufflevector(low, high, 0, 1, 2, 3);
}

#include "pattern/drawing/gaussian_dots.inc"

} // namespace
} // namespace lanes4

#if defined(__x86_64__) && defined(__GNUC__)
#define GLASS_GAUSSIAN_LANES8
#pragma GCC push_options
#pragma GCC target("avx2")
namespace lanes8 {
namespace {

using Floats = float __attribute__((vector_size(32)));
using Ints = std::int32_t __attribute__((vector_size(32)));
using Doubles = double __attribute__((vector_size(32)));
using HalfFloats = float __attribute__((vector_size(16)));
using HalfInts = std::int32_t __attribute__((vector_size(16)));
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));
constexpr int Width = 8;

HalfFloats demote(Doubles doubles)
{
    return __builtin_convertvector(doubles, HalfFloats);
}

Floats join(HalfFloats low, HalfFloats high)
{
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

#include "pattern/drawing/gaussian_dots.inc"

} // namespace
} // namespace lanes8
#pragma GCC pop_options
#endif

int gaussianLaneWidth()
{
#ifdef GLASS_GAUSSIAN_LANES8
    static const int width = laneWidth() >= 4 ? 8 : 4;
    return width;
#else
    return 4;
#endif
}

void drawGaussianDots([[maybe_unused]] int width, Blend blend, std::span<const BandDot> ends,
                      const SoftDot &dot, const Luminance &luminance, float background, int top,
                      int bottom, GreyField &field)
{
    assert(dot.hasTable() && (width == 4 || width == 8) && width <= gaussianLaneWidth());
#ifdef GLASS_GAUSSIAN_LANES8
    if (width == 8)
        return blend == Blend::Add ? lanes8::drawDots<Blend::Add>(ends, dot, luminance, background,
                                                                  top, bottom, field)
                                   : lanes8::drawDots<Blend::Over>(ends, dot, luminance, background,
                                                                   top, bottom, field);
#endif
    if (blend == Blend::Add)
        lanes4::drawDots<Blend::Add>(ends, dot, luminance, background, top, bottom, field);
    else
        lanes4::drawDots<Blend::Over>(ends, dot, luminance, background, top, bottom, field);
}

} // namespace glass
