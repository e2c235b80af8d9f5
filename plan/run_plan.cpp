/*
 * Answers what combination n of a run is, either from a list of whole conditions or by counting
 * through the values of each setting. In the second case n is read as a number with one digit per
 * setting, whose base is the length of that setting's list. The texts shown and the settings drawn
 * must split n alike, or names would not match their drawings.
 */
#include "plan/run_plan.h"

#include "plan/value_list.h"

namespace glass {

// One value per setting makes exactly one combination, and no list is empty, which matters because
// the list lengths are used as divisors.
RunPlan::RunPlan()
{
    for (const Setting &setting : SettingTable) {
        const SettingValue value = setting.defaultValue();
        values[indexOf(setting)] = {{value, valueText(setting, value), false}};
    }
}

std::size_t RunPlan::combinations() const
{
    if (!listed.empty())
        return listed.size();
    std::size_t count = 1;
    for (const std::vector<GivenValue> &list : values) // stops before a product could wrap
        if ((count *= list.size()) > MaxValues)
            return MaxValues + 1;
    return count;
}

// Drops the digits of the later settings, then takes its own. If the last two settings have 3 and
// 2 values, n = 5 gives the last one 5 % 2 = 1 and the one before it 5 / 2 % 3 = 2.
const GivenValue &RunPlan::givenIn(const Setting &setting, std::size_t n) const
{
    if (!listed.empty())
        return listed[n].given[indexOf(setting)];
    // The digit of `setting` in n, the table's last setting changing fastest.
    for (std::size_t row = SettingTable.size(); row-- > indexOf(setting) + 1;)
        n /= values[row].size();
    const std::vector<GivenValue> &list = values[indexOf(setting)];
    return list[n % list.size()];
}

Settings RunPlan::settingsOf(std::size_t n) const
{
    // A listed condition is returned as it stands: the run's display, signal mask and layers are
    // not applied to it.
    if (!listed.empty())
        return listed[n].settings;
    Settings combination;
    for (std::size_t row = SettingTable.size(); row-- > 0;) {
        SettingTable[row].access.set(combination, values[row][n % values[row].size()].value);
        n /= values[row].size();
    }
    // Follows the loop, so that it works on the values of this combination and not on defaults.
    applyDisplay(combination, display);
    combination.stimulus.signalMask = signalMask;
    combination.stimulus.layers = layers;
    return combination;
}

bool RunPlan::varies(const Setting &setting) const
{
    // Counts the values as given, so the same value listed twice also varies.
    if (listed.empty())
        return values[indexOf(setting)].size() > 1;
    // Comparing with the first condition is enough: if none differs from it, all are equal.
    for (const Condition &condition : listed)
        if (setting.access.get(condition.settings) != setting.access.get(listed.front().settings))
            return true;
    return false;
}

bool RunPlan::givenWithUnit(const Setting &setting, std::size_t n) const
{
    return givenIn(setting, n).inOtherUnit;
}

std::string RunPlan::shownValue(const Setting &setting, std::size_t n) const
{
    const GivenValue &given = givenIn(setting, n);
    if (given.inOtherUnit)
        return given.text;
    return valueText(setting, effectiveValue(setting, settingsOf(n)));
}

bool RunPlan::maskVaries() const
{
    for (const Condition &condition : listed)
        if (condition.maskSha256 != listed.front().maskSha256)
            return true;
    return false;
}

std::string RunPlan::maskShown(std::size_t n) const
{
    if (!listed.empty())
        return listed[n].maskSha256.empty() ? "none" : listed[n].maskSha256;
    return "none";
}

std::string RunPlan::inFolder(const std::string &name) const
{
    return folder.empty() ? name : folder + "/" + name;
}

} // namespace glass
