// Dipoles about real midpoints: exact lengths and angles, no hole at the centre, nothing
// outside the aperture, a mean grey that does not give the signal away, dots cut one by one at
// the edges, dots kept apart, and levels in luminance.

#include "base/user_error.h"
#include "pattern/drawing/subpixel_pattern.h"
#include "pattern/settings/settings.h"
#include "pattern/store/pattern_store.h"
#include "picture/grey_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace glass;

namespace {

constexpr double Pi = std::numbers::pi;
// How far midpoints keep from the region's edges at distance 10 with 2-pixel squares: half the
// distance and the square's reach.
const double SquareMargin = 5 + std::sqrt(2.0);

Settings subpixel(double phi = 70, double distance = 10)
{
    Settings settings;
    settings.phi = phi;
    settings.distance = distance;
    settings.stimulus.geometry = Geometry::Subpixel;
    return settings;
}

// The dipoles laid, without the twins that follow them across the signal region's edge: a twin
// shares the midpoint of a dipole before it.
std::vector<Dipole> laid(const DipoleList &dipoles)
{
    std::vector<Dipole> found;
    std::set<std::pair<double, double>> seen;
    for (const Dipole &d : dipoles)
        if (seen.insert({d.middle.x, d.middle.y}).second)
            found.push_back(d);
    return found;
}

struct Drawn {
    PatternStore store;
    GreyField field;
};

Drawn draw(const Settings &settings, std::uint64_t seed = 5)
{
    Drawn drawn;
    drawSubpixelPattern(settings, drawn.store, drawn.field, seed);
    return drawn;
}

// The angle from a to b in degrees, in (-180, 180].
double degreesBetween(double a, double b)
{
    double difference = std::remainder(b - a, 2 * Pi);
    return difference * 180 / Pi;
}

TEST(SubpixelPattern, SignalDipolesHaveTheExactLengthAndAngleForAnyPhi)
{
    for (const Flow flow : {Flow::Spiral, Flow::Translational, Flow::Hyperbolic})
        for (const double phi : {0.0, 1.0, 12.5, 45.0, 90.0, 137.25, -30.0})
            for (const double distance : {10.0, 7.3}) {
                Settings settings = subpixel(phi, distance);
                settings.stimulus.flow = flow;
                settings.stimulus.centreX = 250.5; // off the canvas's middle
                const Drawn drawn = draw(settings);
                ASSERT_GT(drawn.store.Dipoles.size(), 3000u);
                for (const Dipole &d : drawn.store.Dipoles) {
                    const double dx = d.end1.x - d.end2.x, dy = d.end1.y - d.end2.y;
                    ASSERT_NEAR(std::hypot(dx, dy), distance, 1e-9);
                    ASSERT_NEAR((d.end1.x + d.end2.x) / 2, d.middle.x, 1e-9);
                    ASSERT_NEAR((d.end1.y + d.end2.y) / 2, d.middle.y, 1e-9);
                    // The flow's angle on the screen (y down), turned counter-clockwise by phi.
                    const double rx = d.middle.x - 250.5, ry = d.middle.y - 300;
                    const double flowAngle = flow == Flow::Translational ? 0
                                             : flow == Flow::Spiral      ? std::atan2(ry, rx)
                                                                         : std::atan2(-ry, rx);
                    const double expected = flowAngle - phi * Pi / 180;
                    ASSERT_NEAR(degreesBetween(expected, std::atan2(dy, dx)), 0, 1e-6)
                        << "flow " << int(flow) << " phi " << phi;
                }
            }
}

TEST(SubpixelPattern, NoiseDipolesPointEveryWayAlike)
{
    Settings settings = subpixel(0, 10);
    settings.blockX = 4;
    settings.blockY = 4;
    settings.stimulus.coherence = 0;
    const Drawn drawn = draw(settings);
    const DipoleList &dipoles = drawn.store.Dipoles;
    ASSERT_GT(dipoles.size(), 20000u);
    constexpr int Bins = 12;
    std::vector<double> bins(Bins);
    double sumCos = 0, sumSin = 0;
    for (const Dipole &d : dipoles) {
        ASSERT_TRUE(d.noise);
        const double angle = std::atan2(d.end1.y - d.end2.y, d.end1.x - d.end2.x);
        ASSERT_NEAR(std::hypot(d.end1.x - d.end2.x, d.end1.y - d.end2.y), 10, 1e-9);
        sumCos += std::cos(angle);
        sumSin += std::sin(angle);
        bins[std::size_t(std::min(Bins - 1, int((angle + Pi) / (2 * Pi) * Bins)))] += 1;
    }
    const auto n = double(dipoles.size());
    EXPECT_LT(std::hypot(sumCos, sumSin) / n, 0.03); // no preferred direction
    double chiSquare = 0;
    for (const double count : bins)
        chiSquare += (count - n / Bins) * (count - n / Bins) / (n / Bins);
    EXPECT_LT(chiSquare, 31.3); // 11 degrees of freedom, p = 0.001
}

TEST(SubpixelPattern, EndsAreAsDenseNearTheCentreAsFurtherOut)
{
    for (const double phi : {0.0, 45.0, 90.0}) {
        Settings settings = subpixel(phi, 10);
        settings.width = 200;
        settings.height = 200;
        settings.blockX = 4;
        settings.blockY = 4;
        double near = 0, further = 0;
        for (std::uint64_t seed = 1; seed <= 40; ++seed)
            for (const Dipole &d : draw(settings, seed).store.Dipoles)
                for (const Position &end : {d.end1, d.end2}) {
                    const double r = std::hypot(end.x - 100, end.y - 100);
                    near += r < 30 ? 1 : 0;
                    further += r >= 30 && r < 60 ? 1 : 0;
                }
        // Per unit area: the disc within 3d against the ring from 3d to 6d.
        const double ratio = (near / (Pi * 30 * 30)) / (further / (Pi * (60 * 60 - 30 * 30)));
        EXPECT_NEAR(ratio, 1, 0.06) << "phi " << phi;
    }
}

TEST(SubpixelPattern, NothingIsDrawnOutsideTheApertureOrInsideTheInnerRadius)
{
    for (const DotShape shape : {DotShape::Square, DotShape::Round, DotShape::Gaussian})
        for (const Noise noise : {Noise::Pairs, Noise::Dots}) {
            Settings settings = subpixel(30, 12.5);
            settings.dotSize = 3.5;
            Stimulus &stimulus = settings.stimulus;
            stimulus.dotShape = shape;
            stimulus.noise = noise;
            stimulus.coherence = 50;
            stimulus.aperture = 150.5;
            stimulus.inner = 40;
            const Drawn drawn = draw(settings);
            ASSERT_GT(drawn.store.Dipoles.size(), 400u);
            int inked = 0;
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 600; ++x) {
                    // The pixel's nearest and farthest points from the centre.
                    const double nx = std::clamp(300.0, double(x), x + 1.0) - 300;
                    const double ny = std::clamp(300.0, double(y), y + 1.0) - 300;
                    const double fx = std::max(std::abs(x - 300.0), std::abs(x + 1 - 300.0));
                    const double fy = std::max(std::abs(y - 300.0), std::abs(y + 1 - 300.0));
                    const bool outside = std::hypot(nx, ny) > 150.5 || std::hypot(fx, fy) < 40;
                    const float level = drawn.field.row(y)[x];
                    inked += level != 255 ? 1 : 0;
                    if (outside) {
                        ASSERT_EQ(level, 255) << x << "," << y;
                    }
                }
            EXPECT_GT(inked, 5000);
        }
}

