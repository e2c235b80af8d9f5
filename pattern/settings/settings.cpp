/*
 * Turns typed text into numbers, giving an empty optional rather than an exception when the text
 * does not fit. Both readers first trim spaces and tabs from the ends; the whole-number one then
 * parses sign and magnitude apart, while the decimal one hands the rest to parseDecimal.
 */
#include "pattern/settings/settings.h"

#include "base/decimal_text.h"
#include "base/printable_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace glass {

static bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::optional<std::int32_t> toWholeNumber(std::string_view text)
{
    std::string_view digits = text;
    while (!digits.empty() && isBlank(digits.front()))
        digits.remove_prefix(1);
    while (!digits.empty() && isBlank(digits.back()))
        digits.remove_suffix(1);
    bool negative = false;
    // Only one sign is taken, and from_chars reads no sign into an unsigned type, so "+-5" and "-
    // 5" both fail.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Magnitude in 64 bits so that -2147483648 is accepted; from_chars stops at the first
    // non-digit and reports values beyond 64 bits as out of range.
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    // The end check turns away "12x", where from_chars succeeds with 12 and stops at the x.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        magnitude > limit)
        return std::nullopt;
    // Negated in 64 bits, since 2147483648 itself does not fit std::int32_t.
    return negative ? std::int32_t(-std::int64_t(magnitude)) : std::int32_t(magnitude);
}

std::optional<double> toDecimalNumber(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return parseDecimal(text);
}

std::string notWholeNumber(std::string_view text)
{
    return printable(text) + " is not a whole number from -2147483648 to 2147483647";
}

} // namespace glass
