/*
 * Checks the stimulus settings: coherence, flow, aperture, polarity, placement and dot shape. Most
 * tests lay dots with drawRandomDots, then let drawSpiral work out and mark the pairs, and read
 * the result from the store's grids and the picture. The order matters, since drawSpiral starts
 * from the dots in the store. Where work is shared among cores or pairs are not stored, the
 * picture is compared byte by byte with a plainer drawing of the same dots. The last tests check
 * that settings out of bounds end in a UserError.
 */
#include "base/user_error.h"
#include "pattern/drawing/coherence.h"
#include "pattern/drawing/random_dot_field.h"
#include "pattern/drawing/spiral_pattern.h"
#include "pattern/geometry/pair_turn.h"
#include "pattern/settings/settings.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>

using namespace glass;

namespace {

// One finished pattern: the store with its dots, pairs and styles, and the picture drawn from it.
struct Drawing {
    PatternStore store;
    Raster picture{600, 600};
    // The default grid, 600 / 10 cells each way. These are not taken from the settings: a test
    // with another grid must set them before it calls forEachCell, or the loop visits the wrong
    // cells.
    int columns = 60;
    int rows = 60;

    // Goes down each column in turn. drawnOneByOne relies on this order, as a later pair covers an
    // earlier one. A return or a failed ASSERT inside visit ends that cell's call, not the loop.
    template <class Visit> void forEachCell(Visit visit) const
    {
        for (int i = 0; i < columns; ++i)
            for (int j = 0; j < rows; ++j)
                visit(i, j);
    }
    // Takes a plain function pointer, so a lambda passed here cannot capture anything.
    int count(bool (*test)(const PairStyle &)) const
    {
        int n = 0;
        forEachCell([&](int i, int j) { n += test(store.PairStyles(i, j)) ? 1 : 0; });
        return n;
    }
    int shown() const
    {
        return count([](const PairStyle &s) { return s.shown; });
    }
    // The on-screen angle, counter-clockwise in degrees, from the dot end to the partner end.
    double angle(int i, int j) const
    {
        // Rows grow downwards, so the y difference is negated: a partner 10 to the right of the
        // dot end and 10 rows above it gives atan2(10, 10), which is 45 degrees.
        return std::atan2(-double(store.PairY1(i, j) - store.PairY2(i, j)),
                          double(store.PairX1(i, j) - store.PairX2(i, j))) *
               180 / std::numbers::pi;
    }
};

// The same settings and seed give the same dots. Tests that compare two drawings cell by cell rest
// on this, and leave the seed at its default in both.
Drawing draw(const Settings &settings, std::uint64_t seed = 7)
{
    Drawing drawing;
    drawRandomDots(settings, drawing.store, drawing.picture, seed);
    drawSpiral(settings, drawing.store, drawing.picture);
    return drawing;
}

// Angles a and b agree within `tolerance` degrees, round the circle.
::testing::AssertionResult sameAngle(double a, double b, double tolerance)
{
    // remainder brings the difference into -180 to 180, so 359 and 1 are 2 degrees apart, not 358.
    const double difference = std::remainder(a - b, 360.0);
    if (std::fabs(difference) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not " << b;
}

std::uint64_t checksum(const Raster &picture)
{
    // The product wraps round modulo 2 to the 64, as unsigned arithmetic does. The width and
    // height do not enter the hash, only the levels in their order.
    std::uint64_t hash = 14695981039346656037u; // FNV-1a over the rows, top first
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            hash = (hash ^ picture.row(y)[x]) * 1099511628211u;
    return hash;
}

TEST(Stimulus, DefaultsDrawTheSamePixelsAsBefore)
{
    Settings settings;
    // Checksums of the pictures the tool drew before these settings existed.
    EXPECT_EQ(checksum(draw(settings, 42).picture), 0x340de229faf0d9b2u);
    // Lines at another angle, so that both ways of marking a pair are held to a fixed picture. A
    // change in how random numbers are drawn or used for the dots would alter both checksums.
    settings.type = 1;
    settings.phi = 45;
    EXPECT_EQ(checksum(draw(settings, 42).picture), 0xeb90dfc6d3a4180cu);
}

TEST(Stimulus, ALargeGridSharedAmongTheCoresGivesEveryCellItsOwnPair)
{
    Settings settings;
    // 1024 / 2 gives 512 columns and rows, 262144 cells in all.
    settings.width = 1024;
    settings.height = 1024;
    settings.blockX = 2;
    settings.blockY = 2;
    settings.phi = 33;
    Drawing drawing;
    drawRandomDots(settings, drawing.store, drawing.picture, 3);
    drawSpiral(settings, drawing.store, drawing.picture);
    const PairTurn turn(33);
    for (int i = 0; i < 512; ++i)
        for (int j = 0; j < 512; ++j) {
            const Point dot{drawing.store.DotX(i, j), drawing.store.DotY(i, j)};
            // The expected ends are worked out here one cell at a time: the partner 10 pixels, the
            // default distance, from the dot as seen from the centre (512, 512), then both ends
            // turned by phi. A cell given another cell's dot or pair would differ.
            const PairTurn::Ends ends = turn.apply(dot, findPartner(dot, {512, 512}, 10));
            ASSERT_EQ(drawing.store.PairX1(i, j), ends.partnerEnd.x) << i << "," << j;
            ASSERT_EQ(drawing.store.PairY1(i, j), ends.partnerEnd.y) << i << "," << j;
            ASSERT_EQ(drawing.store.PairX2(i, j), ends.dotEnd.x) << i << "," << j;
            ASSERT_EQ(drawing.store.PairY2(i, j), ends.dotEnd.y) << i << "," << j;
        }
}

TEST(Coherence, PicksExactlyTheSignalCountAndKeepsTheirPairs)
{
    Settings settings;
    // The reference for the signal pairs. It has the same seed as the mixed drawings, so choosing
    // noise cells must not disturb the random numbers that place the dots.
    const Drawing full = draw(settings);
    for (int coherence : {0, 1, 50, 99, 100}) {
        settings.stimulus.coherence = coherence;
        const Drawing mixed = draw(settings);
        int signal = 0;
        mixed.forEachCell([&](int i, int j) {
            if (mixed.store.PairStyles(i, j).noise)
                return;
            ++signal;
            ASSERT_EQ(mixed.store.PairX1(i, j), full.store.PairX1(i, j));
            ASSERT_EQ(mixed.store.PairY1(i, j), full.store.PairY1(i, j));
            ASSERT_EQ(mixed.store.PairX2(i, j), full.store.PairX2(i, j));
            ASSERT_EQ(mixed.store.PairY2(i, j), full.store.PairY2(i, j));
        });
        // Of 3600 cells, coherence 1 makes exactly 36 signal pairs and 99 makes 3564. The count is
        // fixed, not a chance taken for each cell.
        EXPECT_EQ(signal, signalCount(3600, coherence)) << coherence;
    }
    EXPECT_EQ(signalCount(3, 50), 2); // 1.5 rounds to the even 2
    EXPECT_EQ(signalCount(5, 50), 2); // 2.5 to 2
    EXPECT_EQ(signalCount(7, 50), 4); // 3.5 to 4
}

TEST(Coherence, NoisePairsKeepTheDistanceInDirectionsAllRoundAndStayWhenPhiChanges)
{
    Settings settings;
    // A long distance makes rounding to whole pixels small beside it, so that the directions
    // counted below are hardly shifted.
    settings.distance = 40;
    settings.stimulus.coherence = 0;
    const Drawing noise = draw(settings);
    int octants[8] = {};
    noise.forEachCell([&](int i, int j) {
        const double dx = noise.store.PairX1(i, j) - noise.store.DotX(i, j);
        const double dy = noise.store.PairY1(i, j) - noise.store.DotY(i, j);
        // Rounding moves the partner end by up to half a pixel in x and in y, so the length may be
        // off by the square root of 0.5, about 0.71.
        EXPECT_NEAR(std::hypot(dx, dy), 40.0, std::sqrt(0.5));
        EXPECT_EQ(noise.store.PairX2(i, j), noise.store.DotX(i, j)); // not turned
        // The angle from -pi to pi is moved to 0 to 2 pi and cut into eighths. An offset of (38,
        // -12) points about 17.5 degrees up from the right, and (17.5 + 180) / 45 is 4.39, so it
        // counts in octant 4. The remainder folds an angle of exactly pi, which gives 8, back to
        // 0.
        ++octants[int(std::floor((std::atan2(-dy, dx) + std::numbers::pi) /
                                 (std::numbers::pi / 4))) %
                  8];
    });
    // 450 are expected in each octant. With evenly spread directions the standard deviation is
    // about 20, so 90 is a margin of some four and a half of them.
    for (int count : octants)
        EXPECT_NEAR(count, 3600 / 8, 90);

    // Both a new angle and a new flow apply to signal pairs alone. With the same seed each noise
    // partner must come out at the pixel it had before.
    settings.phi = 10;
    settings.stimulus.flow = Flow::Translational;
    const Drawing turned = draw(settings);
    noise.forEachCell([&](int i, int j) {
        ASSERT_EQ(turned.store.PairX1(i, j), noise.store.PairX1(i, j));
        ASSERT_EQ(turned.store.PairY1(i, j), noise.store.PairY1(i, j));
    });
}

TEST(Coherence, NoiseDotsPutThePartnerEndOnAnyPixelOfTheCanvas)
{
    Settings settings;
    settings.width = 300;
    settings.height = 200;
    settings.stimulus.coherence = 0;
    settings.stimulus.noise = Noise::Dots;
    Drawing drawing = draw(settings);
    // The canvas of 300 x 200 has 30 x 20 cells of 10 pixels, fewer than the 60 x 60 that Drawing
    // assumes.
    drawing.columns = 30;
    drawing.rows = 20;
    std::set<int> columnsHit;
    drawing.forEachCell([&](int i, int j) {
        const int x = drawing.store.PairX1(i, j), y = drawing.store.PairY1(i, j);
        ASSERT_TRUE(x >= 0 && x < 300 && y >= 0 && y < 200) << x << "," << y;
        // Cuts the width into ten strips of 30 pixels: x = 299 falls in strip 9. The 600 partners
        // together must reach all ten.
        columnsHit.insert(x / 30);
    });
    EXPECT_EQ(columnsHit.size(), 10u);
}

TEST(Flow, TranslationalPairsLieAtPhiAndHyperbolicAtPhiLessTheirPolarAngle)
{
    Settings settings;
    // The ends lie on whole pixels. At 60 pixels apart, a shift of one pixel across the pair turns
    // it by about 1 degree; at the default 10 it would be nearly 6.
    settings.distance = 60;
    for (int phi : {0, 30, 90, 135}) {
        settings.phi = phi;
        settings.stimulus.flow = Flow::Translational;
        const Drawing translational = draw(settings);
        translational.forEachCell(
            [&](int i, int j) { ASSERT_TRUE(sameAngle(translational.angle(i, j), phi, 1.0)); });
        settings.stimulus.flow = Flow::Hyperbolic;
        const Drawing hyperbolic = draw(settings);
        hyperbolic.forEachCell([&](int i, int j) {
            const double ex = hyperbolic.store.DotX(i, j) - 300;
            const double ey = hyperbolic.store.DotY(i, j) - 300;
            if (std::hypot(ex, ey) < 1)
                return; // a dot on the centre is its own partner
            // The dot's polar angle about the centre (300, 300), counter-clockwise on screen. A
            // dot straight above the centre has theta 90, so with phi 30 its pair must lie at -60
            // degrees.
            const double theta = std::atan2(-ey, ex) * 180 / std::numbers::pi;
            ASSERT_TRUE(sameAngle(hyperbolic.angle(i, j), phi - theta, 2.5));
        });
    }
}

TEST(Aperture, ShowsExactlyTheDotsOfTheAnnulusAndDrawsNothingBeyondIt)
{
    Settings settings;
    settings.dotSize = 3;
    settings.stimulus.aperture = 200;
    settings.stimulus.inner = 80;
    const Drawing drawing = draw(settings);
    drawing.forEachCell([&](int i, int j) {
        // Only the dot's own distance from the centre decides, and both edges count as inside: a
        // dot at (500, 300) is exactly 200 away and is shown.
        const std::int64_t dx = drawing.store.DotX(i, j) - 300, dy = drawing.store.DotY(i, j) - 300;
        ASSERT_EQ(drawing.store.PairStyles(i, j).shown,
                  80 * 80 <= dx * dx + dy * dy && dx * dx + dy * dy <= 200 * 200);
    });
    // The annulus covers pi * (200 * 200 - 80 * 80), about 105560 pixels, and there is one dot to
    // every 100 pixels on average, so about 1056 are expected.
    EXPECT_GT(drawing.shown(), 1000);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            if (drawing.picture.pixel(x, y) != Colour::White) {
                const double r = std::hypot(x - 300, y - 300);
                // A partner may lie outside the annulus though its dot is inside. The slack is the
                // default distance 10, the dot size 3 and one pixel for rounding, so marks may lie
                // from 66 to 214 pixels from the centre.
                ASSERT_TRUE(r <= 200 + 10 + 3 + 1 && r >= 80 - 10 - 3 - 1) << x << "," << y;
            }
}

TEST(Polarity, EachKindGivesItsLevelsAndOnlyThoseAppear)
{
    Settings settings;
    settings.stimulus.background = 128;
    settings.stimulus.dark = 20;
    settings.stimulus.light = 230;
    // Half the cells are noise, so the counts of light and dark below must come out exact over
    // signal and noise pairs together.
    settings.stimulus.coherence = 50;
    for (Polarity polarity :
         {Polarity::Dark, Polarity::Light, Polarity::Mixed, Polarity::Opposite}) {
        settings.stimulus.polarity = polarity;
        const Drawing drawing = draw(settings);
        int lightPartners = 0, lightDots = 0;
        drawing.forEachCell([&](int i, int j) {
            const PairStyle style = drawing.store.PairStyles(i, j);
            // level1 belongs to the partner end and level2 to the dot end. They differ in each
            // pair under Opposite and in none under the other kinds.
            lightPartners += style.level1 == 230;
            lightDots += style.level2 == 230;
            ASSERT_TRUE(style.level1 == 20 || style.level1 == 230);
            ASSERT_EQ(polarity == Polarity::Opposite, style.level1 != style.level2);
        });
        // Indexed by the enumerator's number, so this needs Dark, Light, Mixed and Opposite to
        // count from 0 in that order. Mixed and Opposite split the 3600 cells into exact halves.
        const int expected[] = {0, 3600, 1800, 1800};
        EXPECT_EQ(lightPartners, expected[int(polarity)]);
        EXPECT_EQ(lightDots, polarity == Polarity::Opposite ? 1800 : expected[int(polarity)]);
        std::set<int> levels;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x)
                levels.insert(drawing.picture.row(y)[x]);
        // A set because std::includes needs both ranges sorted. A level may be missing from the
        // picture, as light is under Dark, but no level outside these three may appear.
        const std::set<int> allowed = {128, 20, 230};
        EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), levels.begin(), levels.end()));
        EXPECT_TRUE(levels.count(128));
    }
}

