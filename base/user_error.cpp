/*
 * Lets a message carry the names of settings without fixing how they are written. The two forms of
 * named wrap a name, or a name and its value, in control characters; spelled later finds each
 * wrapped span and replaces it through the pair of functions in a NameStyle. One marked message
 * can therefore be shown in several styles.
 */
#include "base/user_error.h"

namespace glass {

// Control characters, which no message shows of a user's text (printable escapes them), mark a
// name: \x01 name \x02, or \x01 name \x03 value \x02.
namespace {
constexpr char Open = '\x01', Close = '\x02', Value = '\x03';

std::string keyword(std::string_view name)
{
    return std::string(name);
}

std::string keywordWithValue(std::string_view name, std::string_view value)
{
    return std::string(name) + "='" + std::string(value) + "'";
}
std::string option(std::string_view name)
{
    std::string text = "--" + std::string(name);
    // Only the name changes, dot_size to --dot-size; optionWithValue adds the value as it stands,
    // underscores included.
    for (char &c : text)
        c = c == '_' ? '-' : c;
    return text;
}

std::string optionWithValue(std::string_view name, std::string_view value)
{
    return option(name) + " " + std::string(value);
}
} // namespace

const NameStyle KeywordNames{keyword, keywordWithValue};
const NameStyle OptionNames{option, optionWithValue};

std::string named(std::string_view name)
{
    return Open + std::string(name) + Close;
}

std::string named(std::string_view name, std::string_view value)
{
    return Open + std::string(name) + Value + std::string(value) + Close;
}

std::string spelled(std::string_view message, const NameStyle &style)
{
    std::string text;
    for (std::size_t at = 0; at < message.size();) {
        const std::size_t open = message.find(Open, at);
        const std::size_t close = open == std::string_view::npos ? open : message.find(Close, open);
        // With no further mark, or one that is never closed, the rest is copied unchanged and the
        // loop ends.
        if (close == std::string_view::npos) {
            text += message.substr(at);
            break;
        }
        text += message.substr(at, open - at);
        // In "needs " followed by geometry marked with subpixel, Open is at 6 and Close at 24, so
        // the mark is the 17 characters between them and Value stands at 8 within it.
        const std::string_view mark = message.substr(open + 1, close - open - 1);
        const std::size_t value = mark.find(Value);
        text += value == std::string_view::npos
                    ? style.name(mark)
                    : style.withValue(mark.substr(0, value), mark.substr(value + 1));
        at = close + 1;
    }
    return text;
}

} // namespace glass
