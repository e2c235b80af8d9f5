#pragma once

#include "pattern/settings/setting_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glass {

struct RenderOptions;

// One drawing of a batch: its seed, the settings of its combination, and its frame.
struct DrawingKey {
    std::uint64_t seed = 0;
    Settings settings;
    std::int64_t frame = 0;
};

// The name `pattern` gives a drawing: {seed}, {frame} and {name} for each setting of the table
// ({phi}, {coherence}, {flow}, ...) replaced by its values, the frame zero-padded to the width
// of the last frame number.
std::string outputName(const std::string &pattern, const DrawingKey &key, std::int64_t frames);

// Throws UsageError unless every output of every drawing goes to a file of its own: a name
// holds each placeholder whose list has several values, and no two names, however spelt (./a,
// an absolute path, a link), are one file.
void checkOutputNames(const RenderOptions &options, const std::vector<std::uint64_t> &seeds);

} // namespace glass
