#pragma once

#include "pattern/settings/setting_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glass {

struct RunPlan;
struct DrawingKey;

// The name `pattern` gives a drawing: {seed}, {frame}, {drawing} (or {index}, the same number)
// and {name} for each setting of the table ({phi}, {coherence}, {flow}, ...) replaced by its
// values. The frame and the drawing are zero-padded to the width of the last of the run, or to
// a width given as {drawing:06d}; {seed:08d} pads the seed.
// Settings show as `options` shows them (as given where given in another unit).
std::string outputName(const std::string &pattern, const DrawingKey &key, const RunPlan &options);

// Throws UsageError naming the placeholder of `pattern` that is not one of these, with the known
// ones, or that takes a width where only whole-number placeholders do. `option` is how the message
// names the pattern.
void checkPlaceholders(const std::string &pattern, const std::string &option);

// Throws UsageError unless every output of every drawing goes to a file of its own: a name
// holds each placeholder whose list has several values (or the drawing's number), the manifest
// holds none, and no two names, however spelt (./a, an absolute path, a link), are one file.
void checkOutputNames(const RunPlan &options, const std::vector<std::uint64_t> &seeds);

} // namespace glass
