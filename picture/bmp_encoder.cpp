#include "bmp_encoder.h"

#include "raster.h"
#include "user_error.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t BytesPerPixel = 3;
constexpr std::int32_t PixelsPerMetre = 3780; // 96 dots per inch

void put16(char *at, std::uint16_t value)
{
    at[0] = char(value & 0xff);
    at[1] = char(value >> 8);
}

void put32(char *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((value >> (8 * i)) & 0xff);
}

void write(const ByteSink &sink, const char *data, std::size_t size)
{
    if (!sink(data, size))
        throw UserError("ストリームへの書き込みエラー");
}

} // namespace

void encodeBmp(const Raster &raster, const ByteSink &sink)
{
    const auto width = std::uint32_t(raster.width());
    const auto height = std::uint32_t(raster.height());
    const std::uint32_t rowSize = (width * BytesPerPixel + 3) / 4 * 4;
    const std::uint32_t imageSize = rowSize * height;
    const std::uint32_t pixelOffset = FileHeaderSize + InfoHeaderSize;

    std::array<char, FileHeaderSize + InfoHeaderSize> header{};
    char *h = header.data();
    h[0] = 'B'; // 0: signature
    h[1] = 'M';
    put32(h + 2, pixelOffset + imageSize);        // 2: file size
    put16(h + 6, 0);                              // 6: reserved
    put16(h + 8, 0);                              // 8: reserved
    put32(h + 10, pixelOffset);                   // 10: offset of the pixel data
    put32(h + 14, InfoHeaderSize);                // 14: information header size
    put32(h + 18, width);                         // 18: width
    put32(h + 22, height);                        // 22: height, positive: rows bottom-up
    put16(h + 26, 1);                             // 26: planes
    put16(h + 28, 8 * BytesPerPixel);             // 28: bits per pixel
    put32(h + 30, 0);                             // 30: compression: none
    put32(h + 34, imageSize);                     // 34: size of the pixel data
    put32(h + 38, std::uint32_t(PixelsPerMetre)); // 38: horizontal resolution
    put32(h + 42, std::uint32_t(PixelsPerMetre)); // 42: vertical resolution
    put32(h + 46, 0);                             // 46: colours used: no table
    put32(h + 50, 0);                             // 50: important colours: all
    write(sink, header.data(), header.size());

    std::vector<char> row(rowSize, 0);
    for (int y = raster.height() - 1; y >= 0; --y) {
        const std::uint8_t *grey = raster.row(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const char value = char(grey[x]);
            row[BytesPerPixel * x] = value; // blue, green, red
            row[BytesPerPixel * x + 1] = value;
            row[BytesPerPixel * x + 2] = value;
        }
        write(sink, row.data(), row.size());
    }
}
