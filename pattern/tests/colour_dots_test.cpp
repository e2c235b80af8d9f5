// Colour drawings: each channel is the grey drawing of that channel's levels and gamma, for every
// blend and dot shape (blending is linear in the light of each channel), and the calibration
// turns cone contrasts into levels and back.

#include "pattern/drawing/drawing.h"
#include "pattern/settings/monitor_colours.h"
#include "pattern/settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace glass;

namespace {

struct ChannelCase {
    const char *name;
    DotShape shape;
    Blend blend;
    Polarity polarity;
};

class ColourChannels : public testing::TestWithParam<ChannelCase>
{};

// A light dot of rgb levels (R, G, B) on a grey background, drawn in colour, against three grey
// drawings of the same seed, each with that channel's level as light and its gamma.
TEST_P(ColourChannels, EachChannelIsTheGreyDrawingOfItsLevelAndGamma)
{
    const ChannelCase &c = GetParam();
    Settings colour;
    colour.width = 161;
    colour.height = 127;
    Stimulus &stimulus = colour.stimulus;
    stimulus.geometry = Geometry::Subpixel;
    stimulus.dotShape = c.shape;
    stimulus.dotSigma = 1.3;
    stimulus.blend = c.blend;
    stimulus.polarity = c.polarity;
    stimulus.background = 120;
    stimulus.aperture = 70;
    stimulus.apertureEdge = 12;
    stimulus.colour = DotColour{ColourSpace::Rgb, {170, 96, 141}};
    stimulus.rgbGamma = std::array<double, 3>{1.0, 2.2, 2.6};
    Drawing drawn;
    drawn.draw(colour, 77);
    ASSERT_NE(drawn.colour(), nullptr);
    for (std::size_t channel = 0; channel < 3; ++channel) {
        Settings grey = colour;
        grey.stimulus.colour.reset();
        grey.stimulus.rgbGamma.reset();
        const double gamma = (*stimulus.rgbGamma)[channel];
        grey.stimulus.gamma = gamma;
        grey.stimulus.light = int(stimulus.colour->values[channel]);
        Drawing expected;
        expected.draw(grey, 77);
        ASSERT_EQ(drawn.store().Dipoles.size(), expected.store().Dipoles.size());
        double worst = 0;
        for (int y = 0; y < colour.height; ++y)
            for (int x = 0; x < colour.width; ++x)
                worst = std::max(worst, std::abs(double(drawn.colour()->row(y)[3 * x + channel]) -
                                                 double(expected.levels()->row(y)[x])));
        // floats of the sign's scale against floats of the level's
        EXPECT_LT(worst, 2e-3) << c.name << ", channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShapesAndBlends, ColourChannels,
    testing::Values(ChannelCase{"squares over", DotShape::Square, Blend::Over, Polarity::Light},
                    ChannelCase{"gaussians added", DotShape::Gaussian, Blend::Add, Polarity::Light},
                    ChannelCase{"round over", DotShape::Round, Blend::Over, Polarity::Light},
                    ChannelCase{"gabors", DotShape::Gabor, Blend::Over, Polarity::Light},
                    ChannelCase{"dogs", DotShape::Dog, Blend::Over, Polarity::Light}),
    [](const testing::TestParamInfo<ChannelCase> &row) {
        std::string name = row.param.name;
        for (char &ch : name)
            ch = ch == ' ' ? '_' : ch;
        return name;
    });

// Cone contrasts through a matrix and back: the light colour's excitations are the background's
// times 1 + c, the dark's times 1 - c.
TEST(MonitorColours, ConeContrastsComeBackThroughTheMatrix)
{
    Stimulus stimulus;
    stimulus.background = 140;
    stimulus.polarity = Polarity::Mixed;
    stimulus.gamma = 2.3;
    stimulus.colour = DotColour{ColourSpace::Lms, {0.05, -0.03, 0.4}};
    stimulus.rgbToLms = Matrix3{13.2, 38.1, 4.9, 5.6, 31.4, 7.1, 0.35, 1.9, 21.6};
    const MonitorColours monitor = monitorColoursOf(stimulus);
    const Triple background = times(*stimulus.rgbToLms, monitor.background);
    const Triple light = times(*stimulus.rgbToLms, monitor.light());
    const Triple dark = times(*stimulus.rgbToLms, monitor.dark());
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(light[c] / background[c] - 1, stimulus.colour->values[c], 1e-12);
        EXPECT_NEAR(dark[c] / background[c] - 1, -stimulus.colour->values[c], 1e-12);
        EXPECT_NEAR(monitor.background[c], std::pow(140 / 255.0, 2.3), 1e-15);
    }
    const std::optional<Matrix3> inverse = inverseOf(*stimulus.rgbToLms);
    ASSERT_TRUE(inverse);
    const Triple back = times(*inverse, light);
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(back[c], monitor.light()[c], 1e-14);
    EXPECT_FALSE(inverseOf(Matrix3{1, 2, 3, 2, 4, 6, 0, 0, 1}));
}

} // namespace
