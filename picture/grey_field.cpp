#include "picture/grey_field.h"

#include "picture/raster.h"

#include <algorithm>
#include <cmath>

namespace glass {

void GreyField::roundInto(Raster &picture) const
{
    picture.setSize(m_width, m_height);
    for (int y = 0; y < m_height; ++y) {
        const float *levels = row(y);
        std::uint8_t *pixels = picture.rowToSet(y);
        // nearbyint rounds halves to even in the default rounding mode.
        for (int x = 0; x < m_width; ++x)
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