TEST(SubpixelPattern, AddedDotsKeepTheMeanGreyWhateverTheSignal)
{
    for (const DotShape shape : {DotShape::Square, DotShape::Gaussian}) {
        double first = -1;
        std::vector<Position> midpoints;
        // Orientation noise and a signal region (the left half) are there or not alike.
        for (const Flow flow : {Flow::Spiral, Flow::Translational, Flow::Hyperbolic})
            for (const std::int32_t coherence : {0, 100})
                for (const double phi : {0.0, 45.0, 90.0}) {
                    Settings settings = subpixel(phi, 10);
                    Stimulus &stimulus = settings.stimulus;
                    if (flow == Flow::Spiral && phi == 45) {
                        stimulus.jitter = 20;
                        stimulus.signalAngle = 180;
                        stimulus.signalWidth = 180;
                    }
                    stimulus.flow = flow;
                    stimulus.coherence = coherence;
                    stimulus.dotShape = shape;
                    stimulus.blend = Blend::Add;
                    stimulus.background = 128;
                    stimulus.dark = 100;
                    const Drawn drawn = draw(settings);
                    ASSERT_EQ(drawn.store.ClippedPixels, 0);
                    double sum = 0;
                    for (int y = 0; y < 600; ++y)
                        for (int x = 0; x < 600; ++x)
                            sum += drawn.field.row(y)[x];
                    const double mean = sum / (600.0 * 600.0);
                    if (first < 0)
                        first = mean;
                    EXPECT_NEAR(mean, first, 0.02);
                    EXPECT_LT(mean, 127.5); // the dots are there
                    // The midpoints do not depend on the flow, phi or coherence (twins across
                    // the signal region's edge aside).
                    std::vector<Position> now;
                    for (const Dipole &d : laid(drawn.store.Dipoles))
                        now.push_back(d.middle);
                    if (midpoints.empty())
                        midpoints = now;
                    EXPECT_EQ(now, midpoints);
                }
    }
}

TEST(SubpixelPattern, OverlappingDotsPaintOverOrAddAndClip)
{
    Settings settings = subpixel(0, 0); // both dots of each dipole on one point
    settings.dotSize = 4;
    Stimulus &stimulus = settings.stimulus;
    // Over: two whole covers leave the dark level; add: twice the contrast, clipped at 0. The
    // background stays white between the dots.
    const Drawn over = draw(settings);
    float lightest = 0;
    for (int y = 0; y < 600; ++y)
        lightest =
            std::max(lightest, *std::max_element(over.field.row(y), over.field.row(y) + 600));
    EXPECT_EQ(lightest, 255);
    stimulus.blend = Blend::Add;
    const Drawn added = draw(settings);
    const Dipole &d = over.store.Dipoles.front();
    const int x = int(d.middle.x), y = int(d.middle.y);
    EXPECT_EQ(over.field.row(y)[x], 0);
    EXPECT_EQ(added.field.row(y)[x], 0);
    EXPECT_GT(added.store.ClippedPixels, 0);
    EXPECT_EQ(over.store.ClippedPixels, 0);
}