TEST(Polarity, ALaterPairCoversAnEarlierOneWhereTheirLevelsDiffer)
{
    // Two cells whose dots coincide: the second cell's dot end is drawn last.
    Settings settings;
    // Two cells of 10 x 10 side by side. With distance 0 and phi 0 both ends of a pair fall on its
    // dot, so four marks land on the same square.
    settings.width = 20;
    settings.height = 10;
    settings.blockX = 10;
    settings.blockY = 10;
    settings.phi = 0;
    settings.distance = 0;
    settings.dotSize = 3;
    settings.stimulus.polarity = Polarity::Mixed;
    settings.stimulus.background = 100;
    // Several seeds, so that the result does not hang on which of the two cells happens to be the
    // light one.
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        Drawing drawing = draw(settings, seed);
        for (int i : {0, 1}) {
            drawing.store.DotX(i, 0) = 5;
            drawing.store.DotY(i, 0) = 4;
        }
        // Only drawSpiral runs again, since drawRandomDots would replace the dots just set by
        // hand. A dot of size 3 at (5, 4) covers columns 5 to 7 and rows 4 to 6, so the pixel read
        // below is its middle.
        drawSpiral(settings, drawing.store, drawing.picture);
        EXPECT_EQ(drawing.picture.row(5)[6], drawing.store.PairStyles(1, 0).level2);
    }
}

