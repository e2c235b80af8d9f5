/*
 * Checks how drawSpiral turns the dots in a PatternStore into pairs of ends and marks them in a
 * Raster. The fixture's tests lay the dots first, with drawRandomDots or by hand, then call
 * drawSpiral, which writes the partner end to PairX1 and PairY1 and the dot end to PairX2 and
 * PairY2. Expected pixels are written out or worked out again from those stored ends. A last test
 * runs both drawing functions with one setting at a time at an extreme value.
 */
#include "pattern/drawing/spiral_pattern.h"

#include "base/user_error.h"
#include "pattern/drawing/random_dot_field.h"
#include "pattern/settings/settings.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cmath>
#include <set>

using namespace glass;

namespace {

using Pixels = std::set<std::pair<int, int>>;

class SpiralPattern : public ::testing::Test
{
protected:
    // Gives the message of a UserError, or an empty text when the drawing succeeds, so that
    // comparing with "" shows the message on failure. Another kind of exception passes through and
    // fails the test.
    std::string draw()
    {
        try {
            drawSpiral(settings, store, picture);
        } catch (const UserError &error) {
            return error.what();
        }
        return "";
    }

    Pixels blackPixels() const
    {
        Pixels black;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) == Colour::Black)
                    black.insert({x, y});
        return black;
    }

    // One dot at (7, 5) on a centre at (5, 5): a 1 x 1 grid.
    void singleDot()
    {
        // With phi 0 the partner lies 3 further out on the ray from the centre through the dot, at
        // (10, 5). The picture of 12 x 12 leaves room for a mark of 2 x 2 pixels there, which
        // reaches column 11.
        settings.width = 10;
        settings.height = 10;
        settings.distance = 3;
        settings.phi = 0;
        store.CenterX = 5;
        store.CenterY = 5;
        store.DotX(0, 0) = 7;
        store.DotY(0, 0) = 5;
        picture = Raster(12, 12);
    }

    struct Pairs {
        std::vector<int> values;
        friend bool operator==(const Pairs &, const Pairs &) = default;
    };
    // Lists the four coordinates of each cell, column by column. Two results compare meaningfully
    // only when taken with the same columns and rows.
    Pairs pairs(int columns, int rows) const
    {
        Pairs result;
        for (int i = 0; i < columns; ++i)
            for (int j = 0; j < rows; ++j)
                for (const Grid *grid :
                     {&store.PairX1, &store.PairY1, &store.PairX2, &store.PairY2})
                    result.values.push_back((*grid)(i, j));
        return result;
    }

    Settings settings;
    PatternStore store;
    Raster picture{600, 600};
};

TEST_F(SpiralPattern, EachTypeDrawsTheStoredEnds)
{
    singleDot();
    ASSERT_EQ(draw(), "");
    EXPECT_EQ(store.PairX1(0, 0), 10);
    EXPECT_EQ(store.PairY1(0, 0), 5);
    EXPECT_EQ(store.PairX2(0, 0), 7);
    EXPECT_EQ(store.PairY2(0, 0), 5);
    EXPECT_EQ(blackPixels(),
              (Pixels{{7, 5}, {8, 5}, {7, 6}, {8, 6}, {10, 5}, {11, 5}, {10, 6}, {11, 6}}));

    settings.type = 1; // a line from the dot end, the partner end's own pixel left white
    ASSERT_EQ(draw(), "");
    EXPECT_EQ(blackPixels(), (Pixels{{7, 5}, {8, 5}, {9, 5}}));

    // With type 2 neither dots nor lines appear, but the picture is still cleared of the line
    // before. Setting the stored end to 0 first shows that the 10 found below was written by this
    // call.
    settings.type = 2;
    store.PairX1(0, 0) = 0;
    ASSERT_EQ(draw(), "");
    EXPECT_TRUE(blackPixels().empty());
    EXPECT_EQ(store.PairX1(0, 0), 10); // stored all the same
}

TEST_F(SpiralPattern, RedrawsTheSameFieldForEveryAngleAndType)
{
    ASSERT_NO_THROW(drawRandomDots(settings, store, picture, 5));
    // Taken before drawSpiral runs, so that the dots can be compared with what they were when
    // laid.
    const PatternStore field = store;
    ASSERT_EQ(draw(), "");
    const Pairs dots70 = pairs(60, 60);
    const Pixels pixels70 = blackPixels();

    settings.phi = 0;
    ASSERT_EQ(draw(), "");
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j) {
            // phi = 0 puts the dot end exactly on the dot: the field did not change
            ASSERT_EQ(store.PairX2(i, j), field.DotX(i, j));
            ASSERT_EQ(store.PairY2(i, j), field.DotY(i, j));
        }

    // Back at the angle of the first drawing, the ends must be those of dots70 again: they depend
    // neither on the type nor on the angles drawn in between.
    settings.phi = 70;
    settings.type = 1;
    ASSERT_EQ(draw(), "");
    EXPECT_EQ(pairs(60, 60), dots70);
    EXPECT_NE(blackPixels(), pixels70);
    settings.type = 0;
    ASSERT_EQ(draw(), "");
    EXPECT_EQ(pairs(60, 60), dots70);
    EXPECT_EQ(blackPixels(), pixels70);
}

