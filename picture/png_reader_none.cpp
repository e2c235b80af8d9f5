/*
 * Defines readGreyPng without libpng: each call throws UserError naming the file, without opening
 * it.
 */
#include "picture/png_reader.h"

#include "base/user_error.h"

namespace glass {

Raster readGreyPng(const std::string &fileName)
{
    throw UserError("cannot read '" + fileName +
                    "' as a PNG: this build of the renderer was made without libpng and reads "
                    "no PNG");
}

} // namespace glass