TEST(SubpixelPattern, ADensityLaysThatManyUniformPointsPerSquarePixelOfTheRegion)
{
    Settings settings = subpixel(0, 10);
    Stimulus &stimulus = settings.stimulus;
    stimulus.edge = Edge::WholeDipoles;
    stimulus.density = 0.02;
    // The canvas less its margins; then an annulus, wholly inside the canvas.
    EXPECT_EQ(
        draw(settings).store.Dipoles.size(),
        std::size_t(std::nearbyint(0.02 * (600 - 2 * SquareMargin) * (600 - 2 * SquareMargin))));
    stimulus.aperture = 250;
    stimulus.inner = 50;
    const double outer = 250 - SquareMargin, inner = 50 + SquareMargin;
    const Drawn drawn = draw(settings);
    EXPECT_EQ(double(drawn.store.Dipoles.size()),
              std::nearbyint(0.02 * Pi * (outer * outer - inner * inner)));
    std::size_t halfway = 0; // inside the circle that halves the annulus's area
    const double middle = std::sqrt((outer * outer + inner * inner) / 2);
    for (const Dipole &d : drawn.store.Dipoles) {
        const double r = std::hypot(d.middle.x - 300, d.middle.y - 300);
        ASSERT_GE(r, inner);
        ASSERT_LE(r, outer);
        halfway += r < middle ? 1 : 0;
    }
    EXPECT_NEAR(double(halfway) / double(drawn.store.Dipoles.size()), 0.5, 0.03);
}

TEST(SubpixelPattern, TheApertureEdgeFadesTheContrastByARaisedCosine)
{
    Settings settings = subpixel(45, 8);
    Stimulus &stimulus = settings.stimulus;
    stimulus.aperture = 200;
    stimulus.inner = 60;
    stimulus.background = 128;
    const Drawn sharp = draw(settings);
    stimulus.apertureEdge = 30;
    const Drawn soft = draw(settings);
    int faded = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) {
            const double r = std::hypot(x + 0.5 - 300, y + 0.5 - 300);
            double w = 1;
            if (r > 170)
                w = r >= 200 ? 0 : 0.5 * (1 + std::cos(Pi * (r - 170) / 30));
            if (r < 90)
                w *= r <= 60 ? 0 : 0.5 * (1 - std::cos(Pi * (r - 60) / 30));
            const double contrast = sharp.field.row(y)[x] - 128.0;
            ASSERT_NEAR(soft.field.row(y)[x] - 128.0, w * contrast, 1e-3) << x << "," << y;
            faded += w < 1 && contrast != 0 ? 1 : 0;
        }
    EXPECT_GT(faded, 1000);
}

TEST(SubpixelPattern, UniformPointsFillAThinRingEvenlyOrAreRefusedAtOnce)
{
    Settings settings = subpixel(0, 10);
    Stimulus &stimulus = settings.stimulus;
    stimulus.edge = Edge::WholeDipoles;
    stimulus.placement = Placement::Uniform;
    // A ring half a pixel wide: drawn in the ring, not found in its box.
    stimulus.aperture = 250;
    stimulus.inner = 250 - 0.5 - 2 * SquareMargin;
    const Drawn ring = draw(settings);
    ASSERT_EQ(ring.store.Dipoles.size(), 3600u);
    constexpr int Bins = 12;
    std::vector<double> bins(Bins);
    for (const Dipole &d : ring.store.Dipoles) {
        const double r = std::hypot(d.middle.x - 300, d.middle.y - 300);
        ASSERT_GE(r, stimulus.inner + SquareMargin);
        ASSERT_LE(r, stimulus.aperture - SquareMargin);
        const double angle = std::atan2(d.middle.y - 300, d.middle.x - 300);
        bins[std::size_t(std::min(Bins - 1, int((angle + Pi) / (2 * Pi) * Bins)))] += 1;
    }
    double chiSquare = 0;
    for (const double count : bins)
        chiSquare += (count - 300) * (count - 300) / 300;
    EXPECT_LT(chiSquare, 31.3); // 11 degrees of freedom, p = 0.001

    // Only slivers at the canvas's corners, 2.4 square pixels of a ring of 50,000: 90,000 points
    // there would take two billion draws.
    stimulus.aperture = 440;
    stimulus.inner = 408;
    settings.blockX = 2;
    settings.blockY = 2;
    try {
        draw(settings);
        ADD_FAILURE() << "drawn";
    } catch (const UserError &error) {
        EXPECT_NE(std::string(error.what()).find("too small to place points in"),
                  std::string::npos);
    }
}

TEST(SubpixelPattern, EdgesCutDotsOneByOneAndCountThoseShown)
{
    // Dots whose centre lies in the canvas and the annulus are shown, the others are laid
    // beyond and leave no pixel outside; whole dipoles keep every dot inside.
    for (const Edge edge : {Edge::Dots, Edge::WholeDipoles}) {
        Settings settings = subpixel(90, 12.5);
        settings.width = 300;
        settings.height = 200;
        Stimulus &stimulus = settings.stimulus;
        stimulus.edge = edge;
        stimulus.aperture = 110;
        stimulus.inner = 30;
        const Drawn drawn = draw(settings, 3);
        std::int64_t inside = 0, outside = 0;
        for (const Dipole &d : drawn.store.Dipoles)
            for (const Position &end : {d.end1, d.end2}) {
                const double r = std::hypot(end.x - 150, end.y - 100);
                const bool in =
                    end.x >= 0 && end.x <= 300 && end.y >= 0 && end.y <= 200 && r <= 110 && r >= 30;
                (in ? inside : outside) += 1;
            }
        std::int64_t shown = 0;
        for (const Dipole &d : drawn.store.Dipoles)
            shown += (d.shownEnds & 1) + (d.shownEnds >> 1);
        EXPECT_EQ(shown, edge == Edge::Dots ? inside : inside + outside);
        if (edge == Edge::Dots) {
            EXPECT_GT(outside, 100); // laid beyond the edges
        } else {
            EXPECT_EQ(outside, 0);
        }
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const double r = std::hypot(x + 0.5 - 150, y + 0.5 - 100);
                if (edge == Edge::Dots && (r > 110 || r < 30)) {
                    ASSERT_EQ(drawn.field.row(y)[x], 255) << x << "," << y;
                }
            }
    }
}

