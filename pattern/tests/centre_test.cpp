/*
 * Tests how the centre setting steers a drawing, by comparing drawings that differ in that setting
 * alone. One test compares whole pictures, the other reads the stored dots and pair ends cell by
 * cell. Both go through draw, whose constant seed makes two results comparable.
 */
#include "pattern/drawing/random_dot_field.h"
#include "pattern/drawing/spiral_pattern.h"
#include "pattern/settings/settings.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace glass;

namespace {

struct Drawn {
    PatternStore store;
    Raster picture{600, 600};
};

// The field has to be drawn first, because drawSpiral builds its pairs from the dots left in the
// store.
Drawn draw(const Settings &settings)
{
    Drawn drawn;
    drawRandomDots(settings, drawn.store, drawn.picture, 11);
    drawSpiral(settings, drawn.store, drawn.picture);
    return drawn;
}

// Both pictures must have the same size, as only the first one's is consulted.
bool samePixels(const Raster &a, const Raster &b)
{
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), std::size_t(a.width())) != 0)
            return false;
    return true;
}

TEST(Centre, TheCanvasCentreGivenIsTheDefault)
{
    Settings settings;
    settings.width = 301; // the centre is the canvas's width div 2
    settings.stimulus.aperture = 120;
    const Drawn unset = draw(settings);
    // 301 div 2 is 150 and 600 div 2 is 300.
    settings.stimulus.centreX = 150;
    settings.stimulus.centreY = 300;
    EXPECT_TRUE(samePixels(draw(settings).picture, unset.picture));
    // A single pixel's shift must show, or the equality above could pass with the setting ignored.
    settings.stimulus.centreX = 151;
    EXPECT_FALSE(samePixels(draw(settings).picture, unset.picture));
}

TEST(Centre, MovesTheFlowAndTheApertureButNotTheField)
{
    Settings settings;
    settings.phi = 0; // radial: each pair lies on the ray from the centre
    settings.stimulus.aperture = 150;
    settings.stimulus.centreX = 180;
    settings.stimulus.centreY = 420;
    const Drawn moved = draw(settings);
    settings.stimulus.centreX.reset();
    settings.stimulus.centreY.reset();
    const Drawn middle = draw(settings);
    int shown = 0;
    // Blocks of 10 on a 600 pixel canvas give 60 cells a side.
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j) {
            const PatternStore &store = moved.store;
            ASSERT_EQ(store.DotX(i, j), middle.store.DotX(i, j));
            ASSERT_EQ(store.DotY(i, j), middle.store.DotY(i, j));
            const std::int64_t dx = store.DotX(i, j) - 180, dy = store.DotY(i, j) - 420;
            ASSERT_EQ(store.PairStyles(i, j).shown, dx * dx + dy * dy <= 150 * 150);
            // A dot on the centre has no ray, and its zero length would be the divisor below.
            if (!store.PairStyles(i, j).shown || (dx == 0 && dy == 0))
                continue;
            ++shown;
            // The partner end lies further out on the ray, within a pixel's rounding of it.
            const std::int64_t px = store.PairX1(i, j) - 180, py = store.PairY1(i, j) - 420;
            // The cross product over the dot's distance is how far the partner end lies off the
            // ray: dot (30, 40) and partner (36, 49) give 30 / 50 = 0.6.
            const double across = double(dx * py - dy * px) / std::hypot(double(dx), double(dy));
            EXPECT_LE(std::abs(across), 1.0) << i << "," << j;
            EXPECT_GT(px * px + py * py, dx * dx + dy * dy);
        }
    // Keeps the test from passing with few pairs checked; the aperture covers about 707 blocks.
    EXPECT_GT(shown, 500);
}

} // namespace
