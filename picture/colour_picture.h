#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glass {

// A picture in colour: red, green and blue levels of each pixel as real numbers, 0..255, before
// they are rounded for 8 or 16 bits.
class ColourPicture
{
public:
    // This size, the levels left to be set.
    void reset(int width, int height)
    {
        m_width = width;
        m_height = height;
        m_levels.resize(3 * std::size_t(width) * std::size_t(height));
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    // 3 levels a pixel: red, green, blue.
    float *row(int y) { return m_levels.data() + 3 * std::size_t(y) * std::size_t(m_width); }
    const float *row(int y) const
    {
        return m_levels.data() + 3 * std::size_t(y) * std::size_t(m_width);
    }

    // Row y in bytes, each level rounded to the nearest whole one, halves to even: 3 a pixel.
    void roundRow(int y, std::uint8_t *out) const;
    // Every row so, one after another.
    std::vector<std::uint8_t> bytes() const;
    // round(v * 257), halves to even, row by row, 3 a pixel.
    std::vector<std::uint16_t> deepLevels() const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<float> m_levels;
};

} // namespace glass
