#pragma once

#include "pattern/drawing/drawing.h"
#include "plan/batch_plan.h"
#include "plan/manifest.h"
#include "plan/run_plan.h"

#include <optional>
#include <string>

namespace glass {

// Makes the folders a file's name asks for; throws RunFailure.
void makeFolderOf(const std::string &file);

// Makes the manifest's folder and the folders the drawings go to, and clears what killed runs of
// this program left half written in them; starts the manifest's journal, where it can be kept,
// over `manifest`.
void prepareFolders(const RunPlan &options, const BatchPlan &plan,
                    std::optional<ManifestJournal> &journal,
                    const std::vector<std::optional<ManifestRow>> &manifest);

// Writes drawing `n`'s files as the run asks (the picture, or a PNG down standard output, the
// pairs table, the metadata) and gives its manifest row where the run keeps a manifest.
std::optional<ManifestRow> writeDrawing(const RunPlan &options, const BatchPlan &plan,
                                        std::size_t n, const DrawingKey &key,
                                        const Drawing &drawing, const DrawingCounts &counts);

} // namespace glass
