/*
 * Rounds float levels to 8 or 16 bits, through two free functions that know nothing of rows or
 * pixels. The whole-picture roundInto() sizes the picture and then runs the range version, which
 * rounds row by row. The 16-bit path instead converts the whole array in one pass.
 */
#include "picture/grey_field.h"

#include "picture/raster.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace glass {

void GreyField::roundInto(Raster &picture) const
{
    // The range version does not size the picture, so this has to come first.
    picture.setSizeToOverwrite(m_width, m_height);
    roundInto(picture, 0, m_height);
}

void roundLevels(const float *levels, std::size_t count, std::uint8_t *out)
{
    // Shared by the loops: of 35 levels, the vector loop takes 32 in two rounds and the last loop
    // the other 3.
    std::size_t x = 0;
#if defined(__SSE2__)
    // Sixteen at a time: the conversion rounds halves to even, as the default rounding mode
    // does, and the saturating packs clip to 0..255.
    for (; x + 16 <= count; x += 16) {
        const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(levels + x));
        const __m128i b = _mm_cvtps_epi32(_mm_loadu_ps(levels + x + 4));
        const __m128i c = _mm_cvtps_epi32(_mm_loadu_ps(levels + x + 8));
        const __m128i d = _mm_cvtps_epi32(_mm_loadu_ps(levels + x + 12));
        // Clipping takes two narrowings: 300 passes the signed 16-bit one unchanged and becomes
        // 255 in the unsigned 8-bit one, where -5 becomes 0.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
#elif defined(__wasm_simd128__)
    // The same in WebAssembly: nearest, halves to even, then saturating narrowings.
    const auto whole = [&](std::size_t at) {
        return wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(wasm_v128_load(levels + at)));
    };
    for (; x + 16 <= count; x += 16)
        wasm_v128_store(
            out + x, wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(whole(x), whole(x + 4)),
                                             wasm_i16x8_narrow_i32x4(whole(x + 8), whole(x + 12))));
#endif
    // Clamping comes before the cast, as converting a float outside the target's range is
    // undefined.
    for (; x < count; ++x)
        out[x] = std::uint8_t(std::nearbyint(std::clamp(levels[x], 0.0F, 255.0F)));
}

std::vector<std::uint16_t> deepLevelsOf(const float *levels, std::size_t count)
{
    std::vector<std::uint16_t> deep(count);
    // The factor 257 takes 255 to exactly 65535. The product is exact in double, so halves are
    // true halves: 127.5 gives 32767.5, which rounds to the even 32768.
    for (std::size_t n = 0; n < count; ++n)
        deep[n] =
            std::uint16_t(std::nearbyint(std::clamp(double(levels[n]) * 257.0, 0.0, 65535.0)));
    return deep;
}

void GreyField::roundInto(Raster &picture, int top, int bottom) const
{
    for (int y = top; y < bottom; ++y)
        roundLevels(row(y), std::size_t(m_width), picture.rowToSet(y));
}

std::vector<std::uint16_t> GreyField::deepLevels() const
{
    return deepLevelsOf(m_levels.data(), m_levels.size());
}

} // namespace glass
