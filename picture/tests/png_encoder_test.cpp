/*
 * Encodes small grey pictures with encodePng and checks them in two ways: by reading the bytes at
 * their fixed places in the file, and by letting Qt decode the whole and comparing levels.
 * Metadata must come back as text under its keyword, and leave no chunk when empty. A sink that
 * throws at chosen calls shows that the encoder stops there and passes the error on.
 */
#include "picture/file_error.h"
#include "picture/png_encoder.h"
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>

using namespace glass;

namespace {

std::string encode(const Raster &raster, const std::string &metadata)
{
    std::string bytes;
    encodePng(raster, metadata,
              [&](const char *data, std::size_t size) { bytes.append(data, size); });
    return bytes;
}

std::uint32_t bigEndian32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // The cast matters where char is signed: a byte from 0x80 up would otherwise spread its sign
    // over the bytes already read.
    for (std::size_t k = 0; k < 4; ++k)
        value = value << 8 | std::uint8_t(bytes[at + k]);
    return value;
}

// 5 x 3 with a different level in every pixel, so a flip, a shift or a lost level shows.
Raster levels()
{
    Raster raster(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The levels go from 0 to 17 * 14 = 238, so all fifteen fit in eight bits.
            raster.setBrushColour(grey(17 * (y * 5 + x)));
            raster.stamp(x, y, DotStamp(1, DotShape::Square));
        }
    return raster;
}

// 300 x 4 in runs of one level that go on from row to row, and a few lone pixels between them.
Raster runs()
{
    Raster raster(300, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 300; ++x) {
            const int at = y * 300 + x;
            // A run of 170 pixels is shorter than a row of 300, so the second one, pixels 170 to
            // 339, goes on into row 1. Level 3 is no multiple of 40, so each 97th pixel breaks its
            // run.
            raster.setBrushColour(grey(at % 97 == 0 ? 3 : 40 * (at / 170 % 6)));
            raster.stamp(x, y, DotStamp(1, DotShape::Square));
        }
    return raster;
}

TEST(PngEncoder, ReadsBackPixelForPixel)
{
    for (const Raster &raster : {levels(), runs()}) {
        const std::string png = encode(raster, "");
        QImage image;
        ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar *>(png.data()), int(png.size()),
                                       "PNG"));
        // One byte a pixel is what lets the scan line be indexed by x below.
        ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
        ASSERT_EQ(image.width(), raster.width());
        for (int y = 0; y < raster.height(); ++y)
            for (int x = 0; x < raster.width(); ++x)
                ASSERT_EQ(image.constScanLine(y)[x], raster.row(y)[x]) << x << "," << y;
    }
}

TEST(PngEncoder, WritesAGreyPictureEveryReaderSeesPixelForPixel)
{
    const std::string png = encode(levels(), "{\"seed\": 5}");
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR"); // 12: the first chunk's type
    EXPECT_EQ(bigEndian32(png, 16), 5u);  // 16: width
    EXPECT_EQ(bigEndian32(png, 20), 3u);  // 20: height
    EXPECT_EQ(png[24], 8);                // 24: bit depth
    EXPECT_EQ(png[25], 0);                // 25: colour type: grey
    // The keyword follows the chunk's type directly, so finding both as one string shows that it
    // opens the chunk's data.
    EXPECT_NE(png.find("iTXtglasspattern"), std::string::npos);

    QImage image;
    ASSERT_TRUE(
        image.loadFromData(reinterpret_cast<const uchar *>(png.data()), int(png.size()), "PNG"));
    ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(image.constScanLine(y)[x], 17 * (y * 5 + x)) << x << "," << y;
    EXPECT_EQ(image.text("glasspattern"), "{\"seed\": 5}");
    EXPECT_EQ(encode(levels(), "").find("iTXt"), std::string::npos);
}

TEST(PngEncoder, AFailingSinkStopsTheEncoderWithItsError)
{
    // Failing at the first, second and fourth call stops the encoder at different stages; the last
    // case needs a picture that takes four calls or more.
    for (std::size_t failAt : {0u, 1u, 3u}) {
        std::size_t calls = 0;
        try {
            encodePng(levels(), "x", [&](const char *, std::size_t) {
                if (calls++ == failAt)
                    throw FileError(FileError::Kind::Write, "x.png", "no space left on device");
            });
            ADD_FAILURE() << failAt;
        } catch (const FileError &error) {
            EXPECT_EQ(error.reason(), "no space left on device") << failAt;
        }
        EXPECT_EQ(calls, failAt + 1); // nothing more is written after the failed write
    }
}

} // namespace
