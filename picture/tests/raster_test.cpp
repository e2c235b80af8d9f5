/*
 * Draws on small Rasters and compares the result with pictures written as text or with sets of
 * black pixels. Dots, rectangles, clearing and resizing are checked at their edges, and lines
 * against a plain reference that walks each pixel without clipping. Coordinates near the limits of
 * 32 bits show that clipping neither overflows nor walks the invisible part. The last tests
 * compare the batch drawing of squares with single dots and pin down when dots count as
 * overlapping heavily.
 */
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace glass;

namespace {

// The picture as text, '#' for black, '.' for white.
std::string ascii(const Raster &raster)
{
    std::string text;
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x)
            text += raster.pixel(x, y) == Colour::Black ? '#' : '.';
        text += '\n';
    }
    return text;
}

// A set has no order of drawing and no duplicates, so overlapping shapes compare equal to the
// plain list of their pixels.
std::set<std::pair<int, int>> blackPixels(const Raster &raster)
{
    std::set<std::pair<int, int>> black;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            if (raster.pixel(x, y) == Colour::Black)
                black.insert({x, y});
    return black;
}

// Pen and brush are both black, so outline and inside of a shape look the same.
Raster blackPen(int width, int height)
{
    Raster raster(width, height);
    raster.setPenColour(Colour::Black);
    raster.setBrushColour(Colour::Black);
    return raster;
}

TEST(Raster, StartsWhite)
{
    Raster raster(3, 2);
    EXPECT_EQ(ascii(raster), "...\n...\n");
}

TEST(Raster, DotCoversItsSquareWithRightAndBottomEdgesExcluded)
{
    Raster raster = blackPen(30, 30);
    raster.dot(10, 20, 2);
    EXPECT_EQ(blackPixels(raster),
              (std::set<std::pair<int, int>>{{10, 20}, {11, 20}, {10, 21}, {11, 21}}));
}

TEST(Raster, DotIsClippedAtEveryEdge)
{
    Raster raster = blackPen(4, 3);
    // This dot covers -1 and 0 both ways, so just (0, 0) is left of it; the next covers columns 3
    // to 7 and rows 2 to 6, of which just (3, 2) is inside.
    raster.dot(-1, -1, 2);
    raster.dot(3, 2, 5);
    EXPECT_EQ(ascii(raster), "#...\n....\n...#\n");
}

TEST(Raster, DotOfSizeZeroOrLessDrawsNothing)
{
    Raster raster = blackPen(4, 4);
    // The smallest 32-bit value has no positive counterpart, so code that negates the size would
    // overflow on it.
    for (int size : {0, -1, -3, std::numeric_limits<std::int32_t>::min()})
        raster.dot(2, 2, size);
    EXPECT_TRUE(blackPixels(raster).empty());
}

