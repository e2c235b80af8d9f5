/*
 * Looks settings up in SettingTable, turns their values into text, and refuses combinations the
 * drawing cannot take. The walks over the table read a value through its row's access, as an
 * optional double, so one loop serves members of different types. checkStimulus goes row by row,
 * range first and then the row's rule; checkRules runs the rules alone and expects values already
 * in range. The rules in detail are reached through the rows' check pointers. A refusal is thrown
 * as a UserError that names the setting, and the Settings passed in are not changed.
 */
#include "pattern/settings/setting_table.h"

#include "base/decimal_text.h"
#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/settings/display.h"
#include "pattern/settings/layers.h"
#include "pattern/settings/monitor_colours.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace glass {

const Setting *findSetting(std::string_view name)
{
    // Exact, case-sensitive match on the underscore spelling: "dot_size" is found, "dot-size" is
    // not. The pointer leads into the static table, so the caller does not free it.
    for (const Setting &setting : SettingTable)
        if (name == setting.name)
            return &setting;
    return nullptr;
}

std::string numberText(double value)
{
    // An infinity equals its own trunc, so the bound keeps it, and numbers past 64 bits, away from
    // a cast that would be undefined. NaN fails the first comparison. -3.0 gives "-3"; 12.5 goes
    // on to shortestDecimal.
    if (value == std::trunc(value) && std::abs(value) < 9.2e18)
        return std::to_string(std::int64_t(value));
    return shortestDecimal(value);
}

std::string valueText(const Setting &setting, SettingValue value)
{
    // Not given: the word that stands in for it ("random"), or none.
    if (!value)
        return setting.whenNotGiven &&
                       std::string_view(setting.whenNotGiven).find(' ') == std::string_view::npos
                   ? setting.whenNotGiven
                   : "none";
    // The sign is tested before the cast to size_t, and the bound before the lookup, so an index
    // with no name gives "none" instead of reading past the names.
    if (setting.kind == SettingKind::Choice)
        return *value >= 0 && std::size_t(*value) < setting.choices.size()
                   ? setting.choices[std::size_t(*value)]
                   : "none";
    if (setting.kind == SettingKind::Switch)
        return *value != 0 ? "yes" : "no";
    if (setting.kind == SettingKind::Numbers) {
        // The double is only the list's index. A word of -1 adds no prefix: a colour reads
        // "lms:0.1,-0.1,0", three gammas read "2.2,2.2,2.2".
        const NumberList &list = numberListOf(*value);
        std::string text = list.word >= 0 && std::size_t(list.word) < setting.choices.size()
                               ? std::string(setting.choices[std::size_t(list.word)]) + ":"
                               : std::string();
        for (std::size_t n = 0; n < list.values.size(); ++n)
            text += (n == 0 ? "" : ",") + numberText(list.values[n]);
        return text;
    }
    return numberText(*value);
}

SettingValue effectiveValue(const Setting &setting, const Settings &settings)
{
    // The stored value wins. With none stored, a row without a standIn stays empty; placement has
    // one and gets the index of the placement in effect.
    const SettingValue value = setting.access.get(settings);
    return !value && setting.standIn ? setting.standIn(settings) : value;
}

std::string valueText(const Setting &setting, const Settings &settings)
{
    // Takes the stored value and not effectiveValue, so a placement left out reads "none" here.
    return valueText(setting, setting.access.get(settings));
}

void checkValue(const Setting &setting, double value)
{
    // A choice, switch or list passes untested: its double is an index or a flag, to which min and
    // max do not apply.
    if (!setting.isNumber())
        return;
    // Both ends are allowed. Written as "not inside" so that NaN, for which both comparisons are
    // false, is refused too.
    if (!(value >= double(setting.min) && value <= double(setting.max)))
        throw UserError(named(setting.name) + " must be from " + std::to_string(setting.min) +
                        " to " + std::to_string(setting.max) + ", not " + numberText(value));
    if (setting.nonZero && value == 0)
        throw UserError(named(setting.name) + " must not be 0");
}

std::string choiceList(std::span<const char *const> names)
{
    std::string list;
    // Testing n == 0 first keeps a single name free of " or ". Two names give "a or b", three "a,
    // b or c", none an empty string.
    for (std::size_t n = 0; n < names.size(); ++n)
        list += (n == 0 ? "" : n + 1 == names.size() ? " or " : ", ") + std::string(names[n]);
    return list;
}

std::int64_t parseChoice(const Setting &setting, std::string_view text)
{
    for (std::size_t n = 0; n < setting.choices.size(); ++n)
        if (text == setting.choices[n])
            return std::int64_t(n);
    throw UserError(named(setting.name) + " is " + choiceList(setting.choices) + ", not " +
                    printable(text));
}

