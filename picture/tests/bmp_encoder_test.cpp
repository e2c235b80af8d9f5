/*
 * Checks the bytes that encodeBmp hands to its sink. Pictures are drawn dot by dot into a Raster,
 * the pieces the sink receives are joined into one array, and that array is compared with headers
 * and rows worked out by hand or from the padding rule. The last test throws from the sink
 * instead, to show that the error comes out of encodeBmp unchanged and ends the writing.
 */
#include "picture/bmp_encoder.h"
#include "picture/file_error.h"
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace glass;

namespace {

std::vector<unsigned char> encode(const Raster &raster)
{
    std::vector<unsigned char> bytes;
    // The sink may be called many times for one picture, so each piece goes on the end: the order
    // of the calls is the order of the bytes in the file.
    encodeBmp(raster, [&](const char *data, std::size_t size) {
        bytes.insert(bytes.end(), data, data + size);
    });
    return bytes;
}

TEST(BmpEncoder, WritesHeadersAndBottomUpPaddedRows)
{
    // 3 x 2, black at top-left and bottom-right: a row of 9 bytes is padded to 12.
    Raster raster(3, 2);
    raster.setPenColour(Colour::Black);
    raster.setBrushColour(Colour::Black);
    raster.dot(0, 0, 1);
    raster.dot(2, 1, 1);

    // The size, 78, is 54 bytes of headers and two rows of 12. Rows run from the bottom up, so the
    // black pixel (2, 1) comes first, as the last three bytes before the first padding.
    const std::vector<unsigned char> expected = {
        'B',  'M',  78,   0,    0,    0,    0,    0,    0,    0, 54, 0, 0, 0, // file header
        40,   0,    0,    0,    3,    0,    0,    0,    2,    0, 0,  0, 1, 0,
        24,   0,                                     // size, width, height, planes, bits
        0,    0,    0,    0,    24,   0,    0,    0, // no compression, 24 bytes of pixels
        0xc4, 0x0e, 0,    0,    0xc4, 0x0e, 0,    0, // 3780 pixels per metre
        0,    0,    0,    0,    0,    0,    0,    0, // no colour table
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0,    0,    0,    0, 0,  0, // bottom row, then padding
        0,    0,    0,    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0,  0, // top row
    };
    EXPECT_EQ(encode(raster), expected);
}

TEST(BmpEncoder, FileSizeAndImageSizeFollowTheRowPadding)
{
    for (int width : {1, 2, 3, 4, 5, 601}) {
        const std::vector<unsigned char> bytes = encode(Raster(width, 7));
        // Rounds up to a multiple of four: width 5 has 15 bytes a row, and (15 + 3) / 4 * 4 = 16.
        // Widths 1 to 4 need 1, 2, 3 and 0 bytes of padding, so each case is met.
        const std::uint32_t rowSize = (std::uint32_t(width) * 3 + 3) / 4 * 4;
        auto read32 = [&](std::size_t at) {
            return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                   std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
        };
        EXPECT_EQ(bytes.size(), 54 + rowSize * 7) << width;
        EXPECT_EQ(read32(2), bytes.size()) << width;
        EXPECT_EQ(read32(34), rowSize * 7) << width;
        EXPECT_EQ(read32(18), std::uint32_t(width));
    }
}

TEST(BmpEncoder, EveryPixelKeepsItsGreyAtAnyWidth)
{
    // Widths around the eight pixels taken together, and a picture of several blocks.
    for (const auto &[width, height] : {std::pair{1, 3},
                                        {7, 3},
                                        {8, 3},
                                        {9, 3},
                                        {15, 2},
                                        {16, 2},
                                        {17, 2},
                                        {601, 2},
                                        {1000, 1000}}) {
        Raster raster(width, height);
        // As 37 is odd, a level comes back in a row only after 256 pixels, so pixels swapped or
        // shifted within a block of eight show.
        auto greyAt = [](int x, int y) { return std::uint8_t((x * 37 + y * 11) & 0xff); };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                raster.setPenColour(grey(greyAt(x, y)));
                raster.setBrushColour(grey(greyAt(x, y)));
                raster.dot(x, y, 1);
            }
        const std::vector<unsigned char> bytes = encode(raster);
        const std::size_t rowSize = (std::size_t(width) * 3 + 3) / 4 * 4;
        ASSERT_EQ(bytes.size(), 54 + rowSize * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            const unsigned char *row = &bytes[54 + rowSize * std::size_t(height - 1 - y)];
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(row[3 * x + c], greyAt(x, y)) << width << " " << x << "," << y;
            for (std::size_t pad = std::size_t(width) * 3; pad < rowSize; ++pad)
                ASSERT_EQ(row[pad], 0) << width;
        }
    }
}

TEST(BmpEncoder, AFailingSinkStopsTheEncoderWithItsError)
{
    Raster raster(1000, 1000); // written in several blocks
    int calls = 0;
    try {
        // The test needs a picture that takes at least three calls; with fewer nothing throws, and
        // FAIL leaves the test before the count is checked.
        encodeBmp(raster, [&](const char *, std::size_t) {
            if (++calls == 3)
                throw FileError(FileError::Kind::Write, "x.bmp", "no space left on device");
        });
        FAIL() << "no error";
    } catch (const FileError &error) {
        EXPECT_EQ(error.reason(), "no space left on device");
    }
    EXPECT_EQ(calls, 3); // nothing more is written after the failed write
}

} // namespace
