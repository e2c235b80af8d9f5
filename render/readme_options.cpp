// Keeps the README's list of options the one the renderer's table makes: prints it, checks the
// README's copy (exit 1 where it differs), or writes it in.
#include "render/render_options.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr const char *Begin = "<!-- options: made from the setting table by "
                              "scripts/documents; do not edit -->\n";
constexpr const char *End = "<!-- end of options -->\n";

} // namespace

int main(int argc, char **argv)
{
    const std::string table = glass::optionTable();
    if (argc != 3 || (std::string(argv[1]) != "--check" && std::string(argv[1]) != "--write")) {
        std::cout << table;
        return argc == 1 ? 0 : 2;
    }
    std::ifstream in(argv[2]);
    std::stringstream text;
    text << in.rdbuf();
    std::string readme = text.str();
    const std::size_t begin = readme.find(Begin), end = readme.find(End);
    if (!in || begin == std::string::npos || end == std::string::npos || end < begin) {
        std::cerr << argv[2] << ": no list of options between " << Begin << " and " << End;
        return 1;
    }
    const std::size_t from = begin + std::string(Begin).size();
    if (readme.compare(from, end - from, table) == 0)
        return 0;
    if (std::string(argv[1]) == "--check") {
        std::cerr << argv[2] << ": the list of options is not the table's: run scripts/documents\n";
        return 1;
    }
    readme.replace(from, end - from, table);
    std::ofstream out(argv[2], std::ios::trunc);
    out << readme;
    return out.good() ? 0 : 1;
}
