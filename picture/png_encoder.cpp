#include "picture/png_encoder.h"

#include "picture/checksums.h"

#include "picture/colour_picture.h"
#include "picture/raster.h"
#include "picture/run_deflate.h"

#include <cstring>
#include <vector>

namespace glass {

namespace {

void putBigEndian32(std::uint8_t *at, std::uint32_t value)
{
    at[0] = std::uint8_t(value >> 24);
    at[1] = std::uint8_t(value >> 16);
    at[2] = std::uint8_t(value >> 8);
    at[3] = std::uint8_t(value);
}

// Writes one chunk: its length, type, data and the CRC of type and data.
void writeChunk(const ByteSink &sink, const char (&type)[5], const std::uint8_t *data,
                std::size_t size)
{
    std::uint8_t head[8];
    putBigEndian32(head, std::uint32_t(size));
    std::memcpy(head + 4, type, 4);
    std::uint32_t crc = crc32(0, head + 4, 4);
    if (size > 0)
        crc = crc32(crc, data, size);
    std::uint8_t tail[4];
    putBigEndian32(tail, crc);
    sink(reinterpret_cast<const char *>(head), 8);
    if (size > 0)
        sink(reinterpret_cast<const char *>(data), size);
    sink(reinterpret_cast<const char *>(tail), 4);
}

// An unfiltered PNG of `depth` bits a level, grey or RGB (`channels` 1 or 3); rows(y, out) puts
// row y's bytes as PNG holds them. Rows are packed as they come and leave in IDAT chunks, so no
// second copy of a picture is made.
template <class Rows>
void encodeRowsPng(int width, int height, int depth, int channels, Rows rows,
                   const std::string &metadata, const ByteSink &sink)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    sink(signature, 8);
    std::uint8_t header[13];
    putBigEndian32(header, std::uint32_t(width));
    putBigEndian32(header + 4, std::uint32_t(height));
    header[8] = std::uint8_t(depth);
    header[9] = channels == 3 ? 2 : 0;        // RGB or grey
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, no interlace
    writeChunk(sink, "IHDR", header, sizeof header);
    if (!metadata.empty()) {
        // the keyword and its end; not compressed; method 0; an empty language tag and
        // translated keyword, each ended
        static const char keyword[] = "glasspattern\0\0\0\0\0";
        std::vector<std::uint8_t> text(sizeof keyword - 1 + metadata.size());
        std::memcpy(text.data(), keyword, sizeof keyword - 1);
        std::memcpy(text.data() + sizeof keyword - 1, metadata.data(), metadata.size());
        writeChunk(sink, "iTXt", text.data(), text.size());
    }
    // No filter: the dots' edges defeat prediction, and the rows' runs are what packs them.
    std::vector<std::uint8_t> line(1 + std::size_t(width) * std::size_t(channels) *
                                           std::size_t(depth / 8));
    RunDeflate deflate(
        [&](const std::uint8_t *data, std::size_t size) { writeChunk(sink, "IDAT", data, size); },
        line.size() * std::size_t(height));
    line[0] = 0;
    for (int y = 0; y < height; ++y) {
        rows(y, line.data() + 1);
        deflate.add(line.data(), line.size());
    }
    deflate.finish();
    writeChunk(sink, "IEND", nullptr, 0);
}

} // namespace

void encodePng(const Raster &raster, const std::string &metadata, const ByteSink &sink)
{
    encodeRowsPng(
        raster.width(), raster.height(), 8, 1,
        [&](int y, std::uint8_t *out) {
            std::memcpy(out, raster.row(y), std::size_t(raster.width()));
        },
        metadata, sink);
}

void encodeDeepPng(const std::vector<std::uint16_t> &levels, int width, int height,
                   const std::string &metadata, const ByteSink &sink)
{
    encodeRowsPng(
        width, height, 16, 1,
        [&](int y, std::uint8_t *out) {
            const std::uint16_t *level = levels.data() + std::size_t(y) * std::size_t(width);
            for (std::size_t x = 0; x < std::size_t(width); ++x) {
                out[2 * x] = std::uint8_t(level[x] >> 8); // PNG holds the high byte first
                out[2 * x + 1] = std::uint8_t(level[x] & 0xff);
            }
        },
        metadata, sink);
}

} // namespace glass

namespace glass {

void encodeColourPng(const ColourPicture &picture, int depth, const std::string &metadata,
                     const ByteSink &sink)
{
    const auto levels = std::size_t(3) * std::size_t(picture.width());
    if (depth == 8) {
        encodeRowsPng(
            picture.width(), picture.height(), 8, 3,
            [&](int y, std::uint8_t *out) { picture.roundRow(y, out); }, metadata, sink);
        return;
    }
    const std::vector<std::uint16_t> deep = picture.deepLevels();
    encodeRowsPng(
        picture.width(), picture.height(), 16, 3,
        [&](int y, std::uint8_t *out) {
            const std::uint16_t *level = deep.data() + std::size_t(y) * levels;
            for (std::size_t n = 0; n < levels; ++n) {
                out[2 * n] = std::uint8_t(level[n] >> 8);
                out[2 * n + 1] = std::uint8_t(level[n] & 0xff);
            }
        },
        metadata, sink);
}

} // namespace glass
