#pragma once

#include "base/platform.h"

#include "base/point.h"
#include "picture/dot_stamp.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace glass {

// A pixel is one grey level; the window's own drawings use only black and white.
enum class Colour : std::uint8_t { Black = 0, White = 255 };
inline Colour grey(int level)
{
    return Colour(std::uint8_t(level));
}

// The picture the patterns are drawn on, with a canvas-style pen and brush.
// Coordinates may be anything in 32 bits; what falls outside is clipped.
class Raster
{
public:
    static constexpr int MaxSide = 16384;

    Raster(int width, int height);
    Raster(const Raster &other);
    Raster &operator=(const Raster &other);
    Raster(Raster &&) noexcept = default;
    Raster &operator=(Raster &&) noexcept = default;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Bytes from one row to the next: the width, but for widths a multiple of 512, whose rows
    // would share the same few cache sets, one cache line more.
    std::size_t stride() const { return m_stride; }
    const std::uint8_t *row(int y) const { return m_pixels.get() + rowOffset(y); }
    std::uint8_t *rowToSet(int y) { return m_pixels.get() + rowOffset(y); }
    Colour pixel(int x, int y) const { return Colour{m_pixels[rowOffset(y) + std::size_t(x)]}; }

    // Keeps what the picture held where old and new overlap; the new part takes `newPart`.
    void setSize(int width, int height, Colour newPart = Colour::White);
    // The size for a picture whose every pixel is about to be set: nothing is kept or filled.
    void setSizeToOverwrite(int width, int height);

    void setPenColour(Colour colour) { m_pen = colour; }
    void setBrushColour(Colour colour) { m_brush = colour; }

    // Outline in the pen colour, filled with the brush; right and bottom edges excluded.
    void rectangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
    // The rectangle from (0, 0) to (width, height).
    void clear(int width, int height) { rectangle(0, 0, width, height); }
    // The s x s square whose top-left pixel is (x, y); nothing when s <= 0.
    void dot(std::int32_t x, std::int32_t y, std::int32_t size)
    {
        rectangle(x, y, std::int64_t{x} + size, std::int64_t{y} + size);
    }

    // The dot of `stamp` whose square has its top-left pixel at (x, y), in the brush colour.
    void stamp(std::int32_t x, std::int32_t y, const DotStamp &stamp);
    // What stamp() draws in the rows [top, bottom), in `colour`. It changes no drawing state, so
    // separate bands of rows may be drawn at the same time.
    void stampRows(std::int32_t x, std::int32_t y, const DotStamp &stamp, Colour colour,
                   std::int64_t top, std::int64_t bottom)
    {
        // Most dots are small squares wholly inside: tens of millions of them at the largest
        // sizes, so they are set here, in line, without clipping.
        const std::int32_t size = stamp.size();
        if (stamp.shape() == DotShape::Square && size > 0 && size <= 8 && x >= 0 &&
            x <= m_width - size && y >= top && y >= 0 && y <= bottom - size &&
            y <= m_height - size) {
            std::uint8_t *corner = m_pixels.get() + rowOffset(y) + x;
            // A size known to the compiler makes each row a few plain stores.
            switch (size) {
            case 1:
                return setSquare<1>(corner, colour);
            case 2:
                return setSquare<2>(corner, colour);
            case 3:
                return setSquare<3>(corner, colour);
            case 4:
                return setSquare<4>(corner, colour);
            case 5:
                return setSquare<5>(corner, colour);
            case 6:
                return setSquare<6>(corner, colour);
            case 7:
                return setSquare<7>(corner, colour);
            default:
                return setSquare<8>(corner, colour);
            }
        }
        stampClippedRows(x, y, stamp, colour, top, bottom);
    }

    // Whether `count` dots of this size drawn one by one would cost far more than one sweep
    // over the picture: they then overlap so much that fillSquares is the way to draw them.
    bool dotsOverlapHeavily(std::size_t count, std::int32_t size) const;
    // What `count` dots of one size drawn one by one with pen and brush of one colour leave,
    // dot i at corner(i), in one sweep over the picture: the cost follows the picture and the
    // count, not the dot size.
    void fillSquares(std::size_t count, std::int32_t size,
                     const std::function<Point(std::size_t)> &corner);

    void moveTo(Point to) { m_penPosition = to; }
    // One-pixel line in the pen colour from the pen position up to, not including, `to`.
    void lineTo(Point to);
    // What lineTo from `from` draws, in `colour`. It changes no drawing state, so lines in
    // separate bands of rows may be drawn at the same time.
    void line(Point from, Point to, Colour colour);

private:
    template <int Size> void setSquare(std::uint8_t *corner, Colour colour)
    {
        for (int r = 0; r < Size; ++r, corner += m_stride)
            for (int c = 0; c < Size; ++c)
                corner[c] = std::uint8_t(colour);
    }
    std::size_t rowOffset(int y) const { return std::size_t(y) * m_stride; }
    void fill(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, Colour colour);
    void stampClippedRows(std::int32_t x, std::int32_t y, const DotStamp &stamp, Colour colour,
                          std::int64_t top, std::int64_t bottom);

    int m_width = 0;
    int m_height = 0;
    std::size_t m_stride = 0;
    struct Free {
        void operator()(std::uint8_t *pixels) const { alignedFree(pixels); }
    };
    std::unique_ptr<std::uint8_t[], Free> m_pixels;
    Colour m_pen = Colour::Black;
    Colour m_brush = Colour::White;
    Point m_penPosition;
};

} // namespace glass
