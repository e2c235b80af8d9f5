// The browser has no files: a setting that names one is refused with the reason.
#include "base/user_error.h"
#include "picture/png_reader.h"

namespace glass {

Raster readGreyPng(const std::string &fileName)
{
    throw UserError("cannot read '" + fileName +
                    "' as a PNG: the browser's engine reads no files; draw in the lab's renderer "
                    "or the module to use a signal mask");
}

} // namespace glass
