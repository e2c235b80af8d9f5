#include "pattern/drawing/drawing.h"
#include "pattern/random/frame_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace glass {
namespace {

FrameSchedule schedule(std::optional<std::int32_t> unique, std::int32_t each,
                       PatternOrder order = PatternOrder::Cycle)
{
    FrameSchedule s;
    s.uniquePatterns = unique;
    s.framesPerPattern = each;
    s.order = order;
    return s;
}

TEST(FrameSchedule, CyclesThePatternsEachShownItsFrames)
{
    struct Case {
        std::optional<std::int32_t> unique;
        std::int32_t each;
        std::vector<std::int64_t> patterns; // of frames 0, 1, ...
    };
    const Case cases[] = {
        {std::nullopt, 1, {0, 1, 2, 3, 4, 5, 6}},
        {std::nullopt, 3, {0, 0, 0, 1, 1, 1, 2}},
        {3, 1, {0, 1, 2, 0, 1, 2, 0}},
        {2, 2, {0, 0, 1, 1, 0, 0, 1}},
        {1, 4, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        for (std::size_t k = 0; k < c.patterns.size(); ++k)
            EXPECT_EQ(patternOf(schedule(c.unique, c.each), 9, std::int64_t(k)), c.patterns[k])
                << "U " << c.unique.value_or(0) << " F " << c.each << " frame " << k;
    // The last frame any front end draws.
    const std::int64_t last = std::numeric_limits<std::int64_t>::max() - 1;
    EXPECT_EQ(patternOf(schedule(7, 3), 9, last), last / 3 % 7);
    EXPECT_EQ(patternOf(schedule(std::nullopt, 1), 9, last), last);
}

// Each pass shows every pattern once, its frames in a row, and the place a pattern takes is
// uniform over passes: a chi-square over 8,000 passes, far beyond what chance reaches.
TEST(FrameSchedule, ShuffledPassesAreUniformOrdersOfEveryPattern)
{
    constexpr std::int32_t Unique = 5, Each = 2, Passes = 8000;
    const FrameSchedule shuffled = schedule(Unique, Each, PatternOrder::Shuffle);
    std::vector<std::vector<double>> placed(Unique, std::vector<double>(Unique, 0));
    std::int64_t frame = 0, sameAsSeed8 = 0;
    for (std::int32_t pass = 0; pass < Passes; ++pass) {
        std::vector<std::int64_t> order;
        for (std::int32_t place = 0; place < Unique; ++place, frame += Each) {
            const std::int64_t pattern = patternOf(shuffled, 7, frame);
            for (std::int32_t again = 1; again < Each; ++again)
                ASSERT_EQ(patternOf(shuffled, 7, frame + again), pattern);
            order.push_back(pattern);
            placed[std::size_t(place)][std::size_t(pattern)] += 1;
            sameAsSeed8 += patternOf(shuffled, 8, frame) == pattern ? 1 : 0;
        }
        std::vector<std::int64_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::int64_t> every(Unique);
        std::iota(every.begin(), every.end(), 0);
        ASSERT_EQ(sorted, every) << "pass " << pass;
    }
    // 25 cells, 16 degrees of freedom: 50 lies far beyond the 99.99th percentile (42.1).
    double chiSquare = 0;
    const double expected = double(Passes) / Unique;
    for (const auto &row : placed)
        for (const double n : row)
            chiSquare += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chiSquare, 50.0);
    // Another seed's orders agree with these only as often as chance has them (1 in 5).
    EXPECT_NEAR(double(sameAsSeed8) / (double(Passes) * Unique), 0.2, 0.01);
}

// Frame k of a scheduled sequence is, pixel for pixel, frame p(k) of the sequence without one:
// in both geometries and with lifetime, whose patterns are lifetime frames.
TEST(FrameSchedule, AFrameShowsItsPatternsPixels)
{
    Settings pixel;
    pixel.width = pixel.height = 120;
    Settings subpixel = pixel;
    subpixel.stimulus.geometry = Geometry::Subpixel;
    subpixel.stimulus.dotShape = DotShape::Gaussian;
    subpixel.stimulus.coherence = 60;
    Settings living = subpixel;
    living.stimulus.lifetime = 3;
    living.stimulus.placement = Placement::Uniform;
    for (Settings plain : {pixel, subpixel, living}) {
        Settings scheduled = plain;
        scheduled.stimulus.schedule = schedule(3, 2, PatternOrder::Shuffle);
        Drawing a, b;
        std::vector<std::string> seen;
        for (std::int64_t frame = 0; frame < 12; ++frame) {
            a.draw(scheduled, 31, frame);
            const std::int64_t pattern = patternOf(scheduled.stimulus.schedule, 31, frame);
            ASSERT_EQ(a.pattern(), pattern);
            b.draw(plain, 31, pattern);
            ASSERT_EQ(a.sha256(), b.sha256()) << "frame " << frame;
            seen.push_back(a.sha256());
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 3);
    }
}

} // namespace
} // namespace glass