TEST(SubpixelPattern, TheFadeScalesTheContrastShownAfterClipping)
{
    // Dense added dots of full contrast clip; the fade then scales what is shown, pixel by pixel.
    for (const Blend blend : {Blend::Over, Blend::Add}) {
        Settings settings = subpixel(45, 8);
        settings.width = 240;
        settings.height = 240;
        settings.blockX = 3;
        settings.blockY = 3;
        Stimulus &stimulus = settings.stimulus;
        stimulus.blend = blend;
        stimulus.polarity = Polarity::Mixed;
        stimulus.background = 128;
        stimulus.dotShape = DotShape::Gaussian;
        stimulus.aperture = 110;
        stimulus.inner = 20;
        const Drawn sharp = draw(settings);
        stimulus.apertureEdge = 25;
        const Drawn soft = draw(settings);
        if (blend == Blend::Add) {
            EXPECT_GT(sharp.store.ClippedPixels, 500);
        }
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x) {
                const double r = std::hypot(x + 0.5 - 120, y + 0.5 - 120);
                double w = r >= 110 || r <= 20 ? 0 : 1;
                if (r > 85 && r < 110)
                    w = 0.5 * (1 + std::cos(Pi * (r - 85) / 25));
                if (r < 45 && r > 20)
                    w *= 0.5 * (1 - std::cos(Pi * (r - 20) / 25));
                const double shown = sharp.field.row(y)[x] - 128.0;
                ASSERT_NEAR(soft.field.row(y)[x] - 128.0, w * shown, 1e-3) << x << "," << y;
            }
    }
}

TEST(SubpixelPattern, DotsOfDifferentDipolesKeepTheSeparation)
{
    for (const Edge edge : {Edge::Dots, Edge::WholeDipoles})
        for (const Noise noise : {Noise::Pairs, Noise::Dots}) {
            Settings settings = subpixel(0, 6);
            settings.width = 200;
            settings.height = 150;
            Stimulus &stimulus = settings.stimulus;
            stimulus.edge = edge;
            stimulus.noise = noise;
            stimulus.coherence = 50;
            stimulus.minSeparation = 4;
            const Drawn drawn = draw(settings, 9);
            const DipoleList &dipoles = drawn.store.Dipoles;
            ASSERT_GT(dipoles.size(), 250u);
            int closest = 0; // pairs of dots just beyond the separation: it binds
            for (std::size_t a = 0; a < dipoles.size(); ++a)
                for (std::size_t b = a + 1; b < dipoles.size(); ++b)
                    for (const Position &p : {dipoles[a].end1, dipoles[a].end2})
                        for (const Position &q : {dipoles[b].end1, dipoles[b].end2}) {
                            const double apart = std::hypot(p.x - q.x, p.y - q.y);
                            ASSERT_GE(apart, 4) << a << " " << b;
                            closest += apart < 4.5 ? 1 : 0;
                        }
            EXPECT_GT(closest, 10);
        }
}

TEST(SubpixelPattern, OnADisplayOfAGammaDotsInkAndFadeInLuminance)
{
    // One dark dipole on a grey canvas, anywhere: its ink in luminance is the squares' area
    // times the step in luminance, where grey levels would be off by where it lies.
    constexpr double Gamma = 2.2;
    const auto luminance = [](double grey) { return std::pow(grey / 255, Gamma); };
    int whole = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        Settings settings = subpixel(30, 10);
        settings.width = 60;
        settings.height = 60;
        settings.blockX = 60;
        settings.blockY = 60;
        settings.dotSize = 2;
        Stimulus &stimulus = settings.stimulus;
        stimulus.background = 128;
        stimulus.dark = 40;
        stimulus.gamma = Gamma;
        stimulus.density = 1.0 / 6000; // one dipole, and no second to overlap it
        const Drawn drawn = draw(settings, seed);
        if (drawn.store.Dipoles.size() != 1 || drawn.store.Dipoles[0].shownEnds != 3)
            continue;
        ++whole;
        double ink = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                ink += luminance(drawn.field.row(y)[x]) - luminance(128);
        EXPECT_NEAR(ink, 2 * 4 * (luminance(40) - luminance(128)), 1e-4) << seed;
    }
    EXPECT_GE(whole, 4);
}