// What drawing the shown pairs one by one in cell order, each end in its own level, leaves.
Raster drawnOneByOne(const Drawing &drawing, const Settings &settings)
{
    const int width = drawing.picture.width(), height = drawing.picture.height();
    Raster expected(width, height);
    // Pen and brush are both set to the background before clearing, so the whole picture starts in
    // that level.
    expected.setPenColour(grey(settings.stimulus.background));
    expected.setBrushColour(grey(settings.stimulus.background));
    expected.clear(width, height);
    const DotStamp stamp(std::int32_t(settings.dotSize), settings.stimulus.dotShape);
    drawing.forEachCell([&](int i, int j) {
        const PairStyle style = drawing.store.PairStyles(i, j);
        if (!style.shown)
            return;
        const Point partnerEnd{drawing.store.PairX1(i, j), drawing.store.PairY1(i, j)};
        const Point dotEnd{drawing.store.PairX2(i, j), drawing.store.PairY2(i, j)};
        if (settings.type == 1) {
            // A line has a single level, that of the partner end. It runs from the dot end towards
            // the partner end; the direction matters, because lineTo leaves its last pixel unset.
            expected.setPenColour(grey(style.level1));
            expected.moveTo(dotEnd);
            expected.lineTo(partnerEnd);
            return;
        }
        // The partner end goes down first, so the dot end covers it where the two overlap.
        // Swapping the two stamps would change pictures whose ends have different levels.
        expected.setBrushColour(grey(style.level1));
        expected.stamp(partnerEnd.x, partnerEnd.y, stamp);
        expected.setBrushColour(grey(style.level2));
        expected.stamp(dotEnd.x, dotEnd.y, stamp);
    });
    return expected;
}

