// Gabor and DoG dots: each pixel as the formula gives it, the carrier's frequency where the
// stripes say, random phases that leave the mean at the background, DoG dots without net
// contrast, and the settings refused where they cannot draw.

#include "base/user_error.h"
#include "pattern/drawing/subpixel_pattern.h"
#include "pattern/records/pair_record.h"
#include "pattern/settings/setting_input.h"
#include "pattern/settings/setting_table.h"
#include "pattern/settings/settings.h"
#include "pattern/store/pattern_store.h"
#include "picture/grey_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <vector>

using namespace glass;

namespace {

constexpr double Pi = std::numbers::pi;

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

Settings gabors(int side, double sigma, double period)
{
    Settings settings;
    settings.width = settings.height = side;
    settings.stimulus.geometry = Geometry::Subpixel;
    settings.stimulus.dotShape = DotShape::Gabor;
    settings.stimulus.dotSigma = sigma;
    settings.stimulus.carrierPeriod = period;
    settings.stimulus.background = 128;
    settings.stimulus.polarity = Polarity::Light;
    settings.stimulus.light = 188;
    return settings;
}

// Every pixel of a few Gabor dots against the formula, worked out here in long double: the
// background plus A exp(-r^2 / 2 sigma^2) cos(2 pi s / lambda + phase) at the pixel's centre,
// for each dot within 4 sigma of it along x and y (a dot beyond the canvas's edge too), s along
// the normal to the stripes.
TEST(SignedDots, AGaborIsItsFormulaAtEveryPixelCentre)
{
    // A phase given, and each dot's own as the pairs table lists it.
    for (const std::optional<double> given : {std::optional(30.0), std::optional<double>()}) {
        Settings settings = gabors(96, 2.2, 6.5);
        settings.blockX = settings.blockY = 48;
        settings.distance = 21;
        settings.stimulus.carrierAngle = 20;
        settings.stimulus.carrierPhase = given;
        const Drawn drawn = draw(settings);
        ASSERT_GT(drawn.store.Dipoles.size(), 1U);
        const PairRecord record(drawn.store);
        ASSERT_EQ(record.hasPhases(), !given);
        std::vector<PairRow> rows;
        record.forEach([&](const PairRow &row) { rows.push_back(row); });
        const long double sigma = 2.2L, period = 6.5L, a = 60, turn = (20 + 90) * Pi / 180;
        double most = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                long double expected = 128;
                for (const PairRow &d : rows) {
                    const long double ux0 = d.end1.x - d.end2.x, uy0 = d.end1.y - d.end2.y;
                    const long double length = std::sqrt(ux0 * ux0 + uy0 * uy0);
                    const long double ux = ux0 / length, uy = uy0 / length;
                    const long double nx = ux * std::cos(turn) + uy * std::sin(turn);
                    const long double ny = -ux * std::sin(turn) + uy * std::cos(turn);
                    for (int j = 0; j < 2; ++j) { // a dot beyond the edge still reaches in
                        const Position c = j == 0 ? d.end1 : d.end2;
                        const long double phase = (given    ? *given
                                                   : j == 0 ? d.phase1
                                                            : d.phase2) *
                                                  Pi / 180;
                        const long double dx = x + 0.5L - c.x, dy = y + 0.5L - c.y;
                        const long double r2 = dx * dx + dy * dy;
                        if (std::abs(dx) > 4 * sigma || std::abs(dy) > 4 * sigma)
                            continue;
                        expected += a * std::exp(-r2 / (2 * sigma * sigma)) *
                                    std::cos(2 * Pi * (dx * nx + dy * ny) / period + phase);
                    }
                }
                most = std::max(most, std::abs(double(expected) - double(drawn.field.row(y)[x])));
            }
        // Float levels: 16-bit output, round(v * 257), is within a level of the formula's.
        EXPECT_LT(most, 2e-4);
    }
}

// The power along one line through the picture's spectrum, (k, 0) or (0, k) cycles a picture.
double powerAlong(const GreyField &field, int side, bool alongY, int k)
{
    std::complex<double> sum = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int at = alongY ? y : x;
            sum += double(field.row(y)[x] - 128) * std::polar(1.0, -2 * Pi * k * at / side);
        }
    return std::norm(sum);
}

