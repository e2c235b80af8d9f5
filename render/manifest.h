#pragma once

#include "pattern/records/drawing_metadata.h"
#include "render/output_names.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glass {

struct RenderOptions;

// What the manifest says of one drawing.
struct ManifestRow {
    std::size_t drawing = 0; // its place in the run
    DrawingKey key;
    std::vector<std::string> files; // output, pairs, metadata, video: those the run writes
    DrawingCounts counts;
    std::string sha256;
};

// Writes the manifest of a run safely: one row per drawing made, in drawing order. A name ending
// in .jsonl gives a JSON object a line, any other CSV with a header. Each row holds the drawing,
// seed and frame, every setting that varies in the run, the files, the realised counts and the
// SHA-256 of the pixels. Throws FileError.
void saveManifest(const std::string &fileName, const RenderOptions &options,
                  const std::vector<std::optional<ManifestRow>> &rows);

// The rows of the manifest an earlier run wrote that name a drawing exactly as this run would
// (drawing, seed, frame, the varying settings and the files), by drawing, with its counts and
// hash: what --skip-existing may keep. None when the file does not exist; a row that does not
// read back, or names the drawing otherwise, is left out. Throws FileError when it cannot be read.
// `named` gives the row this run would write for a drawing, without counts and hash, or nothing
// for a drawing it does not make. Throws UserError when the file exists but cannot be read.
std::map<std::size_t, ManifestRow>
keptManifestRows(const std::string &fileName, const RenderOptions &options,
                 const std::function<std::optional<ManifestRow>(std::size_t)> &named);

} // namespace glass
