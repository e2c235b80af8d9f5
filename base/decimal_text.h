#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glass {

// A decimal number read as std::from_chars reads one (no blanks, no '+', no hex), or nothing
// when the text is not one whole or is out of a double's range.
std::optional<double> parseDecimal(std::string_view text);
// The shortest text that reads back as `value`, as std::to_chars writes it: fixed or
// scientific, whichever is shorter, fixed on a tie.
std::string shortestDecimal(double value);

// The same from the C library alone (strtod, snprintf), for a standard library that lacks the
// floating-point forms of from_chars and to_chars (the browser build's); the native build
// checks them against the standard's.
std::optional<double> parseDecimalPortably(std::string_view text);
std::string shortestDecimalPortably(double value);

} // namespace glass