// A coherent translational pattern, every dipole along x: with the stripes along the dipoles the
// carrier's frequency shows across them, along y; with the stripes across, along x.
TEST(SignedDots, TheSpectrumPeaksAtTheCarriersFrequencyAcrossTheStripes)
{
    constexpr int Side = 128, Cycles = 16; // a period of 8 pixels
    for (const double angle : {0.0, 90.0}) {
        Settings settings = gabors(Side, 3, 8);
        settings.phi = 0;
        settings.blockX = settings.blockY = 8;
        settings.stimulus.flow = Flow::Translational;
        settings.stimulus.polarity = Polarity::Mixed;
        settings.stimulus.dark = 98;
        settings.stimulus.light = 158;
        settings.stimulus.carrierAngle = angle;
        // The power a picture's elements hold on average, over seeds.
        std::vector<double> along(41), other(41);
        for (std::uint64_t seed = 1; seed <= 16; ++seed) {
            const Drawn drawn = draw(settings, seed);
            for (int k = 4; k <= 40; ++k) {
                along[std::size_t(k)] += powerAlong(drawn.field, Side, angle == 0, k);
                if (k == Cycles)
                    other[std::size_t(k)] += powerAlong(drawn.field, Side, angle != 0, k);
            }
        }
        int peak = 0;
        double most = 0;
        for (int k = 4; k <= 40; ++k)
            if (along[std::size_t(k)] > most) {
                most = along[std::size_t(k)];
                peak = k;
            }
        EXPECT_NEAR(peak, Cycles, 2) << angle << ": " << most;
        EXPECT_GT(most, 20 * other[std::size_t(Cycles)]) << angle;
    }
}

// Random phases leave the mean at the background: over many seeds the pictures' mean contrast
// is 0 within its standard error, where phase 0 (light at every centre) lifts it clearly.
TEST(SignedDots, RandomPhasesKeepTheMeanAtTheBackground)
{
    const auto meanContrasts = [](std::optional<double> phase) {
        Settings settings = gabors(120, 1.5, 5);
        settings.stimulus.carrierPhase = phase;
        std::vector<double> means;
        for (std::uint64_t seed = 1; seed <= 60; ++seed) {
            const Drawn drawn = draw(settings, seed);
            double sum = 0;
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 120; ++x)
                    sum += drawn.field.row(y)[x] - 128;
            means.push_back(sum / (120.0 * 120.0));
        }
        double mean = 0, spread = 0;
        for (const double m : means)
            mean += m / double(means.size());
        for (const double m : means)
            spread += (m - mean) * (m - mean) / double(means.size() - 1);
        return std::pair{mean, std::sqrt(spread / double(means.size()))};
    };
    const auto [randomMean, randomError] = meanContrasts(std::nullopt);
    EXPECT_LT(std::abs(randomMean), 4 * randomError);
    const auto [lightMean, lightError] = meanContrasts(0.0);
    EXPECT_GT(lightMean, 10 * lightError);
    EXPECT_GT(lightMean, 20 * std::abs(randomMean));
}

// A DoG dot has no net contrast: light dots wholly on the canvas leave its sum at the background,
// within a millionth.
TEST(SignedDots, DogDotsHaveNoNetInk)
{
    Settings settings;
    settings.width = settings.height = 200;
    settings.stimulus.geometry = Geometry::Subpixel;
    settings.stimulus.dotShape = DotShape::Dog;
    settings.stimulus.dotSigma = 1.5;
    settings.stimulus.edge = Edge::WholeDipoles;
    settings.stimulus.background = 128;
    settings.stimulus.polarity = Polarity::Light;
    settings.stimulus.light = 180;
    settings.blockX = settings.blockY = 24;
    const Drawn drawn = draw(settings);
    ASSERT_EQ(drawn.store.ClippedPixels, 0);
    double net = 0, light = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const double v = drawn.field.row(y)[x] - 128.0;
            net += v;
            light += std::max(v, 0.0);
        }
    ASSERT_GT(light, 1000);
    EXPECT_LT(std::abs(net), 1e-6 * light);
}

TEST(SignedDots, TheirSettingsAreRefusedWhereTheyCannotDraw)
{
    Settings pixel;
    pixel.stimulus.dotShape = DotShape::Dog;
    EXPECT_THROW(checkStimulus(pixel), UserError);
    Settings carrierAlone;
    carrierAlone.stimulus.geometry = Geometry::Subpixel;
    carrierAlone.stimulus.carrierPeriod = 6;
    EXPECT_THROW(checkStimulus(carrierAlone), UserError);
    // "random" stands for a phase not given: each dot its own.
    const Setting *phase = nullptr;
    for (const Setting &setting : SettingTable)
        if (setting.name == std::string_view("carrier_phase"))
            phase = &setting;
    ASSERT_NE(phase, nullptr);
    EXPECT_FALSE(parse(*phase, std::string("random"), {}).value);
    EXPECT_EQ(parse(*phase, std::string("45"), {}).value, 45.0);
}

} // namespace
