#include "raster.h"

#include "line_walk.h"

#include <algorithm>
#include <cassert>
#include <cstring>

Raster::Raster(int width, int height)
{
    setSize(width, height);
}

void Raster::setSize(int width, int height)
{
    assert(width >= 0 && height >= 0 && width <= MaxSide && height <= MaxSide);
    if (width == m_width && height == m_height)
        return;
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height),
                                     std::uint8_t(Colour::White));
    const int keptWidth = std::min(width, m_width);
    const int keptHeight = std::min(height, m_height);
    for (int y = 0; y < keptHeight; ++y)
        std::memcpy(pixels.data() + std::size_t(y) * std::size_t(width), row(y),
                    std::size_t(keptWidth));
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
}

void Raster::fill(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                  Colour colour)
{
    x1 = std::max<std::int64_t>(x1, 0);
    y1 = std::max<std::int64_t>(y1, 0);
    x2 = std::min<std::int64_t>(x2, m_width);
    y2 = std::min<std::int64_t>(y2, m_height);
    if (x1 >= x2 || y1 >= y2)
        return;
    for (auto y = y1; y < y2; ++y)
        std::memset(m_pixels.data() + rowOffset(int(y)) + x1, int(colour), std::size_t(x2 - x1));
}

void Raster::rectangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    if (x1 >= x2 || y1 >= y2)
        return;
    fill(x1, y1, x2, y2, m_brush);
    if (m_pen == m_brush)
        return;
    fill(x1, y1, x2, y1 + 1, m_pen);
    fill(x1, y2 - 1, x2, y2, m_pen);
    fill(x1, y1, x1 + 1, y2, m_pen);
    fill(x2 - 1, y1, x2, y2, m_pen);
}

void Raster::lineTo(Point to)
{
    std::uint8_t *pixels = m_pixels.data();
    const auto width = std::size_t(m_width);
    const auto colour = std::uint8_t(m_pen);
    walkClippedLine(m_penPosition, to, m_width, m_height, [=](int x, int y) {
        pixels[std::size_t(y) * width + std::size_t(x)] = colour;
    });
    m_penPosition = to;
}
