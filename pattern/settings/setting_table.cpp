#include "pattern/settings/setting_table.h"

#include "base/decimal_text.h"
#include "base/printable_text.h"
#include "base/user_error.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace glass {

const Setting *findSetting(std::string_view name)
{
    for (const Setting &setting : SettingTable)
        if (name == setting.name)
            return &setting;
    return nullptr;
}

std::string spelled(std::string_view name, Spelling spelling)
{
    std::string text(name);
    if (spelling == Spelling::Keyword)
        return text;
    std::replace(text.begin(), text.end(), '_', '-');
    return "--" + text;
}

std::string spelled(const Setting &setting, Spelling spelling)
{
    return spelled(setting.name, spelling);
}

std::string numberText(double value)
{
    if (value == std::trunc(value) && std::abs(value) < 9.2e18)
        return std::to_string(std::int64_t(value));
    return shortestDecimal(value);
}

std::string valueText(const Setting &setting, SettingValue value)
{
    if (!value)
        return "none";
    if (setting.kind == SettingKind::Choice)
        return *value >= 0 && std::size_t(*value) < setting.choices.size()
                   ? setting.choices[std::size_t(*value)]
                   : "none";
    if (setting.kind == SettingKind::Switch)
        return *value != 0 ? "yes" : "no";
    return numberText(*value);
}

SettingValue effectiveValue(const Setting &setting, const Settings &settings)
{
    const SettingValue value = setting.access.get(settings);
    return !value && setting.standIn ? setting.standIn(settings) : value;
}

std::string valueText(const Setting &setting, const Settings &settings)
{
    return valueText(setting, setting.access.get(settings));
}

void checkValue(const Setting &setting, double value, Spelling spelling)
{
    if (!setting.isNumber())
        return;
    if (!(value >= double(setting.min) && value <= double(setting.max)))
        throw UserError(spelled(setting, spelling) + " must be from " +
                        std::to_string(setting.min) + " to " + std::to_string(setting.max) +
                        ", not " + numberText(value));
    if (setting.nonZero && value == 0)
        throw UserError(spelled(setting, spelling) + " must not be 0");
}

std::string choiceList(std::span<const char *const> names)
{
    std::string list;
    for (std::size_t n = 0; n < names.size(); ++n)
        list += (n == 0 ? "" : n + 1 == names.size() ? " or " : ", ") + std::string(names[n]);
    return list;
}

std::int64_t parseChoice(const Setting &setting, std::string_view text, Spelling spelling)
{
    for (std::size_t n = 0; n < setting.choices.size(); ++n)
        if (text == setting.choices[n])
            return std::int64_t(n);
    throw UserError(spelled(setting, spelling) + " is " + choiceList(setting.choices) + ", not " +
                    printable(text));
}

void checkStimulus(const Settings &settings, Spelling spelling)
{
    for (const Setting &setting : SettingTable) {
        if (setting.firstField)
            continue;
        if (const SettingValue value = setting.access.get(settings))
            checkValue(setting, *value, spelling);
        if (setting.check)
            setting.check(settings, spelling);
    }
}

void checkRules(const Settings &settings, Spelling spelling)
{
    for (const Setting &setting : SettingTable)
        if (setting.check)
            setting.check(settings, spelling);
}

std::string rangeAndDefault(const Setting &setting)
{
    std::string text;
    if (setting.isNumber() && (setting.min != std::numeric_limits<std::int32_t>::min() ||
                               setting.max != std::numeric_limits<std::int32_t>::max()))
        text += ", from " + std::to_string(setting.min) + " to " + std::to_string(setting.max);
    const SettingValue value = setting.defaultValue();
    return text + " (default " + (value ? valueText(setting, value) : setting.whenNotGiven) + ")";
}

