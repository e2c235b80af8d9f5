#pragma once

#include <filesystem>
#include <string>

namespace glass {

// A file name as every front end hands it over, in UTF-8, as the file system takes it: on
// Windows its wide characters (a narrow name would be read in the system's code page), elsewhere
// the bytes as they are.
inline std::filesystem::path pathOf(const std::string &utf8)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(utf8);
#endif
}

// The UTF-8 name of a path.
inline std::string nameOf(const std::filesystem::path &path)
{
#ifdef _WIN32
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
#else
    return path.string();
#endif
}

} // namespace glass
