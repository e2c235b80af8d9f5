#include "picture/grey_field.h"

#include "picture/raster.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glass {

void GreyField::roundInto(Raster &picture) const
{
    picture.setSizeToOverwrite(m_width, m_height);
    roundInto(picture, 0, m_height);
}

void GreyField::roundInto(Raster &picture, int top, int bottom) const
{
    for (int y = top; y < bottom; ++y) {
        const float *levels = row(y);
        std::uint8_t *pixels = picture.rowToSet(y);
        int x = 0;
#if defined(__SSE2__)
        // Sixteen at a time: the conversion rounds halves to even, as the default rounding mode
        // does, and the saturating packs clip to 0..255.
        for (; x + 16 <= m_width; x += 16) {
            const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(levels + x));
            const __m128i b = _mm_cvtps_epi32(_mm_loadu_ps(levels + x + 4));
            const __m128i c = _mm_cvtps_epi32(_mm_loadu_ps(levels + x + 8));
            const __m128i d = _mm_cvtps_epi32(_mm_loadu_ps(levels + x + 12));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + x),
                             _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
        }
#endif
        for (; x < m_width; ++x)
            pixels[x] = std::uint8_t(std::nearbyint(std::clamp(levels[x], 0.0F, 255.0F)));
    }
}

std::vector<std::uint16_t> GreyField::deepLevels() const
{
    std::vector<std::uint16_t> deep(m_levels.size());
    for (std::size_t n = 0; n < m_levels.size(); ++n)
        deep[n] = std::uint16_t(
            std::nearbyint(std::clamp(double(m_levels[n]) * 257.0, 0.0, 65535.0)));
    return deep;
}

} // namespace glass
