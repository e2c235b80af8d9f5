/*
 * Works out what a monitor must show for coloured dots, as linear levels of red, green and blue.
 * monitorColoursOf settles each channel's gamma, turns the grey background into linear levels,
 * then finds the contrast a light dot adds, either straight from RGB levels or through the inverse
 * of the cone matrix. The light and dark colours follow from background and contrast, and those
 * that will be drawn are checked against the range 0 to 1 before the result is returned.
 */
#include "pattern/settings/monitor_colours.h"

#include "base/exact_math.h"
#include "base/user_error.h"
#include "pattern/settings/setting_table.h"

#include <cmath>
#include <string>

namespace glass {

Triple MonitorColours::light() const
{
    return {background[0] + contrast[0], background[1] + contrast[1], background[2] + contrast[2]};
}

// The dark dot mirrors the light one about the background: with 0.5 and a contrast of 0.05, light
// is 0.55 and dark 0.45. Neither is clipped here.
Triple MonitorColours::dark() const
{
    return {background[0] - contrast[0], background[1] - contrast[1], background[2] - contrast[2]};
}

Triple times(const Matrix3 &m, const Triple &v)
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

std::optional<Matrix3> inverseOf(const Matrix3 &m)
{
    // The cofactors are laid out already transposed, so dividing them by the determinant gives the
    // inverse directly. The determinant is expanded along the first row, which is why it takes
    // entries 0, 3 and 6 of this array.
    const Matrix3 cofactors = {
        m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    const double det = m[0] * cofactors[0] + m[1] * cofactors[3] + m[2] * cofactors[6];
    double scale = 0;
    for (const double entry : m)
        scale = std::max(scale, std::abs(entry));
    // A determinant grows with the cube of the entries, so the limit does too, and a matrix in
    // other units gets the same verdict. For 0.001 times the identity the determinant is 1e-9 and
    // the limit 1e-21, so it passes. Written as a negation, the test also turns away a zero matrix
    // and one with NaN in it.
    if (!(std::abs(det) > 1e-12 * scale * scale * scale))
        return std::nullopt;
    Matrix3 inverse;
    for (std::size_t n = 0; n < 9; ++n)
        inverse[n] = cofactors[n] / det;
    return inverse;
}

namespace {

std::string tripleText(const Triple &values)
{
    return numberText(values[0]) + "," + numberText(values[1]) + "," + numberText(values[2]);
}

std::string colourText(const DotColour &colour)
{
    return named("colour", std::string(ColourSpaceNames[int(colour.space)]) + ":" +
                               tripleText(colour.values));
}

double linearOf(double level, double gamma)
{
    // At gamma 1 the power is skipped and the level is just divided; at gamma 2, level 51 gives
    // 0.2 squared, 0.04.
    return gamma == 1 ? level / 255 : exact::pow(level / 255, gamma);
}

// A linear level a hair outside 0..1 is the arithmetic's, not the colour's.
constexpr double Slack = 1e-9;

void checkInGamut(const DotColour &colour, const Triple &levels, bool light)
{
    for (std::size_t c = 0; c < 3; ++c)
        if (!(levels[c] >= -Slack && levels[c] <= 1 + Slack))
            throw UserError(
                colourText(colour) +
                " is outside the monitor's gamut: " + (light ? "a light" : "a dark") + " dot's " +
                ChannelNames[c] + " channel would be " +
                numberText(std::round(levels[c] * 1e4) / 1e4) + " of its linear range 0 to 1; " +
                (colour.space == ColourSpace::Rgb && !light
                     ? "a dark dot takes the opposite of the light dot's contrast these levels "
                       "give: draw light dots (" +
                           named("polarity", "light") + ") or move " + named("background")
                     : "use a smaller contrast or move " + named("background")));
}

} // namespace

MonitorColours monitorColoursOf(const Stimulus &stimulus)
{
    // The stimulus must have a colour: it is read without a test.
    const DotColour &colour = *stimulus.colour;
    MonitorColours monitor{};
    monitor.backgroundLevel = float(stimulus.background);
    if (stimulus.rgbGamma) {
        for (std::size_t c = 0; c < 3; ++c)
            if (!((*stimulus.rgbGamma)[c] > 0 && (*stimulus.rgbGamma)[c] <= 10))
                throw UserError(named("rgb_gamma") + "'s " + ChannelNames[c] +
                                " gamma must be above 0 and at most 10, not " +
                                numberText((*stimulus.rgbGamma)[c]));
        // A gamma of 1 beside rgb_gamma passes, and rgb_gamma is the one used.
        if (stimulus.gamma != 1)
            throw UserError(named("gamma") + " and " + named("rgb_gamma") +
                            " both give the gamma: give one");
        monitor.gamma = *stimulus.rgbGamma;
    } else {
        monitor.gamma = {stimulus.gamma, stimulus.gamma, stimulus.gamma};
    }
    // One grey level can give three different linear levels, as each channel has its own gamma.
    for (std::size_t c = 0; c < 3; ++c)
        monitor.background[c] = linearOf(stimulus.background, monitor.gamma[c]);
    if (colour.space == ColourSpace::Rgb) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double level = colour.values[c];
            if (!(level >= 0 && level <= 255))
                throw UserError(colourText(colour) + ": its " + ChannelNames[c] +
                                " level must be from 0 to 255, not " + numberText(level));
            // The contrast is negative in a channel where the colour is darker than the
            // background.
            monitor.contrast[c] = linearOf(level, monitor.gamma[c]) - monitor.background[c];
        }
    } else {
        if (!stimulus.rgbToLms)
            throw UserError(colourText(colour) + " is in cone contrast: give the monitor's " +
                            named("rgb_to_lms") + ", nine numbers row by row");
        const Matrix3 &toLms = *stimulus.rgbToLms;
        const std::optional<Matrix3> toRgb = inverseOf(toLms);
        if (!toRgb)
            throw UserError(named("rgb_to_lms") +
                            " has no inverse: no levels give a cone excitation through it");
        // Cone contrast is relative to what the background excites, so the background goes through
        // the matrix first. With the identity as matrix, a background of 0.5 and contrasts of 0.1,
        // each excitation is 0.5, each change 0.05, and the light dot 0.55 in every channel.
        const Triple lms = times(toLms, monitor.background);
        Triple change;
        for (std::size_t c = 0; c < 3; ++c) {
            // A black background excites no cone, so a cone contrast on it is refused here.
            if (!(lms[c] > 0))
                throw UserError(colourText(colour) + ": the background excites " + ConeNames[c] +
                                " cones by " + numberText(lms[c]) + " through " +
                                named("rgb_to_lms") +
                                "; cone contrast needs an excitation above 0");
            change[c] = lms[c] * colour.values[c];
        }
        monitor.contrast = times(*toRgb, change);
    }
    // Only the polarities drawn must be shown; Gabor and band-pass dots show both signs, and
    // layers may draw either.
    const bool signedDots =
        stimulus.dotShape == DotShape::Gabor || stimulus.dotShape == DotShape::Dog;
    const bool anyPolarity = signedDots || stimulus.layers != nullptr;
    // A polarity that is neither Light nor Dark passes both conditions, so both colours are
    // checked.
    if (anyPolarity || stimulus.polarity != Polarity::Dark)
        checkInGamut(colour, monitor.light(), true);
    if (anyPolarity || stimulus.polarity != Polarity::Light)
        checkInGamut(colour, monitor.dark(), false);
    return monitor;
}

} // namespace glass
