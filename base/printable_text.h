#pragma once

#include <string>
#include <string_view>

namespace glass {

// `text` in single quotes as a message can show it: control characters and bytes that are not
// UTF-8 written as \xNN, quotes and backslashes escaped, and anything beyond 60 characters cut
// to "...".
std::string printable(std::string_view text);

} // namespace glass