TEST(SubpixelPattern, OnAFlatScreenPointsLieAtTheirTrueEccentricity)
{
    // The eye 400 pixels from the screen: 6.98 pixels a degree at the centre, a 600-pixel canvas
    // 47 degrees wide, where tan(theta) and theta part by a tenth.
    constexpr double D = 400;
    const double ppd = 2 * D * std::tan(0.5 * Pi / 180);
    const auto inDegrees = [&](Position p) { // back from the screen, in the settings' pixels
        const double dx = p.x - 300, dy = p.y - 300, r = std::hypot(dx, dy);
        const double scale = r == 0 ? 1 : std::atan(r / D) * 180 / Pi * ppd / r;
        return Position{300 + dx * scale, 300 + dy * scale};
    };
    Settings settings = subpixel(30, 10);
    settings.stimulus.viewingDistancePx = D;
    settings.stimulus.degrees = Degrees::FlatPositions;
    const Drawn positions = draw(settings);
    settings.stimulus.degrees = Degrees::Flat;
    const Drawn flat = draw(settings);
    ASSERT_EQ(positions.store.Dipoles.size(), flat.store.Dipoles.size());
    int inner = 0, within = 0; // midpoints within 20 degrees, and 20 / sqrt 2
    for (std::size_t n = 0; n < flat.store.Dipoles.size(); ++n) {
        const Dipole &p = positions.store.Dipoles[n], &f = flat.store.Dipoles[n];
        ASSERT_EQ(p.middle, f.middle); // the same points in degrees, placed alike
        // Flat positions: the dipole as long as at the centre, along the flow turned by phi.
        const double angle = std::atan2(p.middle.y - 300, p.middle.x - 300) - 30 * Pi / 180;
        ASSERT_NEAR(p.end1.x - p.middle.x, 5 * std::cos(angle), 1e-9);
        ASSERT_NEAR(p.end1.y - p.middle.y, 5 * std::sin(angle), 1e-9);
        ASSERT_NEAR(p.end2.x - p.middle.x, -5 * std::cos(angle), 1e-9);
        // Flat: the same in degrees, wherever it lies.
        const Position m = inDegrees(f.middle), e1 = inDegrees(f.end1), e2 = inDegrees(f.end2);
        ASSERT_NEAR(e1.x - m.x, 5 * std::cos(angle), 1e-6);
        ASSERT_NEAR(e1.y - m.y, 5 * std::sin(angle), 1e-6);
        ASSERT_NEAR(e2.y - m.y, -5 * std::sin(angle), 1e-6);
        const double r = std::hypot(m.x - 300, m.y - 300) / ppd;
        within += r < 20 ? 1 : 0;
        inner += r < 20 / std::sqrt(2.0) ? 1 : 0;
    }
    // Uniform in degrees: half of a disc's points in the disc of half its area.
    EXPECT_NEAR(double(inner) / within, 0.5, 0.04);
    // Dipoles at the canvas's edge are longer on the screen than at its centre.
    double longest = 0;
    for (const Dipole &f : flat.store.Dipoles)
        longest = std::max(longest, std::hypot(f.end1.x - f.end2.x, f.end1.y - f.end2.y));
    EXPECT_GT(longest, 12);
}

TEST(SubpixelPattern, JitterTurnsSignalDipolesByNormalOrUniformOffsets)
{
    // Translational flow at phi 20: every signal dipole points at -20 degrees (y down) before
    // its offset. Over 9 seeds about 33,000 offsets: the mean within 4 standard errors of 0, the
    // spread within 4 of S (normal) or S / sqrt 3 (uniform); no offset beyond S when uniform.
    for (const JitterShape shape : {JitterShape::Gaussian, JitterShape::Uniform}) {
        Settings settings = subpixel(20, 10);
        Stimulus &stimulus = settings.stimulus;
        stimulus.flow = Flow::Translational;
        stimulus.coherence = 50;
        stimulus.jitter = 12;
        stimulus.jitterShape = shape;
        double sum = 0, squares = 0, most = 0, n = 0;
        for (std::uint64_t seed = 1; seed <= 18; ++seed)
            for (const Dipole &d : draw(settings, seed).store.Dipoles) {
                if (d.noise)
                    continue;
                const double offset =
                    degreesBetween(-20 * Pi / 180,
                                   std::atan2(d.end1.y - d.end2.y, d.end1.x - d.end2.x)) *
                    -1;
                ASSERT_NEAR(std::hypot(d.end1.x - d.end2.x, d.end1.y - d.end2.y), 10, 1e-9);
                sum += offset;
                squares += offset * offset;
                most = std::max(most, std::abs(offset));
                n += 1;
            }
        ASSERT_GT(n, 30000);
        const double spread = shape == JitterShape::Gaussian ? 12 : 12 / std::sqrt(3.0);
        const double sd = std::sqrt(squares / n - (sum / n) * (sum / n));
        EXPECT_NEAR(sum / n, 0, 4 * spread / std::sqrt(n));
        EXPECT_NEAR(sd, spread, 4 * spread / std::sqrt(2 * n));
        if (shape == JitterShape::Uniform) {
            EXPECT_LE(most, 12 + 1e-9);
        } else {
            EXPECT_GT(most, 36); // the normal's tails
        }
    }
}

TEST(SubpixelPattern, SignalLiesOnlyInTheSignalRegionAtTheCoherenceOfItsDipoles)
{
    struct Region {
        double outer, inner, angle, width;
        std::optional<double> x;
    };
    // An annulus, a wedge, a right half, an upper-left quadrant about an off-centre point.
    for (const Region r : {Region{150, 50, 0, 0, {}}, Region{0, 0, 30, 40, {}},
                           Region{0, 0, 0, 180, {}}, Region{200, 0, 135, 90, 250.5}}) {
        Settings settings = subpixel(90, 10);
        Stimulus &stimulus = settings.stimulus;
        stimulus.coherence = 37;
        stimulus.minSeparation = 3; // a dipole laid again keeps to its side of the edge
        stimulus.signalOuter = r.outer;
        stimulus.signalInner = r.inner;
        stimulus.signalAngle = r.angle;
        stimulus.signalWidth = r.width;
        stimulus.signalCentreX = r.x;
        const double cx = r.x.value_or(300);
        const Drawn drawn = draw(settings);
        std::int64_t inside = 0, signal = 0;
        for (const Dipole &d : laid(drawn.store.Dipoles)) {
            const double dx = d.middle.x - cx, dy = d.middle.y - 300;
            const double distance = std::hypot(dx, dy);
            const double angle = std::atan2(-dy, dx) * 180 / Pi; // counter-clockwise on screen
            const bool in =
                (r.outer == 0 || distance <= r.outer) && distance >= r.inner &&
                (r.width == 0 || std::abs(std::remainder(angle - r.angle, 360)) <= r.width / 2);
            inside += in ? 1 : 0;
            signal += d.noise ? 0 : 1;
            if (!d.noise) {
                ASSERT_TRUE(in) << d.middle.x << "," << d.middle.y;
            }
        }
        ASSERT_GT(inside, 250); // enough for the share to show
        const double exact = 0.37 * double(inside);
        EXPECT_LE(std::abs(double(signal) - exact), 0.5) << inside;
        EXPECT_LT(inside, std::int64_t(drawn.store.Dipoles.size()));
    }
}