void checkStimulus(const Settings &settings)
{
    // Range and rule run together, row by row, so a rule can read a setting whose own range is
    // tested only later: geometry's rule reads min_separation, further down the table.
    for (const Setting &setting : SettingTable) {
        // This skips the row's rule as well as its range. A check put on a first field would run
        // from checkRules only.
        if (setting.firstField)
            continue;
        // An optional setting left out has no number to test, but its rule below still runs.
        if (const SettingValue value = setting.access.get(settings))
            checkValue(setting, *value);
        if (setting.check)
            setting.check(settings);
    }
    checkLayers(settings);
}

void checkRules(const Settings &settings)
{
    // No row is skipped here and no range is tested. A rule that several rows share runs once for
    // each of them.
    for (const Setting &setting : SettingTable)
        if (setting.check)
            setting.check(settings);
    checkLayers(settings);
}

std::string lengthNames()
{
    std::vector<std::string> names;
    // The test is on the unit, so a new row in "pixel" joins the list by itself; in this table the
    // list runs from block_x to carrier_period.
    for (const Setting &setting : SettingTable)
        if (setting.isLength())
            names.push_back(named(setting.name));
    std::string list;
    for (std::size_t n = 0; n < names.size(); ++n)
        list += (n == 0 ? "" : n + 1 == names.size() ? " and " : ", ") + names[n];
    return list;
}