// Compares one byte a pixel over the width of picture, so expected must be at least as large. A
// failed ASSERT ends this function at the first row that differs, not the test that called it.
void expectSamePixels(const Raster &picture, const Raster &expected)
{
    for (int y = 0; y < picture.height(); ++y)
        ASSERT_EQ(std::memcmp(picture.row(y), expected.row(y), std::size_t(picture.width())), 0)
            << "row " << y;
}

TEST(Polarity, ManyOverlappingDotsInSeveralLevelsLeaveWhatDrawingThemInOrderLeaves)
{
    Settings settings;
    settings.width = 700;
    settings.height = 437;
    settings.blockX = 2;
    settings.blockY = 2;
    // Dots 9 wide on cells of 2 pixels overlap many neighbours in both directions, so a pixel is
    // often covered by several pairs and the last one must win.
    settings.dotSize = 9;
    settings.stimulus.polarity = Polarity::Opposite;
    settings.stimulus.dotShape = DotShape::Round;
    settings.stimulus.coherence = 70;
    settings.stimulus.background = 99;
    settings.stimulus.aperture = 300;
    settings.stimulus.inner = 20;
    Drawing drawing = draw(settings, 11);
    // 700 / 2 is 350 columns. 437 / 2 leaves a row of pixels over, which makes no further row of
    // cells, so there are 218.
    drawing.columns = 350;
    drawing.rows = 218;
    expectSamePixels(drawing.picture, drawnOneByOne(drawing, settings));
}

