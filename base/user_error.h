#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace glass {

// A setting's name inside a message. The engine never spells a name: each front end does, its
// own way (--dot-size, dot_size, 'dot_size', the window's label), when it shows the message.
std::string named(std::string_view name);
// A setting with one of its values, as in "needs geometry subpixel".
std::string named(std::string_view name, std::string_view value);

// How a front end writes a name, and a name with a value, in the messages it shows.
struct NameStyle {
    std::string (*name)(std::string_view name);
    std::string (*withValue)(std::string_view name, std::string_view value);
};
// dot_size, and geometry='subpixel': Python's keywords, and what() of an error.
extern const NameStyle KeywordNames;
// --dot-size, and --geometry subpixel: the renderer's options.
extern const NameStyle OptionNames;

// `message` with every name marked in it written in `style`.
std::string spelled(std::string_view message, const NameStyle &style);

// An error the user caused. what() is the exact UTF-8 text the user reads, its names spelt as
// keywords; in(style) spells them as a front end does.
class UserError : public std::runtime_error
{
public:
    explicit UserError(const std::string &message)
        : std::runtime_error(spelled(message, KeywordNames)), m_marked(message)
    {}
    explicit UserError(const char *message) : UserError(std::string(message)) {}
    std::string in(const NameStyle &style) const { return spelled(m_marked, style); }
    // With its names still marked, to pass on inside a longer message.
    const std::string &marked() const { return m_marked; }

private:
    std::string m_marked;
};

// Memory for a picture or a grid could not be had; what() says what and how large.
class MemoryError : public UserError
{
public:
    using UserError::UserError;
};

} // namespace glass