TEST_F(SpiralPattern, DotsOfAnySizeCoverTheSquaresOfTheStoredEnds)
{
    settings.width = 100;
    settings.height = 90;
    ASSERT_NO_THROW(drawRandomDots(settings, store, picture, 5));
    for (const char *size : {"3", "40", "2147483647"}) {
        settings.dotSize = std::stod(size);
        ASSERT_EQ(draw(), "");
        // A stored end is the top left pixel of its square, cut to the picture. The sum needs 64
        // bits: an end at x = 7 with size 2147483647 reaches 2147483654, beyond an int.
        Pixels expected;
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 9; ++j)
                for (Point end : {Point{store.PairX1(i, j), store.PairY1(i, j)},
                                  Point{store.PairX2(i, j), store.PairY2(i, j)}})
                    for (std::int64_t x = std::max(end.x, 0);
                         x < std::min<std::int64_t>(std::int64_t{end.x} + std::stoi(size),
                                                    picture.width());
                         ++x)
                        for (std::int64_t y = std::max(end.y, 0);
                             y < std::min<std::int64_t>(std::int64_t{end.y} + std::stoi(size),
                                                        picture.height());
                             ++y)
                            expected.insert({int(x), int(y)});
        EXPECT_EQ(blackPixels(), expected) << size;
    }
}

TEST_F(SpiralPattern, AGridLargerThanTheStoredFieldGrowsTheStore)
{
    // Lays dots for the default 60 x 60 cells. The larger grid below is then drawn without laying
    // dots anew, so the store has to grow inside drawSpiral.
    ASSERT_NO_THROW(drawRandomDots(settings, store, picture, 5));
    settings.width = 2000;
    settings.height = 1500;
    ASSERT_EQ(draw(), "");
    EXPECT_EQ(store.PairX1.columns(), 200);
    EXPECT_EQ(store.PairX1.rows(), 150);
    EXPECT_EQ(store.DotX(150, 100), 0); // never drawn: a new cell is 0
}

TEST_F(SpiralPattern, TheLargestDistanceStillDrawsEveryPairPromptly)
{
    ASSERT_NO_THROW(drawRandomDots(settings, store, picture, 5));
    settings.distance = 2147483647;
    settings.phi = 0;
    settings.type = 1;
    ASSERT_EQ(draw(), "");
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j) {
            // One coordinate of each difference is made a double first, because the difference of
            // two far apart ints could overflow.
            const double length = std::hypot(double(store.PairX1(i, j)) - store.PairX2(i, j),
                                             double(store.PairY1(i, j)) - store.PairY2(i, j));
            ASSERT_GT(length, 1e9) << i << "," << j;
        }
    EXPECT_FALSE(blackPixels().empty()); // lines from every dot out of the picture
}

} // namespace

namespace {

// Whatever whole number a field holds, both actions end, either drawing or with a message.
TEST(ExtremeSettings, EveryActionEndsWithAPictureOrAMessage)
{
    using Member = double;
    const std::function<void(Settings &, std::int32_t)> fields[] = {
        [](Settings &s, std::int32_t v) { s.blockX = v; },
        [](Settings &s, std::int32_t v) { s.blockY = v; },
        [](Settings &s, std::int32_t v) { s.distance = Member(v); },
        [](Settings &s, std::int32_t v) { s.phi = Member(v); },
        [](Settings &s, std::int32_t v) { s.dotSize = Member(v); },
        [](Settings &s, std::int32_t v) { s.width = v; },
        [](Settings &s, std::int32_t v) { s.height = v; }};
    // The lowest value is written as a subtraction because 2147483648 by itself does not fit an
    // int.
    const std::int32_t values[] = {-2147483647 - 1, -1, 0, 1, 3, 2147483647};
    for (const auto &field : fields)
        for (const std::int32_t value : values)
            for (int type : {0, 1}) {
                // One field at a time leaves its default, with a new store and picture: 7 fields,
                // 6 values and 2 types make 84 cases of two actions each.
                Settings settings;
                field(settings, value);
                settings.type = type;
                PatternStore store;
                Raster picture(600, 600);
                // The second action runs even when the first was refused, so drawSpiral also meets
                // a store in which no dots were laid.
                for (int action = 0; action < 2; ++action) {
                    try {
                        if (action == 0)
                            drawRandomDots(settings, store, picture, 11);
                        else
                            drawSpiral(settings, store, picture);
                    } catch (const UserError &error) {
                        EXPECT_FALSE(std::string(error.what()).empty());
                    }
                    ASSERT_GE(picture.width(), 1);
                    ASSERT_LE(picture.width(), Raster::MaxSide);
                }
            }
}

} // namespace
