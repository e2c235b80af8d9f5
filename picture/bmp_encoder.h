#pragma once

#include <cstddef>
#include <functional>

namespace glass {

class Raster;

// Receives the encoded bytes in order; returns false when they could not all be written.
using ByteSink = std::function<bool(const char *data, std::size_t size)>;

// Writes the raster as an uncompressed 24-bit Windows bitmap, one row at a time.
// Throws UserError with the stream write message when the sink falls short.
void encodeBmp(const Raster &raster, const ByteSink &sink);

} // namespace glass
