#include "picture/colour_picture.h"

#include <algorithm>
#include <cmath>

namespace glass {

void ColourPicture::roundRow(int y, std::uint8_t *out) const
{
    const float *levels = row(y);
    for (std::size_t n = 0; n < 3 * std::size_t(m_width); ++n)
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
