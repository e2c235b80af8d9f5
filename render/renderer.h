#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace glass {

// Runs the renderer on its command-line arguments (without the program name): 0 when every
// file was written, 2 for a bad option or value, 1 when a file could not be written. A progress
// line goes to `err` while a batch runs when `err` is a terminal of `terminalColumns` columns
// (0 for none), unless --quiet, or when --progress asks for it (whole lines in a log).
// `program` is the name it was called by, which its usage line and messages give.
int runRenderer(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
                int terminalColumns, const std::string &program = "render");

} // namespace glass
