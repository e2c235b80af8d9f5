#pragma once

#include "picture/bmp_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glass {

class ColourPicture;
class Raster;

// Writes the raster as an 8-bit greyscale PNG, one byte per pixel as the raster holds it, with
// `metadata` as UTF-8 text in an iTXt chunk under the keyword "glasspattern" (none when empty).
void encodePng(const Raster &raster, const std::string &metadata, const ByteSink &sink);
// The same as a 16-bit greyscale PNG of `levels`, row by row.
void encodeDeepPng(const std::vector<std::uint16_t> &levels, int width, int height,
                   const std::string &metadata, const ByteSink &sink);
// A colour picture as an RGB PNG of 8 or 16 bits a level.
void encodeColourPng(const ColourPicture &picture, int depth, const std::string &metadata,
                     const ByteSink &sink);

} // namespace glass
