#include "pattern/settings/settings.h"

#include "base/old_texts.h"
#include "base/printable_text.h"
#include "base/user_error.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace glass {

const char *defaultText(Field field)
{
    switch (field) {
    case Field::BlockSizeX:
    case Field::BlockSizeY:
    case Field::Distance:
        return "10";
    case Field::Phi:
        return "70";
    case Field::FileName:
        return "c:\\quellor1.bmp";
    case Field::DotSize:
        return "2";
    case Field::CanvasWidth:
    case Field::CanvasHeight:
        return "600";
    }
    return "";
}

TextSettings::TextSettings()
{
    for (std::size_t i = 0; i < m_texts.size(); ++i)
        m_texts[i] = defaultText(Field(i));
}

TextSettings &TextSettings::set(Field field, std::string text)
{
    m_texts[std::size_t(field)] = std::move(text);
    return *this;
}

TextSettings &TextSettings::setTypeIndex(int index)
{
    m_typeIndex = index;
    return *this;
}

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
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        magnitude > limit)
        return std::nullopt;
    return negative ? std::int32_t(-std::int64_t(magnitude)) : std::int32_t(magnitude);
}

std::int32_t parseWholeNumber(std::string_view text)
{
    if (const std::optional<std::int32_t> number = toWholeNumber(text))
        return *number;
    throw UserError(notAWholeNumberText(text));
}

Entry<std::int32_t> wholeNumberEntry(std::string_view text)
{
    if (const std::optional<std::int32_t> number = toWholeNumber(text))
        return *number;
    return Entry<std::int32_t>::failing(notAWholeNumberText(text));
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
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

Entry<double> numberEntry(std::string_view text, bool decimals)
{
    if (const std::optional<std::int32_t> number = toWholeNumber(text))
        return double(*number);
    // Decimals within the whole numbers' range, which the drawings that take whole pixels read.
    if (decimals)
        if (const std::optional<double> number = toDecimalNumber(text))
            if (std::abs(*number) <= double(std::numeric_limits<std::int32_t>::max()))
                return *number;
    return Entry<double>::failing(notAWholeNumberText(text));
}

Settings TextSettings::typed() const
{
    Settings settings;
    settings.blockX = wholeNumberEntry(text(Field::BlockSizeX));
    settings.blockY = wholeNumberEntry(text(Field::BlockSizeY));
    const bool decimals = m_stimulus.geometry == Geometry::Subpixel;
    settings.distance = numberEntry(text(Field::Distance), decimals);
    settings.phi = numberEntry(text(Field::Phi), decimals);
    settings.dotSize = numberEntry(text(Field::DotSize), decimals);
    settings.width = wholeNumberEntry(text(Field::CanvasWidth));
    settings.height = wholeNumberEntry(text(Field::CanvasHeight));
    settings.type = m_typeIndex;
    settings.stimulus = m_stimulus;
    return settings;
}

std::string notWholeNumber(std::string_view text)
{
    return printable(text) + " is not a whole number from -2147483648 to 2147483647";
}

} // namespace glass