TEST(Polarity, PairsInOneLevelSharedAmongTheCoresLeaveWhatDrawingThemOneByOneLeaves)
{
    // Enough cells for two bands; uniform dots and noise dots cross the bands' edges at will.
    struct Case {
        int type;
        Placement placement;
        Noise noise;
        int coherence;
        const char *dotSize;
    };
    const Case cases[] = {
        {0, Placement::JitteredGrid, Noise::Pairs, 100, "2"},
        {1, Placement::JitteredGrid, Noise::Pairs, 100, "2"},
        {0, Placement::Uniform, Noise::Pairs, 100, "2"},
        {1, Placement::Uniform, Noise::Pairs, 100, "2"},
        {0, Placement::JitteredGrid, Noise::Dots, 50, "2"},
        {1, Placement::JitteredGrid, Noise::Dots, 50, "2"},
    };
    for (const Case &c : cases) {
        Settings settings;
        settings.width = 1000;
        // An odd height: 300 rows of cells take 600 pixels and the last row of pixels belongs to
        // none, though marks may still reach it.
        settings.height = 601;
        settings.blockX = 2;
        settings.blockY = 2;
        settings.dotSize = std::stod(c.dotSize);
        settings.distance = 25;
        settings.type = c.type;
        settings.stimulus.placement = c.placement;
        settings.stimulus.noise = c.noise;
        settings.stimulus.coherence = c.coherence;
        settings.stimulus.background = 128;
        Drawing drawing;
        // The picture begins at the size of the canvas, so its rows can be compared directly with
        // those of the reference.
        drawing.picture = Raster(1000, 601);
        drawRandomDots(settings, drawing.store, drawing.picture, 21);
        drawSpiral(settings, drawing.store, drawing.picture);
        drawing.columns = 500;
        drawing.rows = 300;
        // c is a reference into the array, so the difference of the addresses is the case's index.
        // With a copy of the element it would mean nothing.
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        expectSamePixels(drawing.picture, drawnOneByOne(drawing, settings));
    }
}

