/*
 * Quotes text for a message, walking it one UTF-8 sequence at a time: sequenceLength tells
 * printable whether the bytes at a position can be copied whole or the first must be escaped.
 */
#include "base/printable_text.h"

#include <cstdint>

namespace glass {

// The length of the UTF-8 sequence starting at `at`, or 0 when it is not one.
static std::size_t sequenceLength(std::string_view text, std::size_t at)
{
    const auto lead = std::uint8_t(text[at]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xe  ? 3
                               : (lead >> 3) == 0x1e ? 4
                                                     : 0;
    // A sequence cut off by the end of the text counts as invalid, before the loop could read past
    // it.
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((std::uint8_t(text[at + k]) >> 6) != 0x2)
            return 0;
    return length;
}

std::string printable(std::string_view text)
{
    constexpr std::size_t MaxCharacters = 60;
    std::string shown = "'";
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Tested only while text remains, so exactly 60 characters get no dots.
        if (characters == MaxCharacters) {
            shown += "...";
            break;
        }
        const std::size_t length = sequenceLength(text, at);
        const auto byte = std::uint8_t(text[at]);
        if (length == 0 || byte < 0x20 || byte == 0x7f) {
            static const char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0xf];
            // One byte only, so the next is judged afresh: e2 82 41 becomes \xe2\x82A.
            ++at;
        } else {
            if (byte == '\'' || byte == '\\')
                shown += '\\';
            shown.append(text.substr(at, length));
            at += length;
        }
        ++characters;
    }
    return shown + "'";
}

} // namespace glass
