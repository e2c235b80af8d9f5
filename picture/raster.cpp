#include "picture/raster.h"

#include "base/split_among_cores.h"
#include "base/user_error.h"
#include "picture/line_walk.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <string>

#include "base/platform.h"

#ifdef GLASS_MAPS_PAGES
#include <sys/mman.h>
#endif

namespace glass {

// Drawing walks the grid column by column, so a large picture is written a few pixels per row
// across thousands of rows: on 4 KiB pages nearly every write would miss the TLB. Huge pages,
// where the system offers them, keep the whole picture in reach.
static std::uint8_t *allocatePixels(std::size_t size)
{
    constexpr std::size_t HugePage = std::size_t{2} << 20;
    const bool huge = size >= HugePage;
    const std::size_t alignment = huge ? HugePage : 64;
    const std::size_t rounded =
        std::max<std::size_t>((size + alignment - 1) / alignment * alignment, alignment);
    auto *pixels = static_cast<std::uint8_t *>(alignedAllocate(alignment, rounded));
    if (pixels == nullptr)
        throw std::bad_alloc();
#ifdef GLASS_MAPS_PAGES
    if (huge)
        madvise(pixels, rounded, MADV_HUGEPAGE);
#endif
    return pixels;
}

// Drawing writes a few pixels on each of many neighbouring rows; rows a multiple of 512 bytes
// apart would fall into the same few cache sets and push each other out.
static std::size_t strideFor(int width)
{
    return width % 512 == 0 && width > 0 ? std::size_t(width) + 64 : std::size_t(width);
}

Raster::Raster(int width, int height)
{
    setSize(width, height);
}

Raster::Raster(const Raster &other)
    : m_width(other.m_width), m_height(other.m_height), m_stride(other.m_stride),
      m_pen(other.m_pen), m_brush(other.m_brush), m_penPosition(other.m_penPosition)
{
    const std::size_t size = m_stride * std::size_t(m_height);
    m_pixels.reset(allocatePixels(size));
    std::memcpy(m_pixels.get(), other.m_pixels.get(), size);
}

Raster &Raster::operator=(const Raster &other)
{
    if (this != &other)
        *this = Raster(other);
    return *this;
}

void Raster::setSize(int width, int height, Colour newPart)
{
    assert(width >= 0 && height >= 0 && width <= MaxSide && height <= MaxSide);
    if (m_pixels && width == m_width && height == m_height)
        return;
    const std::size_t stride = strideFor(width);
    const std::size_t size = stride * std::size_t(height);
    std::unique_ptr<std::uint8_t[], Free> pixels;
    try {
        pixels.reset(allocatePixels(size));
    } catch (const std::bad_alloc &) {
        throw MemoryError("not enough memory for a " + std::to_string(width) + " x " +
                          std::to_string(height) + " picture");
    }
    // The first writes fault the fresh pages in, which is slow enough to share among the cores.
    splitAmongCores(height, size / 64, [&](int first, int last) {
        std::memset(pixels.get() + std::size_t(first) * stride, int(newPart),
                    std::size_t(last - first) * stride);
    });
    const int keptWidth = std::min(width, m_width);
    const int keptHeight = std::min(height, m_height);
    for (int y = 0; y < keptHeight; ++y)
        std::memcpy(pixels.get() + std::size_t(y) * stride, row(y), std::size_t(keptWidth));
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    m_stride = stride;
}

void Raster::setSizeToOverwrite(int width, int height)
{
    assert(width >= 0 && height >= 0 && width <= MaxSide && height <= MaxSide);
    if (m_pixels && width == m_width && height == m_height)
        return;
    const std::size_t stride = strideFor(width);
    m_pixels.reset(); // the old pixels go first: they are not kept
    try {
        m_pixels.reset(allocatePixels(stride * std::size_t(height)));
    } catch (const std::bad_alloc &) {
        throw MemoryError("not enough memory for a " + std::to_string(width) + " x " +
                          std::to_string(height) + " picture");
    }
    m_width = width;
    m_height = height;
    m_stride = stride;
}

// Sets pixels[0 .. count), count <= 8.
static void setFewPixels(std::uint8_t *pixels, std::size_t count, std::uint8_t value)
{
    switch (count) {
    case 8:
        pixels[7] = value;
        [[fallthrough]];
    case 7:
        pixels[6] = value;
        [[fallthrough]];
    case 6:
        pixels[5] = value;
        [[fallthrough]];
    case 5:
        pixels[4] = value;
        [[fallthrough]];
    case 4:
        pixels[3] = value;
        [[fallthrough]];
    case 3:
        pixels[2] = value;
        [[fallthrough]];
    case 2:
        pixels[1] = value;
        [[fallthrough]];
    case 1:
        pixels[0] = value;
    }
}

void Raster::fill(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, Colour colour)
{
    x1 = std::max<std::int64_t>(x1, 0);
    y1 = std::max<std::int64_t>(y1, 0);
    x2 = std::min<std::int64_t>(x2, m_width);
    y2 = std::min<std::int64_t>(y2, m_height);
    if (x1 >= x2 || y1 >= y2)
        return;
    const auto width = std::size_t(x2 - x1);
    const std::size_t stride = m_stride;
    const auto value = std::uint8_t(colour);
    std::uint8_t *row = m_pixels.get() + rowOffset(int(y1)) + x1;
    std::uint8_t *const end = row + std::size_t(y2 - y1) * stride;
    if (width > 8) {
        for (; row != end; row += stride)
            std::memset(row, value, width);
        return;
    }
    // Dots are mostly a few pixels wide: a call to memset per row would cost more than they do,
    // and a plain loop is turned into one by the compiler.
    for (; row != end; row += stride)
        setFewPixels(row, width, value);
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

void Raster::stamp(std::int32_t x, std::int32_t y, const DotStamp &stamp)
{
    stampRows(x, y, stamp, m_brush, 0, m_height);
}

void Raster::stampClippedRows(std::int32_t x, std::int32_t y, const DotStamp &stamp, Colour colour,
                              std::int64_t top, std::int64_t bottom)
{
    const std::int64_t size = stamp.size();
    const std::int64_t first = std::max<std::int64_t>({y, top, 0});
    const std::int64_t last = std::min<std::int64_t>({y + size, bottom, m_height});
    if (first >= last || size <= 0)
        return;
    if (stamp.shape() == DotShape::Square)
        return fill(x, first, std::int64_t{x} + size, last, colour);
    if (x >= 0 && x + size <= m_width) {
        // Wholly inside across, as most dots are: no clipping row by row.
        std::uint8_t *row = m_pixels.get() + rowOffset(int(first)) + x;
        for (std::int64_t py = first; py < last; ++py, row += m_stride) {
            const auto [from, to] = stamp.span(py - y);
            if (to - from <= 8)
                setFewPixels(row + from, std::size_t(to - from), std::uint8_t(colour));
            else
                std::memset(row + from, int(colour), std::size_t(to - from));
        }
        return;
    }
    for (std::int64_t py = first; py < last; ++py) {
        const auto [from, to] = stamp.span(py - y);
        fill(x + from, py, x + to, py + 1, colour);
    }
}

void Raster::lineTo(Point to)
{
    line(m_penPosition, to, m_pen);
    m_penPosition = to;
}

void Raster::line(Point from, Point to, Colour colour)
{
    std::uint8_t *pixels = m_pixels.get();
    const std::size_t stride = m_stride;
    const auto value = std::uint8_t(colour);
    walkClippedLine(from, to, m_width, m_height, [=](int x, int y) {
        pixels[std::size_t(y) * stride + std::size_t(x)] = value;
    });
}

} // namespace glass
