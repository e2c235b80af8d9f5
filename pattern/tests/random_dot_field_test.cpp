/*
 * Draws random dot fields and compares the picture with the coordinates left in the store. Each
 * test changes the fixture's settings, calls draw, and then reads both results: the black pixels
 * must be just the squares that the stored dots imply. Settings, store and picture live as long as
 * the test, so a second draw starts from what the first one left, and several tests rely on that.
 */
#include "pattern/drawing/random_dot_field.h"

#include "base/user_error.h"
#include "pattern/settings/settings.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace glass;

namespace {

class RandomDotField : public ::testing::Test
{
protected:
    // Turns a refusal into its message, so that an empty string means the drawing succeeded. The
    // store and picture can still be inspected after a refusal.
    std::string draw(std::uint64_t seed = 1)
    {
        try {
            drawRandomDots(settings, store, picture, seed);
        } catch (const UserError &error) {
            return error.what();
        }
        return "";
    }

    std::set<std::pair<int, int>> blackPixels() const
    {
        // A set counts a pixel once however many dots cover it, so overlapping squares compare
        // equal to what is painted.
        std::set<std::pair<int, int>> black;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) == Colour::Black)
                    black.insert({x, y});
        return black;
    }

    // The pixels of the s x s squares at the stored dots of the grid, inside the picture.
    std::set<std::pair<int, int>> squaresOfStoredDots(int columns, int rows, int size) const
    {
        // The far edges are summed in 64 bits because a dot size of 2147483647 added to a
        // coordinate would overflow an int. Clipping to the picture keeps the loops short for such
        // sizes, and a size of 0 or less yields no pixels.
        std::set<std::pair<int, int>> pixels;
        for (int i = 0; i < columns; ++i)
            for (int j = 0; j < rows; ++j)
                for (std::int64_t x = std::max(store.DotX(i, j), 0);
                     x <
                     std::min<std::int64_t>(std::int64_t{store.DotX(i, j)} + size, picture.width());
                     ++x)
                    for (std::int64_t y = std::max(store.DotY(i, j), 0);
                         y < std::min<std::int64_t>(std::int64_t{store.DotY(i, j)} + size,
                                                    picture.height());
                         ++y)
                        pixels.insert({int(x), int(y)});
        return pixels;
    }

    bool allWhite() const { return blackPixels().empty(); }

    Settings settings;
    PatternStore store;
    Raster picture{600, 600};
};

TEST_F(RandomDotField, DefaultsLayOneDotInEachOf3600Blocks)
{
    ASSERT_EQ(draw(), "");
    EXPECT_EQ(store.CenterX, 300);
    EXPECT_EQ(store.CenterY, 300);
    std::set<int> offsetsX, offsetsY;
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j) {
            // The 60 blocks of 10 fill the 600 pixels exactly, so block i starts at 10 * i and
            // what remains is the dot's offset inside its block, 0 to 9.
            const int rx = store.DotX(i, j) - 10 * i;
            const int ry = store.DotY(i, j) - 10 * j;
            ASSERT_TRUE(rx >= 0 && rx <= 9 && ry >= 0 && ry <= 9) << i << "," << j;
            offsetsX.insert(rx);
            offsetsY.insert(ry);
        }
    // With 3600 dots, each of the ten offsets should turn up on both axes.
    EXPECT_EQ(offsetsX.size(), 10u);
    EXPECT_EQ(offsetsY.size(), 10u);
    EXPECT_EQ(store.DotX(60, 0), 0); // beyond the grid nothing is written
    EXPECT_EQ(store.DotY(0, 60), 0);
    EXPECT_EQ(picture.width(), 600);
    EXPECT_EQ(picture.height(), 600);
    EXPECT_EQ(blackPixels(), squaresOfStoredDots(60, 60, 2));
}