TEST(Raster, HugeDotAtTheLimitsDoesNotOverflow)
{
    Raster raster = blackPen(3, 2);
    // The far edge, corner plus size, is about twice the largest 32-bit value here, and a wrapped
    // sum would turn negative.
    raster.dot(std::numeric_limits<std::int32_t>::max(), 0,
               std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE(blackPixels(raster).empty());
    raster.dot(1, 1, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ascii(raster), "...\n.##\n");
}

TEST(Raster, RectangleOutlineTakesThePenAndInsideTheBrush)
{
    Raster raster(5, 5);
    raster.setPenColour(Colour::Black);
    raster.setBrushColour(Colour::White);
    // Right and bottom are excluded, as for dots: the outline takes columns 0 to 4 and rows 0 to
    // 3, and row 4 stays white.
    raster.rectangle(0, 0, 5, 4);
    EXPECT_EQ(ascii(raster), "#####\n#...#\n#...#\n#####\n.....\n");
}

TEST(Raster, ClearWhitensOnlyTheGivenArea)
{
    Raster raster = blackPen(4, 3);
    raster.dot(0, 0, 4);
    raster.setPenColour(Colour::White);
    raster.setBrushColour(Colour::White);
    raster.clear(3, 2);
    EXPECT_EQ(ascii(raster), "...#\n...#\n####\n");
}

TEST(Raster, SetSizeKeepsTheOverlapAndWhitensTheRest)
{
    Raster raster = blackPen(3, 3);
    raster.dot(0, 0, 3);
    raster.setSize(2, 4);
    EXPECT_EQ(ascii(raster), "##\n##\n##\n..\n");
    // Column 2 was black before the first resize cut it off; it must come back white, not with its
    // old pixels.
    raster.setSize(4, 2);
    EXPECT_EQ(ascii(raster), "##..\n##..\n");
}

TEST(Raster, RowsOfEveryWidthHoldTheirOwnPixels)
{
    // Widths a multiple of 512 keep their rows further apart in memory than the others.
    for (const int width : {511, 512, 513, 1024}) {
        Raster raster = blackPen(width, 5);
        raster.dot(width - 2, 3, 4); // clipped at the right and the bottom
        raster.dot(-1, -1, 2);
        raster.moveTo({0, 2});
        raster.lineTo({5, 2});
        const std::set<std::pair<int, int>> expected{
            {width - 2, 3}, {width - 1, 3}, {width - 2, 4}, {width - 1, 4}, {0, 0},
            {0, 2},         {1, 2},         {2, 2},         {3, 2},         {4, 2}};
        EXPECT_EQ(blackPixels(raster), expected) << width;
        EXPECT_EQ(std::size_t(raster.row(1) - raster.row(0)), raster.stride()) << width;
        // Going from 511 to 512 and from 512 to 513 changes between the two ways rows are spaced,
        // so pixels must move row by row to keep their places.
        raster.setSize(width + 1, 6);
        EXPECT_EQ(blackPixels(raster), expected) << width;
    }
}

TEST(Raster, LineLeavesItsEndPixelAsItWas)
{
    Raster raster = blackPen(12, 8);
    raster.moveTo({5, 5});
    raster.lineTo({10, 5});
    EXPECT_EQ(blackPixels(raster),
              (std::set<std::pair<int, int>>{{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}));
    EXPECT_EQ(raster.pixel(10, 5), Colour::White);
}

TEST(Raster, LineToTheSamePointDrawsNothingAndMovesOn)
{
    Raster raster = blackPen(6, 6);
    raster.moveTo({2, 2});
    raster.lineTo({2, 2});
    EXPECT_TRUE(blackPixels(raster).empty());
    // Starts from where the empty line ended, (2, 2), and draws that pixel now; its own end, (2,
    // 5), stays white.
    raster.lineTo({2, 5});
    EXPECT_EQ(blackPixels(raster), (std::set<std::pair<int, int>>{{2, 2}, {2, 3}, {2, 4}}));
}

TEST(Raster, SlantedLinesStepOnePixelAlongTheMajorAxis)
{
    Raster raster = blackPen(6, 4);
    raster.moveTo({0, 0});
    // For t from 0 to 4, 2t/5 is 0, 0.4, 0.8, 1.2 and 1.6, which round to rows 0, 0, 1, 1 and 2.
    raster.lineTo({5, 2}); // x major: y = round(2t/5), halves away from the start
    EXPECT_EQ(ascii(raster), "##....\n..##..\n....#.\n......\n");

    Raster steep = blackPen(3, 5);
    steep.moveTo({2, 4});
    // The sideways steps are 0, 0.5, 1 and 1.5, and the halves round away from the start: x goes
    // 2, 1, 1, 0.
    steep.lineTo({0, 0}); // y major, drawn upwards
    EXPECT_EQ(ascii(steep), "...\n#..\n.#.\n.#.\n..#\n");
}

// The unclipped line, pixel by pixel, as the reference for clipping.
std::set<std::pair<int, int>> unclippedLine(Point from, Point to, int width, int height)
{
    // The difference of two 32-bit values can need 33 bits, so the widening comes before the
    // subtraction.
    const std::int64_t dx = std::int64_t{to.x} - from.x, dy = std::int64_t{to.y} - from.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    std::set<std::pair<int, int>> pixels;
    // Stopping short of major leaves out the end pixel. When both points are the same, major is 0
    // and the loop never reaches the division.
    for (std::int64_t t = 0; t < major; ++t) {
        // Adds half before dividing, to round to nearest. All values are still positive and the
        // signs are applied afterwards, so halves go away from the start in whichever direction
        // the line runs.
        const std::int64_t offset = (2 * t * minor + major) / (2 * major);
        const std::int64_t a = t * ((xMajor ? dx : dy) < 0 ? -1 : 1);
        const std::int64_t b = offset * ((xMajor ? dy : dx) < 0 ? -1 : 1);
        const std::int64_t x = from.x + (xMajor ? a : b);
        const std::int64_t y = from.y + (xMajor ? b : a);
        if (x >= 0 && x < width && y >= 0 && y < height)
            pixels.insert({int(x), int(y)});
    }
    return pixels;
}

TEST(Raster, ClippedLinesSetExactlyThePixelsOfTheUnclippedLine)
{
    // The lines enter and leave through different sides, run in both directions, and include one
    // wholly outside. From (25, 100) to (24, -100) the single sideways step comes at t = 100, (200
    // + 200) / 400 = 1, so only row 0 has x = 24; a clip that restarted the rounding at the edge
    // would misplace it.
    const std::pair<Point, Point> lines[] = {
        {{-3000, -1000}, {2900, 1040}},
        {{2900, 1040}, {-3000, -1000}},
        {{-40, 50}, {90, -20}},
        {{17, -4000}, {19, 4000}},
        {{70, 39}, {-5, 0}},
        {{-7, 3}, {3000, 20}},
        {{30, 2}, {-2000, 7}},
        {{5, 5}, {55, 45}},
        {{0, 39}, {49, -1}},
        {{-1000, 21}, {1000, 19}},
        {{25, 100}, {24, -100}},
        {{-5, -5}, {-50, -60}},
    };
    for (const auto &[from, to] : lines) {
        Raster raster = blackPen(50, 40);
        raster.moveTo(from);
        raster.lineTo(to);
        EXPECT_EQ(blackPixels(raster), unclippedLine(from, to, 50, 40))
            << from.x << "," << from.y << " -> " << to.x << "," << to.y;
    }
}

TEST(Raster, LinesBetweenTheFarLimitsOfTheRangeCostOnlyTheirVisiblePixels)
{
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    Raster raster = blackPen(8, 8);
    // This line is 2^32 - 1 pixels long, of which 8 are visible; walking them all would make the
    // test crawl.
    raster.moveTo({Min, 3});
    raster.lineTo({Max, 3});
    raster.moveTo({Max, Max});
    raster.lineTo({Min + 1, Min + 1}); // the diagonal through the picture, walked backwards
    // Listed by hand, as unclippedLine would not do: near the picture its product 2 * t * minor
    // comes to about 2^64 on the diagonal, too much for 64 bits with a sign.
    std::set<std::pair<int, int>> expected;
    for (int i = 0; i < 8; ++i) {
        expected.insert({i, 3});
        expected.insert({i, i});
    }
    EXPECT_EQ(blackPixels(raster), expected);
}

} // namespace

namespace {

TEST(Raster, FillSquaresLeavesWhatDrawingTheDotsOneByOneLeaves)
{
    std::mt19937 random(5);
    auto uniform = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    for (int round = 0; round < 200; ++round) {
        const int width = uniform(1, 40), height = uniform(1, 40);
        // Every tenth round takes the largest size and every seventh has corners far to the left
        // and right, so rounds 0, 70 and 140 have both. The number of corners may be 0, which must
        // leave the picture white.
        const std::int32_t size =
            round % 10 == 0 ? std::numeric_limits<std::int32_t>::max() : uniform(1, 50);
        std::vector<Point> corners(std::size_t(uniform(0, 30)));
        for (Point &corner : corners)
            corner = round % 7 == 0 ? Point{uniform(-2000000000, 2000000000), uniform(-60, 60)}
                                    : Point{uniform(-60, 60), uniform(-60, 60)};
        Raster oneByOne = blackPen(width, height);
        for (const Point &corner : corners)
            oneByOne.dot(corner.x, corner.y, size);
        Raster swept = blackPen(width, height);
        // The corners are handed over by index, in no sorted order. As all dots are black, the
        // order in which they are drawn cannot change the result.
        swept.fillSquares(corners.size(), size, [&](std::size_t i) { return corners[i]; });
        ASSERT_EQ(ascii(swept), ascii(oneByOne)) << "round " << round;
    }
}

TEST(Raster, HugeDotsCountAsHeavyOverlapSmallOnesDoNot)
{
    const Raster raster(600, 600);
    EXPECT_FALSE(raster.dotsOverlapHeavily(3600, 2));
    EXPECT_FALSE(raster.dotsOverlapHeavily(3600, 0));
    // 3600 dots of 100 x 100 pixels come to 100 times the picture's 360000 pixels, while at size 2
    // they cover at most 14400.
    EXPECT_TRUE(raster.dotsOverlapHeavily(3600, 100));
    // Counted in full, four such dots would be trillions of times the picture. Counted as no more
    // than the picture each, they come to four pictures, still not heavy, and the next line's five
    // are.
    EXPECT_FALSE(raster.dotsOverlapHeavily(4, std::numeric_limits<std::int32_t>::max()));
    EXPECT_TRUE(raster.dotsOverlapHeavily(5, std::numeric_limits<std::int32_t>::max()));
}

} // namespace
