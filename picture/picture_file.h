#pragma once

#include "picture/png_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glass {

class ColourPicture;
class Raster;

// Whether a name asks for PNG: it ends in ".png", in any case.
bool isPngName(const std::string &fileName);

// Saves the raster under exactly this name (UTF-8): as an 8-bit greyscale PNG carrying `metadata`
// when the name ends in ".png", as a 24-bit BMP otherwise. Any file of that
// name is replaced only once the whole picture is written: a failed save leaves the earlier file
// as it was. Throws FileError with the creation or the write message.
void savePicture(const Raster &raster, const std::string &fileName,
                 const std::string &metadata = {});

// Saves 16-bit grey levels as a 16-bit greyscale PNG carrying `metadata`, as safely.
void saveDeepPng(const std::vector<std::uint16_t> &levels, int width, int height,
                 const std::string &fileName, const std::string &metadata);

// Saves a colour picture as an RGB PNG of `depth` bits a level carrying `metadata`, as safely.
void saveColourPng(const ColourPicture &picture, int depth, const std::string &fileName,
                   const std::string &metadata);

} // namespace glass
