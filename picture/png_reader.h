#pragma once

#include "picture/raster.h"

#include <string>

namespace glass {

// A PNG of any kind read as 8-bit grey levels (colours by their luminance, transparency over
// black). Throws UserError "cannot read '<file>' as a PNG: <reason>".
Raster readGreyPng(const std::string &fileName);

} // namespace glass
