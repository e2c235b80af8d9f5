#pragma once

#include <string>
#include <string_view>

namespace glass {

// The window's own messages, as its users have always read them.

inline constexpr const char *WriteErrorText = "ストリームへの書き込みエラー";
inline constexpr const char *DivisionByZeroText = "ゼロによる除算";

inline std::string notAWholeNumberText(std::string_view text)
{
    return "'" + std::string(text) + "' は整数ではありません";
}

inline std::string cannotCreateText(std::string_view fileName)
{
    return "ファイル " + std::string(fileName) + " を作成できません";
}

} // namespace glass