// Signal along the region's edge keeps its dots inside, noise outside throws some in: unless the
// edge cuts dots, they pile up just inside. Just inside and just outside, dots are as dense.
TEST(SubpixelPattern, DotsAreAsDenseJustInsideTheSignalRegionAsJustOutside)
{
    for (const double phi : {0.0, 90.0}) {
        Settings settings = subpixel(phi, 10);
        settings.width = 420;
        settings.height = 300;
        settings.stimulus.signalOuter = 100;
        double inside = 0, outside = 0;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            const Drawn drawn = draw(settings, seed);
            for (const Dipole &d : drawn.store.Dipoles)
                for (int j = 0; j < 2; ++j) {
                    if (!(d.shownEnds >> j & 1))
                        continue;
                    const Position at = dotOf(d, j, 2);
                    const double r = std::hypot(at.x - 210, at.y - 150);
                    inside += r >= 95 && r <= 100 ? 1 : 0;
                    outside += r > 100 && r <= 105 ? 1 : 0;
                }
        }
        // Per square pixel of each band.
        const double ratio = (inside / (100 * 100 - 95 * 95)) / (outside / (105 * 105 - 100 * 100));
        EXPECT_NEAR(ratio, 1, 0.05)
            << phi << ": " << inside << " inside, " << outside << " outside";
    }
}

// A linear flow's signal dipoles lie along M (m - c) turned by phi: a node, a saddle, a focus
// and a shear, about an off-centre point; the identity is the spiral's radial flow, bit for bit.
TEST(SubpixelPattern, ALinearFlowsDipolesLieAlongItsMatrix)
{
    struct Matrix {
        double xx, xy, yx, yy;
    };
    for (const Matrix m :
         {Matrix{1, 0, 0, 2}, Matrix{1, 0, 0, -1}, Matrix{0.2, 1, -1, 0.2}, Matrix{0, 1, 0, 0}})
        for (const double phi : {0.0, 30.0, 90.0}) {
            Settings settings = subpixel(phi, 10);
            Stimulus &stimulus = settings.stimulus;
            stimulus.flow = Flow::Linear;
            stimulus.flowXX = m.xx;
            stimulus.flowXY = m.xy;
            stimulus.flowYX = m.yx;
            stimulus.flowYY = m.yy;
            stimulus.centreX = 250.5;
            stimulus.centreY = 321;
            stimulus.coherence = 80;
            const Drawn drawn = draw(settings, 11);
            int signal = 0;
            for (const Dipole &d : drawn.store.Dipoles) {
                if (d.noise)
                    continue;
                const double dx = d.middle.x - 250.5, dy = d.middle.y - 321;
                const double vx = m.xx * dx + m.xy * dy, vy = m.yx * dx + m.yy * dy;
                if (std::hypot(vx, vy) < 1e-6)
                    continue; // no direction of its own
                // Turned counter-clockwise on the screen, y down: the angle drops by phi.
                const double expected = std::atan2(vy, vx) - phi * Pi / 180;
                const double along = std::atan2(d.end1.y - d.end2.y, d.end1.x - d.end2.x);
                ASSERT_NEAR(degreesBetween(expected, along), 0, 1e-9) << m.xx << " " << phi;
                ++signal;
            }
            EXPECT_GT(signal, 2000);
        }
    Settings radial = subpixel(0, 10);
    Settings identity = radial;
    identity.stimulus.flow = Flow::Linear;
    const Drawn a = draw(radial, 3), b = draw(identity, 3);
    ASSERT_EQ(a.store.Dipoles.size(), b.store.Dipoles.size());
    for (std::size_t n = 0; n < a.store.Dipoles.size(); ++n)
        ASSERT_TRUE(a.store.Dipoles[n].end1 == b.store.Dipoles[n].end1 &&
                    a.store.Dipoles[n].end2 == b.store.Dipoles[n].end2);
}

