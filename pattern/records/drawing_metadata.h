#pragma once

#include "pattern/records/pair_record.h"
#include "pattern/settings/display.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glass {

class ColourPicture;

class Raster;
struct PatternStore;

// Where a drawing stands in a sequence of frames.
struct FrameInfo {
    std::uint64_t seed = 0; // the seed the sequence was asked for
    std::int64_t index = 0;
    std::int64_t count = 1;
    std::int64_t pattern = 0; // the pattern the frame shows
};

// How to rebuild the picture, as JSON: program and version, the generators and how their seeds
// derive, the seed and frame, every setting with its unit, the conventions, the realised counts,
// the picture's size and the SHA-256 of its rows (one byte per pixel, top row first).
std::string drawingMetadata(const PatternStore &store, const Raster &picture,
                            const FrameInfo &frame);
// The same with the pixels' SHA-256 already worked out; with a display, every length also in
// degrees of visual angle, and the display.
std::string drawingMetadata(const PatternStore &store, const Raster &picture,
                            const FrameInfo &frame, const std::string &sha256,
                            const std::optional<Display> &display = std::nullopt);

// The SHA-256 of a text, in lower-case hex.
std::string textSha256(std::string_view text);
// The SHA-256 of the picture's rows (one byte per pixel, top row first), in lower-case hex.
std::string pixelSha256(const Raster &picture);
// The same for 16-bit levels as a PNG holds them: two bytes a pixel, most significant first.
std::string deepPixelSha256(const std::vector<std::uint16_t> &levels, int width, int height);
// The SHA-256 of a colour picture's rows in bytes: red, green and blue of each pixel.
std::string colourPixelSha256(const ColourPicture &picture);

} // namespace glass