TEST(Stimulus, PairsDrawnAsTheyAreWorkedOutLeaveThePictureOfStoredPairs)
{
    // Enough cells for two bands. Pairs stay stored where something needs them: noise pairs,
    // several levels, and uniform dots, which cross the bands' edges at will.
    struct Case {
        int type;
        const char *dotSize;
        const char *distance;
        const char *phi;
        Flow flow;
        DotShape shape;
        int aperture;
        Placement placement;
        int coherence;
        Polarity polarity;
        // Whether drawSpiral is expected to store the pairs when it is free not to.
        bool stored;
    };
    // The first six have one level, full coherence and dots on the jittered grid, and are drawn
    // without stored pairs. Each of the last three breaks one of these conditions, which is enough
    // to have the pairs stored.
    const Case cases[] = {
        {0, "2", "10", "45", Flow::Spiral, DotShape::Square, 0, Placement::JitteredGrid, 100,
         Polarity::Dark, false},
        {1, "2", "10", "70", Flow::Spiral, DotShape::Square, 0, Placement::JitteredGrid, 100,
         Polarity::Dark, false},
        {0, "1", "300", "90", Flow::Spiral, DotShape::Square, 0, Placement::JitteredGrid, 100,
         Polarity::Light, false},
        {1, "1", "300", "10", Flow::Hyperbolic, DotShape::Square, 0, Placement::JitteredGrid, 100,
         Polarity::Dark, false},
        {0, "5", "7", "30", Flow::Translational, DotShape::Round, 200, Placement::JitteredGrid, 100,
         Polarity::Dark, false},
        {0, "9", "10", "0", Flow::Spiral, DotShape::Square, 0, Placement::JitteredGrid, 100,
         Polarity::Dark, false}, // heavy overlap: one sweep
        {0, "2", "10", "45", Flow::Spiral, DotShape::Square, 0, Placement::Uniform, 100,
         Polarity::Dark, true},
        {0, "2", "10", "45", Flow::Spiral, DotShape::Square, 0, Placement::JitteredGrid, 60,
         Polarity::Dark, true},
        {1, "2", "10", "45", Flow::Spiral, DotShape::Square, 0, Placement::JitteredGrid, 100,
         Polarity::Mixed, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        Settings settings;
        settings.width = 1000;
        settings.height = 601;
        settings.blockX = 2;
        settings.blockY = 2;
        settings.type = c.type;
        settings.dotSize = std::stod(c.dotSize);
        settings.distance = std::stod(c.distance);
        settings.phi = std::stod(c.phi);
        Stimulus &stimulus = settings.stimulus;
        stimulus.flow = c.flow;
        stimulus.dotShape = c.shape;
        stimulus.aperture = c.aperture;
        stimulus.placement = c.placement;
        stimulus.coherence = c.coherence;
        stimulus.polarity = c.polarity;
        stimulus.background = 128;
        stimulus.dark = 10;
        stimulus.light = 240;
        // The first picture comes from stored pairs and is the reference. The second is drawn with
        // storage left to drawSpiral.
        Raster pictures[2] = {Raster(1000, 601), Raster(1000, 601)};
        PatternStore store;
        // The dots are laid once, and both drawings start from them, so a difference between the
        // pictures can come only from how the pairs are handled.
        drawRandomDots(settings, store, pictures[0], 5);
        drawSpiral(settings, store, pictures[0], PairStorage::Kept);
        EXPECT_TRUE(store.LastDrawing.pairsStored);
        drawSpiral(settings, store, pictures[1], PairStorage::Optional);
        // LastDrawing tells of the latest drawing, so it is read after each call, before the next
        // one changes it.
        EXPECT_EQ(store.LastDrawing.pairsStored, c.stored);
        expectSamePixels(pictures[1], pictures[0]);
    }
}

TEST(Placement, UniformLaysAsManyDotsAnywhereOnTheCanvas)
{
    Settings settings;
    settings.width = 200;
    settings.height = 100;
    settings.stimulus.placement = Placement::Uniform;
    // Two stores filled with the same seed, to show that uniform dots too are repeatable.
    PatternStore store, again;
    Raster picture(600, 600);
    drawRandomDots(settings, store, picture, 5);
    drawRandomDots(settings, again, picture, 5);
    int outsideOwnBlock = 0;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j) {
            const int x = store.DotX(i, j), y = store.DotY(i, j);
            ASSERT_TRUE(x >= 0 && x < 200 && y >= 0 && y < 100);
            ASSERT_EQ(x, again.DotX(i, j));
            // Counts the dots that lie in another block than their cell's. A uniform dot falls in
            // its own block once in 200, so about 199 of the 200 should count; 150 leaves a wide
            // margin.
            outsideOwnBlock += x / 10 != i || y / 10 != j;
        }
    EXPECT_GT(outsideOwnBlock, 150);
}