// A matched control keeps every dipole's midpoint, role and levels to the last bit, and the noise
// as it was; its signal dipoles point every way: against the flow's direction their doubled
// angles pass a Rayleigh test, where the pattern's own are all 0.
TEST(SubpixelPattern, AControlKeepsTheDipolesAndTurnsTheSignalEveryWay)
{
    struct Case {
        std::int64_t frame;
        std::int32_t lifetime;
        double jitter, signalOuter;
    };
    double sumCos = 0, sumSin = 0;
    int turned = 0;
    for (const Case c : {Case{0, 1, 0, 0}, Case{5, 4, 0, 0}, Case{0, 1, 8, 150}})
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            Settings pattern = subpixel(90, 10);
            pattern.stimulus.coherence = 70;
            pattern.stimulus.lifetime = c.lifetime;
            pattern.stimulus.jitter = c.jitter;
            pattern.stimulus.signalOuter = c.signalOuter;
            Settings control = pattern;
            control.stimulus.control = Control::Orientation;
            PatternStore a, b;
            GreyField fa, fb;
            drawSubpixelPattern(pattern, a, fa, seed, StopFlag::never(), nullptr, c.frame);
            drawSubpixelPattern(control, b, fb, seed, StopFlag::never(), nullptr, c.frame);
            const std::vector<Dipole> laidA = laid(a.Dipoles), laidB = laid(b.Dipoles);
            ASSERT_EQ(laidA.size(), laidB.size());
            for (std::size_t n = 0; n < laidA.size(); ++n) {
                const Dipole &p = laidA[n], &q = laidB[n];
                ASSERT_TRUE(p.middle == q.middle && p.noise == q.noise && p.level1 == q.level1 &&
                            p.level2 == q.level2);
                if (p.noise) {
                    ASSERT_TRUE(p.end1 == q.end1 && p.end2 == q.end2);
                    continue;
                }
                ASSERT_NEAR(std::hypot(q.end1.x - q.end2.x, q.end1.y - q.end2.y), 10, 1e-9);
                // Against the pattern's own direction there, doubled: a dipole has no head.
                const double own = std::atan2(p.end1.y - p.end2.y, p.end1.x - p.end2.x);
                const double now = std::atan2(q.end1.y - q.end2.y, q.end1.x - q.end2.x);
                sumCos += std::cos(2 * (now - own));
                sumSin += std::sin(2 * (now - own));
                ++turned;
            }
        }
    ASSERT_GT(turned, 20000);
    // Rayleigh: Z = n R^2 has P(Z > z) = e^-z for uniform angles; the pattern's own give Z = n.
    const double z = (sumCos * sumCos + sumSin * sumSin) / turned;
    EXPECT_LT(z, 9.2) << turned; // e^-9.2 = 1e-4
}

// Coherence modulated across space: a sine fitted to which dipoles are signal recovers the mean,
// the amplitude and the phase; a square wave is signal at coherence + and - amplitude on its two
// halves; with added dots the mean grey is the same where the coherence is high and low.
TEST(SubpixelPattern, ModulatedCoherenceFollowsItsWaveAndLeavesTheGreyFlat)
{
    Settings settings = subpixel(90, 10);
    Stimulus &stimulus = settings.stimulus;
    stimulus.modulation = Modulation::Sine;
    stimulus.coherence = 50;
    stimulus.modulationAmplitude = 40;
    stimulus.modulationPeriod = 120;
    stimulus.modulationAngle = 20;
    stimulus.modulationPhase = 30;
    stimulus.blend = Blend::Add;
    stimulus.background = 128;
    stimulus.dark = 108;
    const double a = 20 * Pi / 180;
    const auto waveAt = [&](Position m) {
        const double along = (m.x - 300) * std::cos(a) - (m.y - 300) * std::sin(a);
        return 2 * Pi * along / 120 + 30 * Pi / 180;
    };
    // Least squares of signal = b0 + b1 cos(wave) + b2 sin(wave), by the normal equations.
    double m[3][4] = {};
    std::vector<double> highMinusLow;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        const Drawn drawn = draw(settings, seed);
        for (const Dipole &d : drawn.store.Dipoles) {
            const double wave = waveAt(d.middle);
            const double x[3] = {1, std::cos(wave), std::sin(wave)}, y = d.noise ? 0 : 1;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    m[r][c] += x[r] * x[c];
                m[r][3] += x[r] * y;
            }
        }
        double high = 0, low = 0;
        int highs = 0, lows = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x) {
                const double w = std::cos(waveAt({x + 0.5, y + 0.5}));
                (w > 0 ? high : low) += drawn.field.row(y)[x];
                ++(w > 0 ? highs : lows);
            }
        highMinusLow.push_back(high / highs - low / lows);
    }
    for (int r = 0; r < 3; ++r) // Gauss-Jordan on the 3 x 3 system
        for (int k = 0; k < 3; ++k)
            if (k != r) {
                const double f = m[k][r] / m[r][r];
                for (int c = 0; c < 4; ++c)
                    m[k][c] -= f * m[r][c];
            }
    const double b0 = m[0][3] / m[0][0], b1 = m[1][3] / m[1][1], b2 = m[2][3] / m[2][2];
    EXPECT_NEAR(b0, 0.5, 0.01);
    EXPECT_NEAR(std::hypot(b1, b2), 0.4, 0.015);
    EXPECT_NEAR(std::atan2(-b2, b1), 0, 3 * Pi / 180); // the phase is in the wave already
    double mean = 0, squares = 0;
    for (const double d : highMinusLow)
        mean += d / double(highMinusLow.size());
    for (const double d : highMinusLow)
        squares += (d - mean) * (d - mean);
    const double error =
        std::sqrt(squares / double(highMinusLow.size() - 1) / double(highMinusLow.size()));
    EXPECT_LT(std::abs(mean), 4 * error + 1e-9) << mean << " +- " << error;

    stimulus.modulation = Modulation::Square;
    double signal[2] = {}, count[2] = {};
    for (std::uint64_t seed = 1; seed <= 10; ++seed)
        for (const Dipole &d : draw(settings, seed).store.Dipoles) {
            const int half = std::cos(waveAt(d.middle)) > 0 ? 1 : 0;
            signal[half] += d.noise ? 0 : 1;
            count[half] += 1;
        }
    EXPECT_NEAR(signal[1] / count[1], 0.9, 0.015);
    EXPECT_NEAR(signal[0] / count[0], 0.1, 0.015);
}