std::string markedHelp(std::string_view help)
{
    std::string text;
    for (std::size_t at = 0; at < help.size();) {
        const std::size_t open = help.find('`', at);
        // With no opening quote, open + 1 would wrap round to 0 and find an earlier quote again,
        // so the miss is handed on as a missing close.
        const std::size_t close = open == help.npos ? open : help.find('`', open + 1);
        // Reached with no quote left or with an unpaired one. The rest is copied as it stands, a
        // stray backquote included.
        if (close == help.npos) {
            text += help.substr(at);
            break;
        }
        // In "below `aperture`" open is 6 and close 15: "below " is copied, the eight characters
        // from 7 go to named, and the next search would start at 16, the end.
        text += std::string(help.substr(at, open - at)) +
                named(help.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return text;
}

std::string rangeAndDefault(const Setting &setting)
{
    std::string text;
    // One limit of its own is enough to print both: aperture sets only min and shows ", from 0 to
    // 2147483647".
    if (setting.isNumber() && (setting.min != std::numeric_limits<std::int32_t>::min() ||
                               setting.max != std::numeric_limits<std::int32_t>::max()))
        text += ", from " + std::to_string(setting.min) + " to " + std::to_string(setting.max);
    const SettingValue value = setting.defaultValue();
    // The whole phrase is shown here, "the canvas centre", where valueText would say "none". A row
    // with an empty default must have whenNotGiven, since a null pointer cannot become a string.
    return text + " (default " + (value ? valueText(setting, value) : setting.whenNotGiven) + ")";
}

namespace detail {

void checkInner(const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus;
    const std::string inner = named("inner");
    const std::string aperture = named("aperture");
    // The row of inner sets no min, so negative values get as far as this rule.
    if (stimulus.aperture == 0 && stimulus.inner != 0)
        throw UserError(inner + " needs " + aperture + ": with " + aperture +
                        " 0 there is no aperture");
    const bool subpixel = stimulus.geometry == Geometry::Subpixel;
    // For an aperture of 100 the message says "from 0 to 99" in pixel geometry and "from 0 to
    // below 100" in subpixel geometry, where 99.5 is allowed.
    if (stimulus.aperture > 0 && (stimulus.inner < 0 || stimulus.inner >= stimulus.aperture))
        throw UserError(inner + " must be from 0 to " +
                        (subpixel ? "below " + numberText(stimulus.aperture)
                                  : numberText(stimulus.aperture - 1)) +
                        ", not " + numberText(stimulus.inner));
}

void checkGeometry(const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus;
    const std::string subpixel = named("geometry", "subpixel");
    const std::string mask = named("signal_mask");
    // This branch ends in a return, so the tests after it hold for subpixel geometry only.
    if (stimulus.geometry == Geometry::Pixel) {
        if (stimulus.signalMask)
            throw UserError(mask + " needs " + subpixel);
        // What only subpixel geometry draws, as the table marks it.
        for (const Setting &setting : SettingTable) {
            if (!setting.needsSubpixel && !setting.subpixelChoice)
                continue;
            const SettingValue value = setting.access.get(settings);
            // Optionals are compared, so an optional setting that is given differs from its empty
            // default whatever its number.
            if (setting.needsSubpixel && value != setting.defaultValue())
                throw UserError(named(setting.name) + " needs " + subpixel);
            if (setting.subpixelChoice && valueText(setting, value) == setting.subpixelChoice)
                throw UserError(named(setting.name) + " " + setting.subpixelChoice + " needs " +
                                subpixel);
        }
        // A row can name one subpixelChoice, and dot_shape's is gaussian, so its other two
        // subpixel shapes are tested by hand.
        if (stimulus.dotShape == DotShape::Gabor || stimulus.dotShape == DotShape::Dog)
            throw UserError(named("dot_shape") + " " +
                            DotShapeNames[std::size_t(stimulus.dotShape)] + " needs " + subpixel);
        // Decimals only real points can draw.
        for (const Setting &setting : SettingTable) {
            // Defaults pass through this test as well: a Real setting whose default had decimals
            // would make every pixel drawing fail.
            if (setting.kind != SettingKind::Real)
                continue;
            const SettingValue given = setting.access.get(settings);
            if (!given)
                continue;
            const double value = *given;
            if (value != std::trunc(value))
                throw UserError(named(setting.name) + " " + numberText(value) + ": decimals need " +
                                subpixel + "; pixel geometry takes whole numbers");
        }
        return;
    }
    // 1 is the index of "lines" in TypeNames.
    if (settings.type == 1)
        throw UserError(named("type") + " lines is drawn in pixel geometry only: " + subpixel +
                        " draws dots");
    if (settings.randomDotsOnly)
        throw UserError(named("random_dots_only") +
                        " draws the pixel geometry's field: it has no subpixel form");
    if (stimulus.apertureEdge > 0 && stimulus.aperture == 0)
        throw UserError(named("aperture_edge") + " needs " + named("aperture") + ": with " +
                        named("aperture") + " 0 there is no edge to fade");
    // The row of dot_size has no limits of its own, so 0 and negative sizes are stopped here, and
    // NaN with them.
    if (!(settings.dotSize > 0))
        throw UserError(named("dot_size") + " must be above 0 in subpixel geometry, not " +
                        numberText(settings.dotSize));
    if (!(settings.distance >= 0))
        throw UserError(named("distance") + " must be 0 or more in subpixel geometry, not " +
                        numberText(settings.distance));
    // placementOf gives the placement in effect, so this covers one left out as well as one given.
    if (stimulus.density && placementOf(stimulus) != Placement::Uniform)
        throw UserError(named("density") +
                        " sets how many points uniform placement lays: leave out " +
                        named("placement") + " grid");
    if (stimulus.density && !(*stimulus.density > 0))
        throw UserError(named("density") + " must be above 0, not " +
                        numberText(*stimulus.density));
    if (stimulus.signalMask && (stimulus.signalMask->width() != settings.width ||
                                stimulus.signalMask->height() != settings.height))
        throw UserError(mask + " is " + std::to_string(stimulus.signalMask->width()) + " x " +
                        std::to_string(stimulus.signalMask->height()) +
                        " pixels; it must be the canvas's " + std::to_string(settings.width) +
                        " x " + std::to_string(settings.height));
    if (stimulus.degrees != Degrees::Constant) {
        const std::string degrees = named("degrees") + " " + DegreesNames[int(stimulus.degrees)];
        if (!(stimulus.viewingDistancePx > 0))
            throw UserError(degrees + " needs the display: " + displayAdvice());
        if (stimulus.edge != Edge::Dots)
            throw UserError(degrees + " needs " + named("edge") +
                            " dots: whole dipoles would leave the canvas where degrees widen");
        if (stimulus.minSeparation > 0)
            throw UserError(degrees + " keeps no " + named("min_separation") + ": it holds with " +
                            named("degrees") + " constant");
    }
    if (stimulus.dotSigma && !(*stimulus.dotSigma > 0))
        throw UserError(named("dot_sigma") + " must be above 0, not " +
                        numberText(*stimulus.dotSigma));
}

void checkDepth(const Settings &settings)
{
    const std::int32_t depth = settings.stimulus.depth;
    // 12 is within the row's range and is refused here.
    if (depth != 8 && depth != 16)
        throw UserError(named("depth") + " is 8 or 16, not " + std::to_string(depth));
}

void checkGamma(const Settings &settings)
{
    if (!(settings.stimulus.gamma > 0))
        throw UserError(named("gamma") + " must be above 0, not " +
                        numberText(settings.stimulus.gamma));
}

void checkSignalRegion(const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus;
    // An outer radius of 0 means no bound, so there is nothing to compare. Equal radii are
    // refused.
    if (stimulus.signalOuter > 0 && stimulus.signalInner >= stimulus.signalOuter)
        throw UserError(named("signal_inner") + " must be below " + named("signal_outer") + " " +
                        numberText(stimulus.signalOuter) + ", not " +
                        numberText(stimulus.signalInner));
}

void checkLifetime(const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus;
    // A longer lifetime in pixel geometry is left to checkGeometry, through the row's
    // needsSubpixel.
    if (stimulus.lifetime <= 1 || stimulus.geometry != Geometry::Subpixel)
        return;
    const std::string lifetime = named("lifetime") + " " + std::to_string(stimulus.lifetime);
    if (placementOf(stimulus) != Placement::Uniform)
        throw UserError(lifetime + " needs uniform placement: leave out " + named("placement") +
                        " grid");
    if (stimulus.minSeparation > 0)
        throw UserError(lifetime + " keeps no " + named("min_separation") +
                        ": dipoles of different ages are laid apart from each other");
}

void checkGroupDots(const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus;
    if (stimulus.groupDots > 2 && stimulus.noise == Noise::Dots)
        throw UserError(named("group_dots") + " " + std::to_string(stimulus.groupDots) + " needs " +
                        named("noise") +
                        " pairs: noise dots pair a dot with a point, which makes no group");
}

void checkFlowMatrix(const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus;
    // The identity counts as no matrix given and passes with any flow; 1, 0, 0, -1 needs the
    // linear one.
    const bool identity = stimulus.flowXX == 1 && stimulus.flowXY == 0 && stimulus.flowYX == 0 &&
                          stimulus.flowYY == 1;
    if (!identity && stimulus.flow != Flow::Linear)
        throw UserError("the matrix " + named("flow_xx") + " .. " + named("flow_yy") + " needs " +
                        named("flow", "linear") + ": the other flows take none");
    // Only the all-zero matrix is refused. A singular one such as 1, 0, 0, 0 passes.
    if (stimulus.flow == Flow::Linear && stimulus.flowXX == 0 && stimulus.flowXY == 0 &&
        stimulus.flowYX == 0 && stimulus.flowYY == 0)
        throw UserError("the matrix " + named("flow_xx") + " .. " + named("flow_yy") +
                        " is all 0: the linear flow has no direction anywhere");
}

void checkCarrier(const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus, plain;
    // Period and phase count as soon as they are given, a phase of 0 included; the angle counts
    // only when it differs from its default.
    const bool carried = stimulus.carrierPeriod || stimulus.carrierPhase ||
                         stimulus.carrierAngle != plain.carrierAngle;
    if (carried && stimulus.dotShape != DotShape::Gabor)
        throw UserError(named("carrier_period") + ", " + named("carrier_angle") + " and " +
                        named("carrier_phase") + " shape Gabor dots: give " +
                        named("dot_shape", "gabor"));
}

void checkModulation(const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus, plain;
    const bool shaped = stimulus.modulationPeriod != plain.modulationPeriod ||
                        stimulus.modulationAngle != plain.modulationAngle ||
                        stimulus.modulationPhase != plain.modulationPhase ||
                        stimulus.modulationAmplitude != plain.modulationAmplitude;
    if (stimulus.modulation == Modulation::None && shaped)
        throw UserError(named("modulation_period") + ", " + named("modulation_angle") + ", " +
                        named("modulation_phase") + " and " + named("modulation_amplitude") +
                        " shape a modulation: give " + named("coherence_modulation") +
                        " sine or square");
    // The period divides the distance in the modulation's formula, and the row's min of 0 lets 0
    // through.
    if (stimulus.modulation != Modulation::None && !(stimulus.modulationPeriod > 0))
        throw UserError(named("modulation_period") + " must be above 0 for a modulation");
}

void checkSchedule(const Settings &settings)
{
    if (settings.stimulus.schedule.order == PatternOrder::Shuffle &&
        !settings.stimulus.schedule.uniquePatterns)
        throw UserError(named("pattern_order") + " shuffle shuffles each pass over " +
                        named("unique_patterns") + ": give how many there are");
}

void checkColour(const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus;
    // Without a colour only the calibration is refused; light and dark are free to differ from
    // their defaults.
    if (!stimulus.colour) {
        if (stimulus.rgbToLms || stimulus.rgbGamma)
            throw UserError(named("rgb_to_lms") + " and " + named("rgb_gamma") +
                            " calibrate a colour: give " + named("colour"));
        return;
    }
    const Stimulus plain;
    if (stimulus.light != plain.light || stimulus.dark != plain.dark)
        throw UserError(named("light") + " and " + named("dark") +
                        " are grey levels: " + named("colour") + " gives the dots' levels");
    // Refused here, before drawing, with the colour and the channel named.
    monitorColoursOf(stimulus);
}

void checkPolarity(const Settings &settings)
{
    if (settings.stimulus.polarity == Polarity::Opposite && settings.type == 1)
        throw UserError(named("polarity") + " opposite needs " + named("type") +
                        " dots: a line has only one level");
}

} // namespace detail

} // namespace glass
