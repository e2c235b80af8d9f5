#pragma once

#include <string>

class Raster;

// Saves the raster as a BMP file under exactly this name (UTF-8), replacing any file of that
// name only once the whole picture is written: a failed save leaves the earlier file as it was.
// Throws UserError with the creation or the write message.
void savePicture(const Raster &raster, const std::string &fileName);
