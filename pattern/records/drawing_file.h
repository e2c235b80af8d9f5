#pragma once

#include "picture/png_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glass {

struct Settings;
class Raster;
class GreyField;

// A drawing's levels as a 16-bit PNG holds them: round(v * 257) of the subpixel geometry's
// levels before rounding, or the picture's levels times 257 in pixel geometry.
std::vector<std::uint16_t> deepLevels(const Settings &settings, const Raster &picture,
                                      const GreyField &field);

// The SHA-256 of the levels the drawing is saved in: the picture's rows, one byte a pixel, or
// for depth 16 two bytes a pixel, most significant first.
std::string drawingSha256(const Settings &settings, const Raster &picture,
                          const GreyField &field);

// The greys a drawing made with these settings holds: many in subpixel geometry, else a few.
Greys greysOf(const Settings &settings);

// Saves the drawing as its name and depth ask: a PNG of 8 or 16 bits carrying `metadata`, or
// for depth 8 a BMP; throws UserError for depth 16 under another name than .png, FileError as
// savePicture does.
void saveDrawing(const Settings &settings, const Raster &picture, const GreyField &field,
                 const std::string &fileName, const std::string &metadata);

} // namespace glass
