#include "plan/value_list.h"

#include "base/printable_text.h"
#include "pattern/random/random_source.h"
#include "pattern/settings/settings.h"
#include "plan/usage_error.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace glass {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::int64_t parseWhole(std::string_view text)
{
    if (const std::optional<std::int32_t> angle = toWholeNumber(text))
        return *angle;
    throw UsageError(notWholeNumber(text));
}

std::int64_t parseSeed(std::string_view text)
{
    // Seeds above 2^63 - 1 are kept in the same bits; only their order matters here.
    if (const std::optional<std::uint64_t> seed = toSeed(text))
        return std::int64_t(*seed ^ (std::uint64_t{1} << 63)); // unsigned order as signed order
    throw UsageError(notASeed(text));
}

// The values of a list, with parse mapping each number to an order-preserving 64-bit key.
template <class Parse> std::vector<std::int64_t> parseList(std::string_view text, Parse parse)
{
    std::vector<std::int64_t> values;
    for (std::string_view item : split(text, ',')) {
        const std::vector<std::string_view> bounds = split(item, ':');
        if (bounds.size() > 3)
            throw UsageError(printable(item) + " is not a value or a range start:end[:step]");
        const std::int64_t start = parse(bounds[0]);
        const std::int64_t end = bounds.size() > 1 ? parse(bounds[1]) : start;
        std::uint64_t step = 1;
        if (bounds.size() == 3) {
            const auto [stepEnd, error] =
                std::from_chars(bounds[2].data(), bounds[2].data() + bounds[2].size(), step);
            if (bounds[2].empty() || error != std::errc{} ||
                stepEnd != bounds[2].data() + bounds[2].size() || step == 0)
                throw UsageError(printable(bounds[2]) + " is not a step: a whole number above 0");
        }
        if (end < start)
            throw UsageError("the range " + printable(item) + " ends before it starts");
        // Counted before anything is expanded, so a range of billions is refused at once; the
        // steps after the start are counted, as all 2^64 values would not fit in a count.
        const std::uint64_t steps = (std::uint64_t(end) - std::uint64_t(start)) / step;
        if (steps >= MaxValues - values.size())
            throw UsageError(printable(text) + " holds more than " + std::to_string(MaxValues) +
                             " values");
        for (std::uint64_t n = 0; n <= steps; ++n)
            values.push_back(std::int64_t(std::uint64_t(start) + n * step));
    }
    return values;
}

} // namespace

std::vector<std::int32_t> parseWholeList(std::string_view text)
{
    std::vector<std::int32_t> values;
    for (std::int64_t value : parseList(text, parseWhole))
        values.push_back(std::int32_t(value));
    return values;
}

namespace {

// Digits after the point of a plain decimal ("0.25": 2), or nothing for one with an exponent.
std::optional<int> decimalsOf(std::string_view text)
{
    if (text.find_first_of("eE") != std::string_view::npos)
        return std::nullopt;
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos)
        return 0;
    std::size_t end = point + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return int(end - point - 1);
}

} // namespace

std::vector<double> parseDecimalList(std::string_view text)
{
    auto number = [](std::string_view part) {
        if (const std::optional<double> value = toDecimalNumber(part))
            return *value;
        throw UsageError(printable(part) + " is not a number");
    };
    std::vector<double> values;
    for (std::string_view item : split(text, ',')) {
        const std::vector<std::string_view> bounds = split(item, ':');
        if (bounds.size() > 3)
            throw UsageError(printable(item) + " is not a value or a range start:end[:step]");
        const double start = number(bounds[0]);
        const double end = bounds.size() > 1 ? number(bounds[1]) : start;
        const double step = bounds.size() == 3 ? number(bounds[2]) : 1;
        if (end < start)
            throw UsageError("the range " + printable(item) + " ends before it starts");
        if (!(step > 0))
            throw UsageError(printable(bounds[2]) + " is not a step: a number above 0");
        // The end counts when a step lands on it within rounding: 0:1:0.1 ends at 1.
        const double steps = std::floor((end - start) / step * (1 + 1e-12) + 1e-9);
        if (!(steps < double(MaxValues - values.size())))
            throw UsageError(printable(text) + " holds more than " + std::to_string(MaxValues) +
                             " values");
        // Each value as a person writing the list out would mean it: start + n * step rounded
        // to the decimals of the start and the step (0:1:0.1 gives 0.3, not 0.30000000000000004).
        const std::optional<int> startDecimals = decimalsOf(bounds[0]);
        const std::optional<int> stepDecimals =
            bounds.size() == 3 ? decimalsOf(bounds[2]) : std::optional<int>(0);
        for (std::size_t n = 0; n <= std::size_t(steps); ++n) {
            double value = start + double(n) * step;
            if (n > 0 && startDecimals && stepDecimals) {
                char digits[400];
                std::snprintf(digits, sizeof digits, "%.*f",
                              std::max(*startDecimals, *stepDecimals), value);
                value = std::strtod(digits, nullptr);
            }
            values.push_back(value);
        }
    }
    return values;
}

std::vector<std::string> splitList(std::string_view text)
{
    std::vector<std::string> items;
    for (std::string_view item : split(text, ','))
        items.emplace_back(item);
    if (items.size() > MaxValues)
        throw UsageError(printable(text) + " holds more than " + std::to_string(MaxValues) +
                         " values");
    return items;
}

std::vector<std::uint64_t> parseSeedList(std::string_view text)
{
    std::vector<std::uint64_t> seeds;
    for (std::int64_t key : parseList(text, parseSeed))
        seeds.push_back(std::uint64_t(key) ^ (std::uint64_t{1} << 63));
    return seeds;
}

} // namespace glass