namespace detail {

void checkInner(const Settings &settings, Spelling spelling)
{
    const Stimulus &stimulus = settings.stimulus;
    const std::string inner = spelled("inner", spelling);
    const std::string aperture = spelled("aperture", spelling);
    if (stimulus.aperture == 0 && stimulus.inner != 0)
        throw UserError(inner + " needs " + aperture + ": with " + aperture +
                        " 0 there is no aperture");
    const bool subpixel = stimulus.geometry == Geometry::Subpixel;
    if (stimulus.aperture > 0 && (stimulus.inner < 0 || stimulus.inner >= stimulus.aperture))
        throw UserError(inner + " must be from 0 to " +
                        (subpixel ? "below " + numberText(stimulus.aperture)
                                  : numberText(stimulus.aperture - 1)) +
                        ", not " + numberText(stimulus.inner));
}

void checkGeometry(const Settings &settings, Spelling spelling)
{
    const Stimulus &stimulus = settings.stimulus;
    const std::string subpixel =
        spelling == Spelling::Option ? "--geometry subpixel" : "geometry='subpixel'";
    const std::string mask = spelled("signal_mask", spelling);
    if (stimulus.geometry == Geometry::Pixel) {
        if (stimulus.signalMask)
            throw UserError(mask + " needs " + subpixel);
        // What only subpixel geometry draws, as the table marks it.
        for (const Setting &setting : SettingTable) {
            if (!setting.needsSubpixel && !setting.subpixelChoice)
                continue;
            const SettingValue value = setting.access.get(settings);
            if (setting.needsSubpixel && value != setting.defaultValue())
                throw UserError(spelled(setting, spelling) + " needs " + subpixel);
            if (setting.subpixelChoice && valueText(setting, value) == setting.subpixelChoice)
                throw UserError(spelled(setting, spelling) + " " + setting.subpixelChoice +
                                " needs " + subpixel);
        }
        // Decimals only real points can draw.
        for (const Setting &setting : SettingTable) {
            if (setting.kind != SettingKind::Real)
                continue;
            const SettingValue given = setting.access.get(settings);
            if (!given)
                continue;
            const double value = *given;
            if (value != std::trunc(value))
                throw UserError(spelled(setting, spelling) + " " + numberText(value) +
                                ": decimals need " + subpixel +
                                "; pixel geometry takes whole numbers");
        }
        return;
    }
    if (settings.type == 1)
        throw UserError(spelled("type", spelling) +
                        " lines is drawn in pixel geometry only: " + subpixel + " draws dots");
    if (settings.randomDotsOnly)
        throw UserError(spelled("random_dots_only", spelling) +
                        " draws the pixel geometry's field: it has no subpixel form");
    if (stimulus.apertureEdge > 0 && stimulus.aperture == 0)
        throw UserError(spelled("aperture_edge", spelling) + " needs " +
                        spelled("aperture", spelling) + ": with " + spelled("aperture", spelling) +
                        " 0 there is no edge to fade");
    if (!(settings.dotSize > 0))
        throw UserError(spelled("dot_size", spelling) +
                        " must be above 0 in subpixel geometry, not " +
                        numberText(settings.dotSize));
    if (!(settings.distance >= 0))
        throw UserError(spelled("distance", spelling) +
                        " must be 0 or more in subpixel geometry, not " +
                        numberText(settings.distance));
    if (stimulus.density && placementOf(stimulus) != Placement::Uniform)
        throw UserError(spelled("density", spelling) +
                        " sets how many points uniform placement lays: leave out " +
                        spelled("placement", spelling) + " grid");
    if (stimulus.density && !(*stimulus.density > 0))
        throw UserError(spelled("density", spelling) + " must be above 0, not " +
                        numberText(*stimulus.density));
    if (stimulus.signalMask && (stimulus.signalMask->width() != settings.width ||
                                stimulus.signalMask->height() != settings.height))
        throw UserError(mask + " is " + std::to_string(stimulus.signalMask->width()) + " x " +
                        std::to_string(stimulus.signalMask->height()) +
                        " pixels; it must be the canvas's " + std::to_string(settings.width) +
                        " x " + std::to_string(settings.height));
    if (stimulus.degrees != Degrees::Constant) {
        const std::string degrees =
            spelled("degrees", spelling) + " " + DegreesNames[int(stimulus.degrees)];
        if (!(stimulus.viewingDistancePx > 0))
            throw UserError(degrees + " needs the display: give " +
                            (spelling == Spelling::Option
                                 ? "--ppd, or --viewing-distance-cm, --screen-width-cm and "
                                   "--screen-width-px"
                                 : "ppd, or viewing_distance_cm, screen_width_cm and "
                                   "screen_width_px"));
        if (stimulus.edge != Edge::Dots)
            throw UserError(degrees + " needs " + spelled("edge", spelling) +
                            " dots: whole dipoles would leave the canvas where degrees widen");
        if (stimulus.minSeparation > 0)
            throw UserError(degrees + " keeps no " + spelled("min_separation", spelling) +
                            ": it holds with " + spelled("degrees", spelling) + " constant");
    }
    if (stimulus.dotSigma && !(*stimulus.dotSigma > 0))
        throw UserError(spelled("dot_sigma", spelling) + " must be above 0, not " +
                        numberText(*stimulus.dotSigma));
}

void checkDepth(const Settings &settings, Spelling spelling)
{
    const std::int32_t depth = settings.stimulus.depth;
    if (depth != 8 && depth != 16)
        throw UserError(spelled("depth", spelling) + " is 8 or 16, not " + std::to_string(depth));
}

void checkGamma(const Settings &settings, Spelling spelling)
{
    if (!(settings.stimulus.gamma > 0))
        throw UserError(spelled("gamma", spelling) + " must be above 0, not " +
                        numberText(settings.stimulus.gamma));
}

void checkSignalRegion(const Settings &settings, Spelling spelling)
{
    const Stimulus &stimulus = settings.stimulus;
    if (stimulus.signalOuter > 0 && stimulus.signalInner >= stimulus.signalOuter)
        throw UserError(spelled("signal_inner", spelling) + " must be below " +
                        spelled("signal_outer", spelling) + " " +
                        numberText(stimulus.signalOuter) + ", not " +
                        numberText(stimulus.signalInner));
}

void checkLifetime(const Settings &settings, Spelling spelling)
{
    const Stimulus &stimulus = settings.stimulus;
    if (stimulus.lifetime <= 1 || stimulus.geometry != Geometry::Subpixel)
        return;
    const std::string lifetime =
        spelled("lifetime", spelling) + " " + std::to_string(stimulus.lifetime);
    if (placementOf(stimulus) != Placement::Uniform)
        throw UserError(lifetime + " needs uniform placement: leave out " +
                        spelled("placement", spelling) + " grid");
    if (stimulus.minSeparation > 0)
        throw UserError(lifetime + " keeps no " + spelled("min_separation", spelling) +
                        ": dipoles of different ages are laid apart from each other");
}

void checkGroupDots(const Settings &settings, Spelling spelling)
{
    const Stimulus &stimulus = settings.stimulus;
    if (stimulus.groupDots > 2 && stimulus.noise == Noise::Dots)
        throw UserError(spelled("group_dots", spelling) + " " +
                        std::to_string(stimulus.groupDots) + " needs " +
                        spelled("noise", spelling) +
                        " pairs: noise dots pair a dot with a point, which makes no group");
}

void checkPolarity(const Settings &settings, Spelling spelling)
{
    if (settings.stimulus.polarity == Polarity::Opposite && settings.type == 1)
        throw UserError(spelled("polarity", spelling) + " opposite needs " +
                        spelled("type", spelling) + " dots: a line has only one level");
}

} // namespace detail

} // namespace glass
