#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glass {

// Values given as a comma-separated list whose items are single values or ranges
// start:end[:step], both ends included, step 1 by default ("0,45,90", "0:90:15", "1:3").
// A list may hold at most MaxValues values; anything else throws UsageError.
constexpr std::size_t MaxValues = 10000;

// Whole numbers as the window reads them.
std::vector<std::int32_t> parseWholeList(std::string_view text);
// Decimal numbers, ranges stepping by a decimal (0:1:0.25), both ends included within rounding.
std::vector<double> parseDecimalList(std::string_view text);
// Names separated by commas, as they are.
std::vector<std::string> splitList(std::string_view text);
// Seeds: whole numbers from 0 to 2^64 - 1.
std::vector<std::uint64_t> parseSeedList(std::string_view text);

} // namespace glass
