/*
 * Describes a drawing's settings in English prose fit for a paper's methods section. The helpers
 * turn single values into phrases, adding visual angles where a display is given, and
 * methodsParagraph strings them together in reading order. Most clauses bring their own leading
 * comma or semicolon, so one can be left out without upsetting the sentence, but moving one can.
 * The paragraph ends with the settings changed from their defaults and those of each layer.
 */
#include "pattern/records/methods_text.h"

#include "pattern/settings/layers.h"

#include "pattern/geometry/signal_region.h"
#include "pattern/settings/setting_table.h"

#include <cmath>
#include <numbers>
#include <string_view>

namespace glass {

namespace {

std::string rounded(double value, double step = 0.01)
{
    // Rounds to a multiple of the step, halves away from zero: 3.14159 at 0.01 is 314.159 steps,
    // so 314, which gives 3.14.
    return numberText(std::round(value / step) * step);
}

// A length in pixels, and in degrees or minutes of arc where a display is given.
std::string lengthText(double pixels, const std::optional<Display> &display)
{
    std::string text = rounded(pixels) + " px";
    if (!display)
        return text;
    // At 40 pixels per degree, 10 px is 0.25 degrees and reads as 15 arcmin, while 80 px reads as
    // 2°.
    const double degrees = pixels / display->pixelsPerDegree;
    return text + " (" +
           (degrees < 1 ? rounded(degrees * 60) + " arcmin" : rounded(degrees) + "°") + ")";
}

// A setting's value as the list of changed settings gives it: the choice's name, yes or no, or
// the number with its unit.
std::string valueText(const Setting &setting, double value, const std::optional<Display> &display)
{
    switch (setting.kind) {
    case SettingKind::Choice:
        // The value must be an index into the choices; it is not checked here.
        return setting.choices[std::size_t(value)];
    case SettingKind::Switch:
        return value != 0 ? "yes" : "no";
    case SettingKind::Numbers:
        // Qualified because the function being defined hides the one of the same name in the
        // enclosing namespace.
        return glass::valueText(setting, SettingValue(value));
    case SettingKind::Whole:
    case SettingKind::Real:
        break;
    }
    if (setting.isLength())
        return lengthText(value, display);
    // A density needs the finer step: one dot per 20 by 20 block is 0.0025 per square pixel, which
    // a step of 0.01 would round to 0. The figure per square degree is worked out from the
    // unrounded value.
    if (setting.isDensity())
        return rounded(value, 1e-6) + " per px²" +
               (display
                    ? " (" + rounded(value * display->pixelsPerDegree * display->pixelsPerDegree) +
                          " per deg²)"
                    : std::string());
    const std::string_view unit = setting.unit;
    if (unit == "percent")
        return rounded(value) + " %";
    if (unit == "degree")
        return rounded(value) + "°";
    // These units are not words that a reader would expect after the number, so it stands alone.
    if (unit.empty() || unit == "kind" || unit == "exponent")
        return rounded(value);
    // The plural is formed with an s, and only a value of exactly 1 is singular.
    return rounded(value) + " " + std::string(unit) + (value == 1 ? "" : "s");
}

// "squares of side 2 px", "discs of diameter 3 px", "Gaussian blobs of σ 1 px".
std::string dotsText(const Settings &settings, const std::optional<Display> &display)
{
    switch (settings.stimulus.dotShape) {
    case DotShape::Square:
        return "squares of side " + lengthText(settings.dotSize, display);
    case DotShape::Round:
        return "discs of diameter " + lengthText(settings.dotSize, display);
    case DotShape::Gaussian:
    case DotShape::Gabor:
    case DotShape::Dog:
        break;
    }
    const Stimulus &stimulus = settings.stimulus;
    // Without a sigma of its own, a smooth dot takes half the dot size: a dot size of 6 px gives σ
    // 3 px.
    const double sigma = stimulus.dotSigma.value_or(settings.dotSize / 2);
    if (stimulus.dotShape == DotShape::Dog)
        return "balanced differences of Gaussians (centre σ " + lengthText(sigma, display) +
               ", surround 1.6 σ, no net contrast)";
    // A carrier wavelength that is not given is 4 sigma, so 12 px for a σ of 3 px. A phase of 0
    // that was given counts as given: the test asks whether there is a phase, not whether it
    // differs from zero.
    if (stimulus.dotShape == DotShape::Gabor)
        return "Gabor elements (a Gaussian envelope of σ " + lengthText(sigma, display) +
               " times a cosine carrier of wavelength " +
               lengthText(stimulus.carrierPeriod.value_or(4 * sigma), display) +
               ", its stripes at " + rounded(stimulus.carrierAngle) + "° to the dipole, " +
               (stimulus.carrierPhase ? "phase " + rounded(*stimulus.carrierPhase) + "°"
                                      : "each element's phase random") +
               ")";
    return "Gaussian blobs of σ " + lengthText(sigma, display);
}

std::string polarityText(const Stimulus &stimulus)
{
    const std::string dark = std::to_string(stimulus.dark), light = std::to_string(stimulus.light);
    switch (stimulus.polarity) {
    case Polarity::Dark:
        return "dark (grey level " + dark + ")";
    case Polarity::Light:
        return "light (grey level " + light + ")";
    case Polarity::Mixed:
        return "dark (" + dark + ") or light (" + light +
               "), half the dipoles light, chosen at random";
    // Opposite leaves the switch for the return below, so the function still ends in a return if
    // the value matches no case.
    case Polarity::Opposite:
        break;
    }
    return "one dark (" + dark + ") and one light (" + light + ") in each dipole";
}

} // namespace

std::string methodsParagraph(const Settings &settings, const std::optional<Display> &display,
                             int frames, int fps)
{
    const Stimulus &stimulus = settings.stimulus;
    const bool subpixel = stimulus.geometry == Geometry::Subpixel;
    std::string text = "Stimuli were Glass patterns drawn with glasspattern " +
                       std::string(GLASS_VERSION) + " in " +
                       (subpixel ? "subpixel geometry (dipoles about real points, dots covering "
                                   "pixels in part)"
                                 : "pixel geometry (dots and partners on whole pixels)") +
                       " on a canvas of " + std::to_string(settings.width) + " × " +
                       std::to_string(settings.height) + " px";
    // Angles are worked out from the canvas in pixels: 800 px at 40 pixels per degree is 20°.
    if (display)
        text += " (" + rounded(settings.width / display->pixelsPerDegree) + "° × " +
                rounded(settings.height / display->pixelsPerDegree) + "° at " +
                rounded(display->pixelsPerDegree) + " px per degree)";
    text += ". ";
    // Midpoints per square pixel: a density's, or one a block.
    const double density = stimulus.density && subpixel
                               ? *stimulus.density
                               : 1 / (double(settings.blockX) * double(settings.blockY));
    // An aperture limits the area to its annulus, but never to more than the canvas. On 200 by 200
    // px with radii 50 and 100, the annulus is pi * (10000 - 2500), about 23562 px², below the
    // canvas's 40000; at 0.01 per px² that makes about 236 in all. The annulus is not clipped to
    // the canvas shape, so the number stays an estimate.
    double area = double(settings.width) * double(settings.height);
    if (stimulus.aperture > 0)
        area = std::min(area, std::numbers::pi * (stimulus.aperture * stimulus.aperture -
                                                  stimulus.inner * stimulus.inner));
    const int dots = stimulus.groupDots;
    // Two dots are called a dipole; any other number is written as a group on a line, whose
    // distance is that between neighbours, not between its ends.
    text +=
        std::string(dots == 2 ? "Dipoles (pairs of dots " : "Groups of ") +
        (dots == 2 ? "" : std::to_string(dots) + " dots on a line, neighbours ") +
        lengthText(settings.distance, display) + " apart) were laid " +
        (placementOf(stimulus) == Placement::Uniform ? "at uniform random points"
                                                     : "on a jittered grid") +
        " at " + rounded(density, 1e-6) + " per px²" +
        (display ? " (" + rounded(density * display->pixelsPerDegree * display->pixelsPerDegree) +
                       " per deg²)"
                 : std::string()) +
        ", about " + numberText(std::round(density * area)) + " in all";
    if (stimulus.aperture > 0)
        text += ", within an annulus from " + lengthText(stimulus.inner, display) + " to " +
                lengthText(stimulus.aperture, display) + " in radius" +
                (stimulus.apertureEdge > 0 ? " whose contrast faded by a raised cosine over " +
                                                 lengthText(stimulus.apertureEdge, display)
                                           : std::string());
    // The percentage refers to the dipoles in the signal region if there is one, and otherwise to
    // all of them. The flow's name is looked up by the enum's number, so FlowNames must keep the
    // order of the enum.
    text += ". " + std::to_string(stimulus.coherence) +
            (hasSignalRegion(stimulus) ? " % of those whose midpoint lay in the signal region"
                                       : " % of them") +
            " (the signal) followed a " + FlowNames[int(stimulus.flow)] + " flow turned by " +
            rounded(settings.phi) + "° (0° radial, 90° circular for the spiral flow)";
    // Zero jitter adds no words. The same figure means a standard deviation for Gaussian noise but
    // the largest turn for uniform noise, so the wording must follow the shape.
    if (stimulus.jitter > 0)
        text += " with " +
                std::string(stimulus.jitterShape == JitterShape::Gaussian
                                ? "normal orientation noise of SD "
                                : "uniform orientation noise up to ") +
                rounded(stimulus.jitter) + "°";
    text += "; the rest were " +
            std::string(stimulus.noise == Noise::Pairs ? "pairs in random directions"
                                                       : "unpaired random dots") +
            ". The dots were " + dotsText(settings, display) + ", " + polarityText(stimulus) +
            ", on a background of " + std::to_string(stimulus.background) + " (grey levels of 255" +
            (stimulus.gamma != 1 ? ", drawn in luminance for a gamma of " + rounded(stimulus.gamma)
                                 : std::string()) +
            ")";
    // The three values are cone contrasts or channel levels depending on the colour space, and
    // each wording names its own. Only the light dot's values are listed, since the dark dot has
    // the opposite contrasts.
    if (const std::optional<DotColour> &colour = stimulus.colour)
        text += colour->space == ColourSpace::Lms
                    ? ", in colour: a light dot of L, M and S cone contrasts " +
                          rounded(colour->values[0]) + ", " + rounded(colour->values[1]) + " and " +
                          rounded(colour->values[2]) +
                          " against the grey background through the monitor's calibration, a "
                          "dark dot of the opposite contrasts"
                    : ", in colour: a light dot of red, green and blue levels " +
                          rounded(colour->values[0]) + ", " + rounded(colour->values[1]) + " and " +
                          rounded(colour->values[2]) +
                          ", a dark dot of the opposite contrasts in linear levels";
    // Gabor and difference-of-Gaussians dots are described as added whatever the blend setting
    // says.
    if (subpixel)
        text += std::string(", ") + (stimulus.blend == Blend::Add ||
                                             stimulus.dotShape == DotShape::Gabor ||
                                             stimulus.dotShape == DotShape::Dog
                                         ? "their contrasts added"
                                         : "each painted over those before it");
    text += ".";
    // A lifetime above one frame brings in this sentence even for a single frame. A frame rate of
    // zero or less is left out.
    if (stimulus.lifetime > 1 || frames > 1) {
        text += " Each sequence had " + std::to_string(frames) + " frame" +
                (frames == 1 ? "" : "s") +
                (fps > 0 ? " at " + std::to_string(fps) + " frames per second" : std::string());
        if (stimulus.lifetime > 1)
            text +=
                ", each dipole living " + std::to_string(stimulus.lifetime) + " frames, staggered";
        const FrameSchedule &schedule = settings.stimulus.schedule;
        // Worked out first because it follows the number of unique patterns when there is one: 4
        // patterns of 3 frames read "they showed 4 unique patterns, each shown for 3 frames, in a
        // fixed cycle". Without that number, a sentence part of its own gives the frames per
        // pattern.
        const std::string each =
            schedule.framesPerPattern > 1
                ? ", each shown for " + std::to_string(schedule.framesPerPattern) + " frames"
                : std::string();
        if (schedule.uniquePatterns)
            text += "; they showed " + std::to_string(*schedule.uniquePatterns) +
                    " unique pattern" + (*schedule.uniquePatterns == 1 ? "" : "s") + each +
                    (schedule.order == PatternOrder::Shuffle
                         ? ", in an order shuffled afresh on each pass through them"
                         : ", in a fixed cycle");
        else if (!each.empty())
            text += "; each pattern was shown for " + std::to_string(schedule.framesPerPattern) +
                    " frames";
        text += ".";
    }
    std::string changed;
    for (const Setting &setting : SettingTable) {
        // This reads the setting as stored, whereas the metadata records its effective value.
        // Optional settings without a value are skipped before the value is used.
        const SettingValue value = setting.access.get(settings);
        if (value == setting.defaultValue() || !value)
            continue;
        changed += (changed.empty() ? "" : "; ") + std::string(setting.name) + " " +
                   valueText(setting, *value, display);
    }
    text += changed.empty() ? " Every setting was at its default."
                            : " Settings other than the defaults: " + changed + ".";
    // Each layer lists all the values given for it, even those equal to a default, because they
    // stand against the settings above and not against the defaults.
    if (settings.stimulus.layers) {
        const auto &layers = settings.stimulus.layers->layers;
        text += " The picture held " + std::to_string(layers.size()) +
                " layers drawn in this order, each laid from a seed of its own with the settings "
                "above but for its own:";
        for (std::size_t n = 0; n < layers.size(); ++n) {
            std::string own;
            for (const auto &[setting, given] : layers[n].given)
                if (given.value)
                    own += (own.empty() ? "" : "; ") + std::string(setting->name) + " " +
                           valueText(*setting, *given.value, display);
            // Layers are numbered from 0, as in the metadata's array. Each ends in a semicolon
            // except the last, which closes the sentence.
            text += " layer " + std::to_string(n) + ", " + (own.empty() ? "none" : own) +
                    (n + 1 == layers.size() ? "." : ";");
        }
    }
    return text;
}

} // namespace glass
