/*
 * Turns what a user gives for a setting into the value the settings hold, with the text to show
 * for it. parse picks a path by the type of the input: strings go to text, which sorts them by the
 * setting's kind, while plain numbers and lists go straight to number and numbers, where strings
 * of digits end up too. A choice becomes its index, a switch 1 or 0 and a list of numbers the id
 * of a stored list, so all travel as a double. settingsOf runs parse over a whole set of inputs,
 * then applies the display and checks the rules that span settings.
 */
#include "pattern/settings/setting_input.h"

#include "base/printable_text.h"
#include "base/user_error.h"

#include <cmath>

namespace glass {

namespace {

// What the setting takes, as a message says it.
std::string what(const Setting &setting)
{
    switch (setting.kind) {
    case SettingKind::Choice:
        return "a name: " + choiceList(setting.choices);
    case SettingKind::Switch:
        return "yes or no";
    case SettingKind::Numbers:
        return setting.choices.empty() ? std::to_string(setting.count) + " numbers"
                                       : choiceList(setting.choices) + " with a colon and " +
                                             std::to_string(setting.count) + " numbers";
    case SettingKind::Whole:
    case SettingKind::Real:
        break;
    }
    return "a number";
}

std::string prefixed(const Setting &setting, const std::string &message)
{
    return named(setting.name) + ": " + message;
}

GivenValue number(const Setting &setting, double value, const std::string &text,
                  const InputContext &context)
{
    // This comes before the whole-number test because infinity equals its own truncation and would
    // pass it.
    if (!std::isfinite(value))
        throw InputError(named(setting.name) + " takes a finite number, not " + numberText(value));
    if (setting.kind == SettingKind::Whole && value != std::trunc(value))
        throw InputError(named(setting.name) + " takes a whole number, not " + numberText(value));
    GivenValue given{value, text, false};
    // With a display, a density is per square degree.
    if (setting.isDensity() && context.display) {
        // At 48 pixels per degree a square degree holds 2304 pixels, so 23.04 per square degree
        // becomes 0.01 per pixel. The range check below therefore sees the density per pixel,
        // while the text keeps the number as given.
        given.value = value / (context.display->pixelsPerDegree * context.display->pixelsPerDegree);
        given.inOtherUnit = true;
    }
    checkValue(setting, *given.value);
    return given;
}

// Numbers, each finite, as many as the row takes.
GivenValue numbers(const Setting &setting, std::int32_t word, const std::vector<double> &values,
                   const std::string &text)
{
    // The count is checked here, not while splitting the text, so that strings and ready-made
    // lists obey the same rule.
    if (int(values.size()) != setting.count)
        throw InputError(prefixed(setting, "takes " + what(setting) + ", not " +
                                               std::to_string(values.size()) + " in " +
                                               printable(text)));
    for (const double value : values)
        if (!std::isfinite(value))
            throw InputError(prefixed(setting, "takes finite numbers, not " + numberText(value)));
    const NumberList list{word, values};
    // The value is the list's id, not one of its numbers; numberListOf gives the list back.
    return {numberListId(list), text, false};
}

// "word:n,n,n" or "n,n,n".
GivenValue numbersGiven(const Setting &setting, const std::string &text)
{
    std::int32_t word = -1;
    std::string_view rest = text;
    if (!setting.choices.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view name = rest.substr(0, colon);
        // Without a colon the loop does not run, word stays -1 and the text is refused. That also
        // means colon is a real position when the prefix is cut off below.
        for (std::size_t n = 0; n < setting.choices.size() && colon != rest.npos; ++n)
            if (name == setting.choices[n])
                word = std::int32_t(n);
        if (word < 0)
            throw InputError(prefixed(setting, "takes " + what(setting) + " such as " +
                                                   setting.choices[0] + ":0.1,-0.1,0, not " +
                                                   printable(text)));
        rest.remove_prefix(colon + 1);
    }
    std::vector<double> values;
    // The bound is <= so that a comma at the end still leaves an item to read: "1,2," has size 4,
    // and after the 2 the next item starts at 4 and is empty. With < it would be dropped without a
    // word.
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t comma = std::min(rest.find(',', at), rest.size());
        const std::string_view item = rest.substr(at, comma - at);
        const std::optional<double> value = toDecimalNumber(item);
        if (!value)
            throw InputError(
                prefixed(setting, printable(item) + " in " + printable(text) + " is not a number"));
        values.push_back(*value);
        at = comma + 1;
    }
    return numbers(setting, word, values, text);
}

GivenValue text(const Setting &setting, const std::string &text, const InputContext &context)
{
    if (setting.kind == SettingKind::Choice)
        try {
            // The index of the choice is kept as a double, and a refusal is rethrown as an
            // InputError, the type used here for text that does not read.
            return {double(parseChoice(setting, text)), text, false};
        } catch (const UserError &error) {
            throw InputError(error.marked());
        }
    if (setting.kind == SettingKind::Switch) {
        if (text == "yes" || text == "no")
            return {text == "yes" ? 1.0 : 0.0, text, false};
        throw InputError(prefixed(setting, "is yes or no, not " + printable(text)));
    }
    // An optional setting not given, or given as what stands in for it ("random").
    if (setting.isOptional() && (text.empty() || text == setting.whenNotGiven))
        return {std::nullopt, text, false};
    if (setting.kind == SettingKind::Numbers)
        return numbersGiven(setting, text);
    // Units are looked for only on lengths. A length without one falls through to the plain
    // numbers below and counts as pixels.
    if (const LengthUnit *unit = setting.isLength() ? lengthUnitOf(text) : nullptr) {
        const std::string digits =
            text.substr(0, text.size() - std::string_view(unit->suffix).size());
        const std::optional<double> inUnit = toDecimalNumber(digits);
        if (!inUnit)
            throw InputError(prefixed(setting, printable(text) + " is not a number with a unit"));
        // lengthInPixels would refuse this too, but here the message can quote the text as the
        // user typed it.
        if (unit->perDegree != 0 && !context.display)
            throw InputError(prefixed(
                setting, printable(text) + " is in degrees of visual angle: " + displayAdvice()));
        // A Whole length must come to whole pixels in any geometry, a Real one only in pixel
        // geometry. So when a Real length is refused for this, the geometry is the reason, and
        // passing the kind below makes the message say so.
        const bool whole = setting.kind != SettingKind::Real || context.pixelGeometry;
        double pixels = 0;
        try {
            pixels = lengthInPixels(named(setting.name), *inUnit, *unit, context.display, whole,
                                    setting.kind == SettingKind::Real, displayAdvice());
        } catch (const UserError &error) {
            throw InputError(error.marked());
        }
        // The text keeps the number as given even where rounding moves the pixels: with
        // roundLengths at 48 pixels per degree, 0.3deg is stored as 14 pixels beside its own 0.3.
        const std::string given = numberText(*inUnit) + unit->suffix;
        try {
            // The range is checked in pixels after rounding, so a small length that rounds to 0 is
            // judged as 0.
            checkValue(setting, pixels);
        } catch (const UserError &error) { // in pixels, and as given
            throw UserError(error.marked() + " (" + given + ")");
        }
        return {pixels, given, unit->perDegree != 0};
    }
    if (setting.kind == SettingKind::Whole) {
        if (const std::optional<std::int32_t> whole = toWholeNumber(text))
            return number(setting, *whole, text, context);
        // A decimal, or a whole number beyond 32 bits: said against the setting's own range.
        if (const std::optional<double> decimal = toDecimalNumber(text))
            return number(setting, *decimal, text, context);
        throw InputError(prefixed(setting, notWholeNumber(text)));
    }
    // Only Real settings get this far, since the other kinds have returned or thrown above.
    if (const std::optional<double> decimal = toDecimalNumber(text))
        return number(setting, *decimal, text, context);
    throw InputError(prefixed(setting, printable(text) + " is not a number"));
}

} // namespace

