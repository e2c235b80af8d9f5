#pragma once

#include "pattern/drawing/drawing.h"
#include "picture/safe_file.h"

#include <string>

namespace glass {

// A drawing written out, apart from drawing it, so a build without files (the browser's) draws
// the same.

// Saves it as its name and depth ask: a PNG of 8 or 16 bits carrying `metadata`, or for depth 8
// a BMP; throws UserError for depth 16 under another name than .png, FileError as savePicture
// does.
void saveDrawing(const Drawing &drawing, const std::string &fileName, const std::string &metadata);
// The PNG that saveDrawing writes for a name ending in .png, into `sink`.
void encodeDrawingPng(const Drawing &drawing, const ByteSink &sink, const std::string &metadata);

} // namespace glass
