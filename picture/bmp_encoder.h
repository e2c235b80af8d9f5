#pragma once

#include <cstddef>
#include <functional>

namespace glass {

class Raster;

// Receives the encoded bytes in order; throws (a FileError) when they cannot all be written.
using ByteSink = std::function<void(const char *data, std::size_t size)>;

// Writes the raster as an uncompressed 24-bit Windows bitmap, one row at a time.
void encodeBmp(const Raster &raster, const ByteSink &sink);

} // namespace glass