TEST(DotShape, RoundDotsSetThePixelsOfTheInscribedCircle)
{
    for (int size = 1; size <= 6; ++size) {
        Raster picture(20, 20);
        picture.setBrushColour(Colour::Black);
        picture.stamp(5, 7, DotStamp(size, DotShape::Round));
        for (int py = 0; py < 20; ++py)
            for (int px = 0; px < 20; ++px) {
                // Twice the offset of the pixel's centre from the circle's centre, which keeps
                // halves out of the sum. At size 3 the corner pixel gives u = v = -2, and 8 <= 9
                // sets it; at size 4 it gives -3, and 18 > 16 leaves it out.
                const int u = 2 * px + 1 - 2 * 5 - size, v = 2 * py + 1 - 2 * 7 - size;
                const bool inSquare = px >= 5 && px < 5 + size && py >= 7 && py < 7 + size;
                ASSERT_EQ(picture.pixel(px, py) == Colour::Black,
                          inSquare && u * u + v * v <= size * size)
                    << "size " << size << " at " << px << "," << py;
            }
    }
    // A dot far larger than the picture is worked out only where it shows.
    Raster picture(10, 10);
    picture.setBrushColour(Colour::Black);
    picture.stamp(0, 0, DotStamp(2147483647, DotShape::Round));
    EXPECT_EQ(picture.pixel(0, 0), Colour::White); // the corner of its square, outside the circle
    // The square starts so far up and left that the circle's centre comes to (0.5, 0.5). Pixel (9,
    // 9) is then well inside.
    picture.stamp(-1073741823, -1073741823, DotStamp(2147483647, DotShape::Round));
    EXPECT_EQ(picture.pixel(9, 9), Colour::Black); // near its centre
}

