#include "pattern/settings/setting_table.h"

#include "base/printable_text.h"
#include "base/user_error.h"

#include <algorithm>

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

void checkValue(const Setting &setting, std::int64_t value, Spelling spelling)
{
    if (setting.kind != SettingKind::Whole)
        return;
    if (value < setting.min || value > setting.max)
        throw UserError(spelled(setting, spelling) + " must be from " +
                        std::to_string(setting.min) + " to " + std::to_string(setting.max) +
                        ", not " + std::to_string(value));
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
    if (setting.kind == SettingKind::Whole &&
        (setting.min != std::numeric_limits<std::int32_t>::min() ||
         setting.max != std::numeric_limits<std::int32_t>::max()))
        text += ", from " + std::to_string(setting.min) + " to " + std::to_string(setting.max);
    const SettingValue value = setting.defaultValue();
    text += " (default ";
    if (!value)
        text += setting.whenNotGiven;
    else if (setting.kind == SettingKind::Choice)
        text += setting.choices[std::size_t(*value)];
    else if (setting.kind == SettingKind::Switch)
        text += *value != 0 ? "on" : "off";
    else
        text += std::to_string(*value);
    return text + ")";
}

namespace detail {

void checkInner(const Settings &settings, Spelling spelling)
{
    const Stimulus &stimulus = settings.stimulus.get();
    const std::string inner = spelled("inner", spelling);
    const std::string aperture = spelled("aperture", spelling);
    if (stimulus.aperture == 0 && stimulus.inner != 0)
        throw UserError(inner + " needs " + aperture + ": with " + aperture +
                        " 0 there is no aperture");
    if (stimulus.aperture > 0 && (stimulus.inner < 0 || stimulus.inner >= stimulus.aperture))
        throw UserError(inner + " must be from 0 to " + std::to_string(stimulus.aperture - 1) +
                        ", not " + std::to_string(stimulus.inner));
}

void checkPolarity(const Settings &settings, Spelling spelling)
{
    if (settings.stimulus.get().polarity == Polarity::Opposite && settings.type == 1)
        throw UserError(spelled("polarity", spelling) + " opposite needs " +
                        spelled("type", spelling) + " dots: a line has only one level");
}

} // namespace detail

} // namespace glass
