#pragma once

#include "pattern/settings/stimulus.h"
#include "picture/raster.h"

#include <cstdint>

namespace glass {

// The annulus a cell's dot must lie in to take part: inner^2 <= |dot - centre|^2 <= outer^2,
// exactly in integers. An outer radius of 0 lets every cell take part.
class Aperture
{
public:
    Aperture(const Stimulus &stimulus, Point centre)
        : m_outer(std::int64_t(stimulus.aperture)), m_inner(std::int64_t(stimulus.inner)),
          m_centre(centre)
    {}

    bool shows(Point dot) const
    {
        if (m_outer == 0)
            return true;
        const std::int64_t dx = std::int64_t{dot.x} - m_centre.x;
        const std::int64_t dy = std::int64_t{dot.y} - m_centre.y;
        const std::int64_t squared = dx * dx + dy * dy; // below 2^63: both offsets are 32-bit
        return m_inner * m_inner <= squared && squared <= m_outer * m_outer;
    }

private:
    std::int64_t m_outer;
    std::int64_t m_inner;
    Point m_centre;
};

} // namespace glass