TEST(SubpixelPattern, DipolesLiveTheirLifetimeWithStaggeredAges)
{
    Settings settings = subpixel(90, 10);
    settings.width = 300;
    settings.height = 200;
    Stimulus &stimulus = settings.stimulus;
    stimulus.lifetime = 4;
    stimulus.coherence = 40;
    stimulus.jitter = 5;
    stimulus.noise = Noise::Dots;
    stimulus.signalAngle = 180; // the left half
    stimulus.signalWidth = 180;
    const auto frameOf = [&](PatternStore &store, GreyField &field, std::int64_t frame) {
        drawSubpixelPattern(settings, store, field, 77, StopFlag::never(), nullptr, frame);
        return store.Dipoles;
    };
    PatternStore store;
    GreyField field;
    DipoleList before = frameOf(store, field, 0);
    std::int64_t signal = -1;
    for (std::int64_t frame = 1; frame <= 8; ++frame) {
        const DipoleList now = frameOf(store, field, frame);
        ASSERT_EQ(now.size(), before.size());
        std::int64_t kept = 0, signalNow = 0;
        for (std::size_t n = 0; n < now.size(); ++n) {
            const bool renewed = (frame + std::int64_t(n)) % 4 == 0;
            const Dipole &a = before[n], &b = now[n];
            EXPECT_EQ(a.noise, b.noise); // roles and levels last the sequence
            EXPECT_EQ(a.level1, b.level1);
            if (!renewed) {
                ASSERT_TRUE(a.middle == b.middle && a.end1 == b.end1 && a.end2 == b.end2) << n;
                ++kept;
            } else {
                ASSERT_NE(a.middle, b.middle) << n;
            }
            signalNow += b.noise ? 0 : 1;
            if (!b.noise) {
                ASSERT_LE(b.middle.x, 150); // signal only in the left half
            }
        }
        EXPECT_NEAR(double(kept) / double(now.size()), 0.75, 1.0 / double(now.size()));
        if (signal >= 0) {
            EXPECT_EQ(signalNow, signal);
        }
        signal = signalNow;
        before = now;
    }
    // With added dots the mean grey is the same in every frame, at any coherence.
    settings.stimulus.blend = Blend::Add;
    settings.stimulus.background = 128;
    settings.stimulus.dark = 100;
    double first = -1;
    for (const std::int32_t coherence : {0, 100})
        for (std::int64_t frame = 0; frame < 4; ++frame) {
            settings.stimulus.coherence = coherence;
            PatternStore added;
            GreyField levels;
            frameOf(added, levels, frame);
            double sum = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 300; ++x)
                    sum += levels.row(y)[x];
            const double mean = sum / (300.0 * 200.0);
            if (first < 0)
                first = mean;
            EXPECT_NEAR(mean, first, 0.02) << coherence << " " << frame;
            EXPECT_LT(mean, 127.5);
        }
    settings.stimulus.blend = Blend::Over;
    settings.stimulus.background = 255;
    settings.stimulus.dark = 0;
    settings.stimulus.coherence = 40;
    // Frame 8 drawn alone is frame 8 of the sequence.
    PatternStore alone;
    GreyField aloneField;
    const DipoleList eighth = frameOf(alone, aloneField, 8);
    for (std::size_t n = 0; n < eighth.size(); ++n)
        ASSERT_TRUE(eighth[n].middle == before[n].middle && eighth[n].end2 == before[n].end2);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(aloneField.row(y)[x], field.row(y)[x]);
}

TEST(SubpixelPattern, GroupsLayTheirDotsOnOneLineTheDistanceApart)
{
    for (const int dots : {3, 5}) {
        Settings settings = subpixel(30, 6.5);
        settings.width = 300;
        settings.height = 240;
        Stimulus &stimulus = settings.stimulus;
        stimulus.groupDots = dots;
        stimulus.centreX = 140.5;
        stimulus.coherence = 60;
        stimulus.polarity = Polarity::Opposite;
        stimulus.background = 128;
        stimulus.minSeparation = 2.5;
        settings.blockX = 14;
        settings.blockY = 14;
        const Drawn drawn = draw(settings);
        const DipoleList &groups = drawn.store.Dipoles;
        ASSERT_GT(groups.size(), 200u);
        std::vector<Position> all; // with their group
        std::vector<std::size_t> owner;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const Dipole &d = groups[g];
            // Along the flow turned by phi for signal; any direction for noise, the same shape.
            double ux = (d.end1.x - d.end2.x) / ((dots - 1) * 6.5);
            double uy = (d.end1.y - d.end2.y) / ((dots - 1) * 6.5);
            ASSERT_NEAR(std::hypot(ux, uy), 1, 1e-12);
            if (!d.noise) {
                const double angle =
                    std::atan2(d.middle.y - 120, d.middle.x - 140.5) - 30 * Pi / 180;
                ux = std::cos(angle);
                uy = std::sin(angle);
            }
            for (int j = 0; j < dots; ++j) {
                const double k = (dots - 1) / 2.0 - j;
                const Position p = dotOf(d, j, dots);
                ASSERT_NEAR(p.x, d.middle.x + k * 6.5 * ux, 1e-9) << g << " " << j;
                ASSERT_NEAR(p.y, d.middle.y + k * 6.5 * uy, 1e-9) << g << " " << j;
                all.push_back(p);
                owner.push_back(g);
            }
            EXPECT_NE(d.level1, d.level2); // opposite: the dots alternate
        }
        for (std::size_t a = 0; a < all.size(); ++a)
            for (std::size_t b = a + 1; b < all.size(); ++b)
                if (owner[a] != owner[b]) {
                    ASSERT_GE(std::hypot(all[a].x - all[b].x, all[a].y - all[b].y), 2.5);
                }
    }
}

} // namespace
