#include "base/decimal_text.h"

#include "base/platform.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace glass {

std::optional<double> parseDecimalPortably(std::string_view text)
{
    // -?digits[.digits]|.digits, then e[+-]digits: the whole text, else nothing.
    std::size_t at = 0;
    auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            ++at;
        return at - start;
    };
    if (at < text.size() && text[at] == '-')
        ++at;
    std::size_t whole = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        whole += digits();
    }
    if (whole == 0)
        return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (digits() == 0)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    const std::string copy(text);
    errno = 0;
    const double value = std::strtod(copy.c_str(), nullptr);
    // Beyond a double's range either way; subnormal values are read, as from_chars reads them.
    if (!std::isfinite(value) || (errno == ERANGE && value == 0))
        return std::nullopt;
    return value;
}

std::string shortestDecimalPortably(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    // The fewest significant digits that read back, correctly rounded: d.ddde[+-]x.
    char scientific[40];
    int precision = 1;
    for (; precision < 17; ++precision) {
        std::snprintf(scientific, sizeof scientific, "%.*e", precision - 1, value);
        if (std::strtod(scientific, nullptr) == value)
            break;
    }
    std::snprintf(scientific, sizeof scientific, "%.*e", precision - 1, value);
    const std::string text = scientific;
    const bool negative = text[0] == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t n = negative ? 1 : 0; n < e; ++n)
        if (text[n] != '.')
            digits += text[n];
    const int exponent = std::atoi(text.c_str() + e + 1);
    // Fixed: the digits with the point moved, padded with zeros.
    std::string fixed;
    const int count = int(digits.size());
    if (exponent >= count - 1) {
        // A whole number: as long as the digits padded with zeros, and of those texts the
        // nearest is its own exact digits.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", std::abs(value));
        fixed = whole;
    } else if (exponent >= 0)
        fixed = digits.substr(0, std::size_t(exponent + 1)) + "." +
                digits.substr(std::size_t(exponent + 1));
    else
        fixed = "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    const std::string sign = negative ? "-" : "";
    // Scientific as printf writes it: at least two digits of exponent.
    std::string shortScientific = digits.substr(0, 1);
    if (count > 1)
        shortScientific += "." + digits.substr(1);
    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    shortScientific += power;
    return sign + (fixed.size() <= shortScientific.size() ? fixed : shortScientific);
}

#ifndef GLASS_FLOAT_CHARCONV

std::optional<double> parseDecimal(std::string_view text)
{
    return parseDecimalPortably(text);
}

std::string shortestDecimal(double value)
{
    return shortestDecimalPortably(value);
}

#else

std::optional<double> parseDecimal(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string shortestDecimal(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

#endif

} // namespace glass
