/*
 * Checks stimulus settings and reads named choices, throwing a UserError that names the option at
 * the first thing wrong. checkStimulus passes single values through checkRange and adds rules that
 * tie one setting to another; parseChoice turns a name into its index and lists the accepted names
 * through choiceList when none matches.
 */
#include "pattern/settings/stimulus.h"

#include "base/printable_text.h"
#include "base/user_error.h"

#include <limits>

namespace glass {

static void checkRange(const char *option, std::int32_t value, Range range)
{
    if (value < range.min || value > range.max)
        throw UserError(std::string(option) + " must be from " + std::to_string(range.min) +
                        " to " + std::to_string(range.max) + ", not " + std::to_string(value));
}

void checkStimulus(const Stimulus &stimulus, int typeIndex)
{
    checkRange("--coherence", stimulus.coherence, CoherenceRange);
    checkRange("--aperture", stimulus.aperture, {0, std::numeric_limits<std::int32_t>::max()});
    if (stimulus.aperture == 0 && stimulus.inner != 0)
        throw UserError("--inner needs --aperture: with --aperture 0 there is no aperture");
    // With aperture 0 the upper bound would be -1 and even inner 0 would fail, so that case is
    // settled above.
    if (stimulus.aperture > 0)
        checkRange("--inner", stimulus.inner, {0, stimulus.aperture - 1});
    checkRange("--background", stimulus.background, LevelRange);
    checkRange("--dark", stimulus.dark, LevelRange);
    checkRange("--light", stimulus.light, LevelRange);
    if (stimulus.polarity == Polarity::Opposite && typeIndex == 1)
        throw UserError("--polarity opposite needs --type dots: a line has only one level");
}

// Joins the names as a sentence would: "dark, light, mixed or opposite".
std::string choiceList(std::span<const char *const> names)
{
    std::string list;
    for (std::size_t n = 0; n < names.size(); ++n)
        list += (n == 0 ? "" : n + 1 == names.size() ? " or " : ", ") + std::string(names[n]);
    return list;
}

// The match is exact, so case and blanks count. The index fits an enum only while both keep the
// same order: "mixed" gives 2, as Polarity::Mixed is.
int parseChoice(const char *option, std::span<const char *const> names, std::string_view text)
{
    for (std::size_t n = 0; n < names.size(); ++n)
        if (text == names[n])
            return int(n);
    throw UserError(std::string(option) + " is " + choiceList(names) + ", not " + printable(text));
}

} // namespace glass
