#pragma once

#include "pattern/settings/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glass {

// A range of whole numbers, both ends included.
struct Range {
    std::int32_t min;
    std::int32_t max;
};

// What one run of the renderer draws and writes, as given on its command line.
struct RenderOptions {
    Settings settings;                               // checked; phi is each of the angles
    std::vector<std::int32_t> angles{70};            // phi, one drawing each
    std::optional<std::vector<std::uint64_t>> seeds; // none given: one seed from the clock
    std::int32_t frames = 1;                         // fresh fields per seed and angle
    std::string output;   // picture: PNG for .png, BMP otherwise; {phi}, {seed}, {frame} replaced
    std::string pairs;    // CSV, likewise
    std::string metadata; // JSON, likewise
    std::string video;    // the frames as one lossless movie per seed and angle; {phi}, {seed}
    std::int32_t fps = 60;
    std::int32_t jobs = 1; // drawings at once; the number of cores unless given
    bool help = false;
};

inline constexpr Range FramesRange{1, 100000};
inline constexpr Range FpsRange{1, 1000};
inline constexpr Range JobsRange{1, 256};

// Throws UsageError naming the bad option or value; says nothing of what is to be written.
RenderOptions parseRenderOptions(const std::vector<std::string> &arguments);

std::string renderHelp();

} // namespace glass
