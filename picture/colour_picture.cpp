#include "picture/colour_picture.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace glass {

void ColourPicture::roundRow(int y, std::uint8_t *out) const
{
    const float *levels = row(y);
    const std::size_t count = 3 * std::size_t(m_width);
    std::size_t n = 0;
#if defined(__SSE2__)
    // Sixteen at a time, as a grey field's rows are rounded: halves to even, then saturating
    // packs.
    for (; n + 16 <= count; n += 16) {
        const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(levels + n));
        const __m128i b = _mm_cvtps_epi32(_mm_loadu_ps(levels + n + 4));
        const __m128i c = _mm_cvtps_epi32(_mm_loadu_ps(levels + n + 8));
        const __m128i d = _mm_cvtps_epi32(_mm_loadu_ps(levels + n + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
#elif defined(__wasm_simd128__)
    const auto whole = [&](std::size_t at) {
        return wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(wasm_v128_load(levels + at)));
    };
    for (; n + 16 <= count; n += 16)
        wasm_v128_store(
            out + n, wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(whole(n), whole(n + 4)),
                                             wasm_i16x8_narrow_i32x4(whole(n + 8), whole(n + 12))));
#endif
    for (; n < count; ++n)
        out[n] = std::uint8_t(std::nearbyint(std::clamp(levels[n], 0.0F, 255.0F)));
}

std::vector<std::uint8_t> ColourPicture::bytes() const
{
    std::vector<std::uint8_t> bytes(m_levels.size());
    for (int y = 0; y < m_height; ++y)
        roundRow(y, bytes.data() + 3 * std::size_t(y) * std::size_t(m_width));
    return bytes;
}

std::vector<std::uint16_t> ColourPicture::deepLevels() const
{
    std::vector<std::uint16_t> deep(m_levels.size());
    for (std::size_t n = 0; n < m_levels.size(); ++n)
        deep[n] =
            std::uint16_t(std::nearbyint(std::clamp(double(m_levels[n]) * 257.0, 0.0, 65535.0)));
    return deep;
}

} // namespace glass