TEST(Stimulus, SettingsOutOfRangeStopBeforeAnythingIsDrawn)
{
    // Each case makes one faulty change to default settings and gives the full message expected.
    // The upper limit of inner is one less than the aperture, hence 49 for an aperture of 50.
    const std::pair<void (*)(Stimulus &), const char *> cases[] = {
        {[](Stimulus &s) { s.coherence = 101; }, "--coherence must be from 0 to 100, not 101"},
        {[](Stimulus &s) { s.coherence = -1; }, "--coherence must be from 0 to 100, not -1"},
        {[](Stimulus &s) { s.aperture = -5; }, "--aperture must be from 0 to 2147483647, not -5"},
        {[](Stimulus &s) { s.inner = 3; },
         "--inner needs --aperture: with --aperture 0 there is no aperture"},
        {[](Stimulus &s) { s.aperture = 50, s.inner = 50; },
         "--inner must be from 0 to 49, not 50"},
        {[](Stimulus &s) { s.background = 256; }, "--background must be from 0 to 255, not 256"},
        {[](Stimulus &s) { s.dark = -1; }, "--dark must be from 0 to 255, not -1"},
        {[](Stimulus &s) { s.light = 300; }, "--light must be from 0 to 255, not 300"},
    };
    for (const auto &[change, message] : cases) {
        Settings settings;
        change(settings.stimulus);
        PatternStore store;
        Raster picture(600, 600);
        // A single black pixel serves as a mark. An action that cleared or drew the picture before
        // it checked the settings would wipe it out.
        picture.setBrushColour(Colour::Black);
        picture.dot(0, 0, 1);
        // Each action must refuse the settings by itself, so drawSpiral is tried although
        // drawRandomDots has already thrown.
        for (int action = 0; action < 2; ++action) {
            try {
                if (action == 0)
                    drawRandomDots(settings, store, picture, 1);
                else
                    drawSpiral(settings, store, picture);
                ADD_FAILURE() << message;
            } catch (const UserError &error) {
                // The error is put into words with the option names, so the message speaks of
                // --coherence and the like.
                EXPECT_EQ(error.in(OptionNames), message);
            }
            EXPECT_EQ(picture.pixel(0, 0), Colour::Black) << message;
        }
    }
    // A line is drawn in one level, so it cannot show two ends of opposite levels, and the
    // combination is refused.
    Settings lines;
    lines.type = 1;
    lines.stimulus.polarity = Polarity::Opposite;
    PatternStore store;
    Raster picture(600, 600);
    EXPECT_THROW(drawSpiral(lines, store, picture), UserError);
}

TEST(DotShape, RoundDotsThatWouldCostBeyondBoundsAreRefused)
{
    Settings settings;
    settings.dotSize = 2147483647;
    settings.stimulus.dotShape = DotShape::Round;
    PatternStore store;
    Raster picture(600, 600);
    // On the default grid each dot is clipped to the picture: 3600 x 360000 pixels at most.
    EXPECT_NO_THROW(drawRandomDots(settings, store, picture, 1));
    // 2000 / 2 gives 1000 x 1000 dots, each of which may cover the 4000000 pixels of the canvas.
    // That is far over the bound of 4294967296, whereas the 1296000000 of the default grid stay
    // below it.
    settings.width = 2000;
    settings.height = 2000;
    settings.blockX = 2;
    settings.blockY = 2;
    try {
        drawRandomDots(settings, store, picture, 1);
        ADD_FAILURE();
    } catch (const UserError &error) {
        EXPECT_EQ(error.in(OptionNames),
                  "--dot-size 2147483647 is too large for this grid: its 1000000 round dots would "
                  "set more than 4294967296 pixels; use a smaller dot size");
    }
}

} // namespace