GivenValue parse(const Setting &setting, const Input &value, const InputContext &context)
{
    // With no input, an optional setting stays without a value, while another takes its default
    // along with the text for it.
    if (std::holds_alternative<std::monostate>(value)) {
        if (setting.isOptional())
            return {std::nullopt, "", false};
        return {setting.defaultValue(), valueText(setting, setting.defaultValue()), false};
    }
    if (const auto *given = std::get_if<std::string>(&value))
        return text(setting, *given, context);
    if (const auto *yes = std::get_if<bool>(&value)) {
        if (setting.kind != SettingKind::Switch)
            throw InputError(named(setting.name) + " takes " + what(setting) + ", not yes or no");
        return {*yes ? 1.0 : 0.0, *yes ? "yes" : "no", false};
    }
    if (const auto *list = std::get_if<std::vector<double>>(&value)) {
        // A bare list has no place for the word, so a setting that needs one must be given as a
        // string.
        if (setting.kind != SettingKind::Numbers || !setting.choices.empty())
            throw InputError(named(setting.name) + " takes " + what(setting) +
                             ", not a list of numbers");
        // The numbers are joined by commas, the form numbersGiven reads, so a list and a string
        // are shown alike.
        std::string listed;
        for (std::size_t n = 0; n < list->size(); ++n)
            listed += (n == 0 ? "" : ",") + numberText((*list)[n]);
        return numbers(setting, -1, *list, listed);
    }
    const double given = std::get<double>(value);
    if (!setting.isNumber())
        throw InputError(named(setting.name) + " takes " + what(setting) + ", not a number");
    // The number has no unit: a length is taken as pixels, but a density is still converted when
    // there is a display.
    return number(setting, given, numberText(given), context);
}

Settings settingsOf(const std::vector<NamedInput> &given, const std::optional<Display> &display)
{
    Settings settings;
    InputContext context{display, false};
    auto geometry = Stimulus{}.geometry;
    // The geometry is found in a pass of its own because it decides whether Real lengths in
    // degrees must be whole pixels. Inputs come in any order, so in a single pass a length ahead
    // of the geometry would be read by the wrong rule. If geometry is given twice, the last one
    // counts.
    for (const NamedInput &input : given)
        if (input.setting->name == std::string_view("geometry"))
            geometry = Geometry(parse(*input.setting, input.value, context).value.value_or(0));
    context.pixelGeometry = geometry == Geometry::Pixel;
    for (const NamedInput &input : given)
        input.setting->access.set(settings, parse(*input.setting, input.value, context).value);
    // The distance depends on the model of degrees, so it waits until all inputs are set, and the
    // rules are checked last, on the complete settings.
    applyDisplay(settings, display);
    checkRules(settings);
    return settings;
}

} // namespace glass
