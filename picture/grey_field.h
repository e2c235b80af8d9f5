#pragma once

#include "base/zeroed_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glass {

class Raster;

// Real levels rounded to the nearest whole one, halves to even, within 0..255: `count` of them.
void roundLevels(const float *levels, std::size_t count, std::uint8_t *out);
// round(v * 257), halves to even, within 0..65535, for each.
std::vector<std::uint16_t> deepLevelsOf(const float *levels, std::size_t count);

// Grey levels as real numbers before they are rounded, 0 black to 255 white: what dots that
// cover pixels in part are drawn on.
class GreyField
{
public:
    GreyField() = default;
    GreyField(int width, int height, float level)
        : m_width(width), m_height(height),
          m_levels(std::size_t(width) * std::size_t(height), level)
    {}

    // This size, the levels left to be set; the memory is kept for the next drawing.
    void reset(int width, int height)
    {
        m_width = width;
        m_height = height;
        m_levels.resize(std::size_t(width) * std::size_t(height));
    }
    // Rows [top, bottom) all `level`.
    void fill(int top, int bottom, float level)
    {
        std::fill(row(top), row(top) + std::ptrdiff_t(bottom - top) * m_width, level);
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    float *row(int y) { return m_levels.data() + std::size_t(y) * std::size_t(m_width); }
    const float *row(int y) const
    {
        return m_levels.data() + std::size_t(y) * std::size_t(m_width);
    }

    // Each level rounded to the nearest whole one, halves to even, within 0..255; the picture
    // takes the field's size.
    void roundInto(Raster &picture) const;
    // The same for rows [top, bottom) of a picture of the field's size.
    void roundInto(Raster &picture, int top, int bottom) const;
    // round(v * 257), halves to even, within 0..65535, row by row.
    std::vector<std::uint16_t> deepLevels() const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<float, ZeroedAllocator<float>> m_levels; // huge pages for large fields
};

} // namespace glass
