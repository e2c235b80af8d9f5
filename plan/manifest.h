#pragma once

#include "pattern/records/drawing_metadata.h"
#include "plan/output_names.h"
#include "plan/run_plan.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glass {

struct RunPlan;

// What the manifest says of one drawing.
struct ManifestRow {
    std::size_t drawing = 0; // its place in the run
    DrawingKey key;
    std::vector<std::string> files; // output, pairs, metadata, video: those the run writes
    DrawingCounts counts;
    std::string sha256;
    std::string settingsSha256; // of every setting the drawing was made with: settingsSha256()
    // A drawing of layers: each layer's pairs drawn, signal and light pairs, "d/s/l d/s/l".
    std::string layerCounts;
};
// The text of that column for a drawing's layers.
std::string layerCountsText(const std::vector<DrawingCounts> &layers);

// The SHA-256 of every setting of a drawing as text, "name=value" a line in the table's order,
// then the display's pixels per degree where one is given: a drawing listed with another is
// made with other settings, and --skip-existing draws it again.
std::string settingsSha256(const RunPlan &options, const Settings &settings);

// Writes the manifest of a run safely: one row per drawing made, in drawing order. A name ending
// in .jsonl gives a JSON object a line, any other CSV with a header. Each row holds the drawing,
// seed and frame, every setting that varies in the run, the files, the realised counts and the
// SHA-256 of the pixels and of its settings. Throws FileError.
void saveManifest(const std::string &fileName, const RunPlan &options,
                  const std::vector<std::optional<ManifestRow>> &rows);

// The manifest's columns for a run: drawing, seed, frame, the settings that vary, the files, the
// counts and hashes. Worked out once a run: which settings vary takes a look at every
// combination.
struct ManifestLayout {
    bool pattern = false;     // a column of the pattern each frame shows, after the frame's
    std::size_t leading = 3;  // drawing, seed, frame and the pattern where it has one
    bool layerCounts = false; // a last column of each layer's counts
    std::vector<const Setting *> varying;
    bool maskVaries = false;          // a column of the masks' SHA-256 after the settings that vary
    std::vector<std::string> columns; // every column, in order
};
ManifestLayout layoutOf(const RunPlan &options);

// The rows of a run as they are made, in a journal beside its manifest (".m.csv.journal" for
// m.csv): a run killed outright leaves in it every drawing it finished, which the next run with
// --skip-existing keeps. Removed once the manifest is saved.
class ManifestJournal
{
public:
    // Starts the journal with the rows kept from earlier runs. Throws FileError.
    ManifestJournal(const std::string &manifestName, const RunPlan &options,
                    const std::vector<std::optional<ManifestRow>> &kept);
    ~ManifestJournal();
    ManifestJournal(const ManifestJournal &) = delete;
    ManifestJournal &operator=(const ManifestJournal &) = delete;

    // Adds a row at once, whole. Throws FileError.
    void append(const ManifestRow &row);
    void remove();

private:
    std::string m_name;
    const RunPlan &m_options;
    ManifestLayout m_layout;
    bool m_jsonLines;
    int m_file = -1;
};

// Where the journal of a manifest of this name is kept.
std::string journalName(const std::string &manifestName);

// The rows of the manifest an earlier run wrote that name a drawing exactly as this run would
// (drawing, seed, frame, the varying settings and the files), by drawing, with its counts and
// hash: what --skip-existing may keep. None when the file does not exist; a row that does not
// read back, or names the drawing otherwise, is left out. Throws FileError when it cannot be read.
// `named` gives the row this run would write for a drawing, without counts and hash, or nothing
// for a drawing it does not make. Throws UserError when the file exists but cannot be read.
std::map<std::size_t, ManifestRow>
keptManifestRows(const std::string &fileName, const RunPlan &options,
                 const std::function<std::optional<ManifestRow>(std::size_t)> &named);

} // namespace glass