TEST_F(RandomDotField, OddCanvasSizesCentreTheGrid)
{
    struct Case {
        // The first block starts at the centre less half the columns, both halves rounded down.
        // For 605 that is 302 - 30 * 10 = 2; for 610, with 61 columns, it is 305 - 30 * 10 = 5, so
        // the last block starts at 605 and reaches past the right edge.
        int width, height, columns, centreX, firstBlockX;
    };
    for (const Case c : {Case{605, 600, 60, 302, 2}, Case{610, 600, 61, 305, 5}}) {
        settings.width = c.width;
        settings.height = c.height;
        ASSERT_EQ(draw(), "");
        EXPECT_EQ(store.CenterX, c.centreX);
        EXPECT_EQ(picture.width(), c.width);
        for (int i = 0; i < c.columns; ++i)
            for (int j = 0; j < 60; ++j) {
                const int rx = store.DotX(i, j) - (c.firstBlockX + 10 * i);
                ASSERT_TRUE(rx >= 0 && rx <= 9) << c.width << ": " << i << "," << j;
            }
        EXPECT_EQ(blackPixels(), squaresOfStoredDots(c.columns, 60, 2));
    }
    // At 605 the blocks span x = 2 .. 601: two columns of pixels at the left stay empty.
    settings.width = 605;
    ASSERT_EQ(draw(), "");
    for (const auto &[x, y] : blackPixels())
        ASSERT_GE(x, 2);
}

TEST_F(RandomDotField, DotsOfAnySizeCoverTheirSquares)
{
    settings.width = 100;
    settings.height = 90;
    for (const char *size : {"1", "10", "25", "2147483647", "0", "-5"}) {
        settings.dotSize = std::stod(size);
        ASSERT_EQ(draw(), "");
        EXPECT_EQ(blackPixels(), squaresOfStoredDots(10, 9, std::stoi(size))) << size;
    }
}

TEST_F(RandomDotField, ACanvasSmallerThanABlockHasNoDots)
{
    // 5 div 10 gives no columns and no rows, yet the picture is still resized and the centre, 5
    // div 2 = 2, still stored.
    settings.width = 5;
    settings.height = 5;
    ASSERT_EQ(draw(), "");
    EXPECT_EQ(store.CenterX, 2);
    EXPECT_EQ(store.CenterY, 2);
    EXPECT_EQ(picture.width(), 5);
    EXPECT_EQ(picture.height(), 5);
    EXPECT_TRUE(allWhite());
}

TEST_F(RandomDotField, ASmallerGridKeepsTheCellsBeyondIt)
{
    ASSERT_EQ(draw(1), "");
    const PatternStore before = store;
    // Blocks of 20 by 30 make 600 / 20 = 30 columns and 600 / 30 = 20 rows, so the second draw
    // visits only those cells.
    settings.blockX = 20;
    settings.blockY = 30;
    ASSERT_EQ(draw(2), "");
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j) {
            // A visited cell must differ in x or y. From column 1 on the old and new ranges of x
            // are apart (10 to 19 against 20 to 39), and likewise for y from row 1, so only cell
            // (0, 0) could coincide by chance; the fixed seeds make its outcome repeatable.
            const bool visited = i < 30 && j < 20;
            ASSERT_EQ(store.DotX(i, j) == before.DotX(i, j) && store.DotY(i, j) == before.DotY(i, j)
                          ? 1
                          : 0,
                      visited ? 0 : 1)
                << i << "," << j;
        }
}

TEST_F(RandomDotField, TheSameSeedGivesTheSameField)
{
    ASSERT_EQ(draw(42), "");
    const PatternStore first = store;
    const auto firstPixels = blackPixels();
    // The draw with another seed overwrites the store and picture, so the third draw has to
    // rebuild the first field instead of finding it still there.
    ASSERT_EQ(draw(43), "");
    EXPECT_NE(blackPixels(), firstPixels);
    ASSERT_EQ(draw(42), "");
    EXPECT_EQ(blackPixels(), firstPixels);
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j)
            ASSERT_TRUE(store.DotX(i, j) == first.DotX(i, j) &&
                        store.DotY(i, j) == first.DotY(i, j));
}

TEST_F(RandomDotField, TooManyColumnsAreRefusedAfterTheResizeWithTheStoreUnchanged)
{
    // 8194 / 2 = 4097 columns is one more than fits, and 8192 / 2 = 4096 below is the largest that
    // does. The width already reads 8194 after the refusal, while the centre and grid size keep
    // their starting values.
    settings.width = 8194;
    settings.blockX = 2;
    EXPECT_EQ(draw(), "Too many columns: canvas width div block size x is 4097, and at most 4096 "
                      "fit. Use a larger block size x.");
    EXPECT_EQ(picture.width(), 8194);
    EXPECT_EQ(store.CenterX, 0);
    EXPECT_EQ(store.DotX.columns(), 101);
    settings.width = 8192;
    EXPECT_EQ(draw(), "");
    EXPECT_EQ(store.DotX.columns(), 4096);
}

} // namespace
