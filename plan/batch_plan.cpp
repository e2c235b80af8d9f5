/*
 * Numbers the drawings of a run, decides which of them this process still has to draw, and refuses
 * option sets that cannot be carried out. checkRun comes first: it bounds the drawing count that
 * the BatchPlan constructor then multiplies out. The constructor picks the work at once, so a
 * built plan already holds the list of drawings to do and the manifest rows kept from an earlier
 * run. A drawing's number alone gives its seed, combination and frame, and the shards, the resume
 * and the movies all rest on that numbering.
 */
#include "plan/batch_plan.h"

#include "base/file_name.h"
#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/drawing/drawing.h"
#include "pattern/geometry/grid_size.h"
#include "picture/picture_file.h"
#include "plan/batch.h"
#include "plan/output_names.h"
#include "plan/usage_error.h"
#include "plan/video_writer.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace glass {

BatchPlan::BatchPlan(const RunPlan &options, const std::vector<std::uint64_t> &seeds)
    : m_options(options), m_seeds(seeds), m_combinations(options.combinations()),
      m_total(seeds.size() * m_combinations * options.framesDrawn())
{
    // One slot for every drawing of the whole run, other shards' included, so that a slot's index
    // is the drawing's number. Without a manifest name the vector stays empty and must not be
    // indexed.
    if (!options.manifest.empty())
        m_manifest.resize(m_total);
    for (std::size_t n = 0; n < m_combinations && !m_stimulusGiven; ++n)
        m_stimulusGiven = options.settingsOf(n).stimulus != Stimulus{};
    // Last, because it calls keyOf and fills m_manifest, which need the counts and the slots set
    // above.
    chooseDrawings();
}

// Frames vary fastest, then combinations, then seeds. With 2 seeds, 3 combinations and 4 frames,
// drawing 17 is in unit 17 / 4 = 4, so it takes seed 4 / 3 = 1, combination 4 % 3 = 1 and the
// second frame drawn (17 % 4 = 1). The number must be below m_total, or the seed index runs past
// the end.
DrawingKey BatchPlan::keyOf(std::size_t drawing) const
{
    const std::size_t frames = m_options.framesDrawn();
    const std::size_t combination = drawing / frames;
    return {m_seeds[combination / m_combinations],
            m_options.settingsOf(combination % m_combinations),
            m_options.firstFrameDrawn() + std::int64_t(drawing % frames),
            drawing,
            m_total,
            m_options.sequenceFrames(),
            combination % m_combinations};
}

std::vector<std::string> BatchPlan::filesOf(const DrawingKey &key) const
{
    std::vector<std::string> files;
    for (const std::string *pattern :
         {&m_options.output, &m_options.pairs, &m_options.metadata, &m_options.video})
        if (!pattern->empty())
            files.push_back(outputName(*pattern, key, m_options));
    return files;
}

// The drawings of this run's shard, in drawing order, by unit of a seed and a combination
// with all its frames; with --skip-existing, less the units that an earlier run's manifest
// lists whole, whose rows are kept.
void BatchPlan::chooseDrawings()
{
    const std::size_t frames = m_options.framesDrawn();
    const RunPlan::Shard shard = m_options.shard;
    // Shard parts count from 1, and whole units are dealt out in turn: part 2 of 3 with 4 frames
    // holds units 1, 4, 7, which are drawings 4 to 7, 16 to 19 and so on. The bound on m_total
    // keeps keyOf within the seeds.
    auto inShard = [&](std::size_t drawing) {
        return drawing < m_total && (drawing / frames) % shard.parts == shard.part - 1;
    };
    std::map<std::size_t, ManifestRow> kept;
    if (m_options.skipExisting) {
        const std::string manifest = m_options.inFolder(m_options.manifest);
        const auto named = [&](std::size_t drawing) -> std::optional<ManifestRow> {
            if (!inShard(drawing))
                return std::nullopt;
            const DrawingKey key = keyOf(drawing);
            return ManifestRow{
                drawing, key, filesOf(key), {}, {}, settingsSha256(m_options, key.settings), {}};
        };
        try {
            // The manifest of the last finished run, and the journal of one killed since.
            kept = keptManifestRows(manifest, m_options, named);
            // merge leaves rows already present alone, so where both files list a drawing the
            // manifest's row wins.
            kept.merge(keptManifestRows(journalName(manifest), m_options, named));
        } catch (const UserError &error) {
            // Not a UsageError, since the trouble lies in a file on disk and not in an option.
            throw RunFailure(m_options.spell(error));
        }
    }
    // A drawing counts as done when it has a kept row and every file in that row is a regular
    // file. The error code overload does not throw: a file that cannot be examined counts as
    // absent, and its unit is drawn again.
    auto complete = [&](std::size_t drawing) {
        const auto row = kept.find(drawing);
        if (row == kept.end())
            return false;
        std::error_code error;
        for (const std::string &file : row->second.files)
            if (!std::filesystem::is_regular_file(pathOf(m_options.inFolder(file)), error))
                return false;
        return true;
    };
    for (std::size_t unit = shard.part - 1; unit * frames < m_total; unit += shard.parts) {
        bool whole = m_options.skipExisting;
        // One missing frame sends its whole unit back to be drawn. A movie is opened at a unit's
        // first frame and finished at its last, so it cannot be resumed in the middle.
        for (std::size_t frame = 0; frame < frames && whole; ++frame)
            whole = complete(unit * frames + frame);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            const std::size_t drawing = unit * frames + frame;
            if (!whole) {
                m_todo.push_back(drawing);
                continue;
            }
            // Moving the row out is fine because its unit is not looked at again. The kept row
            // lands in the slot a fresh drawing would fill, so the manifest saved later lists
            // both.
            m_manifest[drawing] = std::move(kept.at(drawing));
            ++m_kept;
        }
    }
}

void checkRun(const RunPlan &options, const std::vector<std::uint64_t> &seeds)
{
    const std::string &output = options.runNames.output;
    const auto name = [&](const char *setting) { return options.names.name(setting); };
    if (options.settings.randomDotsOnly && options.varies(*findSetting("phi")))
        throw UsageError(name("phi") + " lists more than one angle, but " +
                         name("random_dots_only") + " draws no pairs");
    // Settings can differ between combinations, so a single one at depth 16 refuses a movie for
    // the whole run.
    for (std::size_t n = 0; n < options.combinations(); ++n) {
        const Settings s = options.settingsOf(n);
        if (s.stimulus.depth == 16) {
            if (!options.output.empty() && options.output != "-" && !isPngName(options.output))
                throw UsageError(name("depth") + " 16 is written as PNG: give " + output +
                                 " a name ending in .png, not " + printable(options.output));
            if (!options.video.empty())
                throw UsageError(name("depth") + " 16 is for PNG: a movie holds 8-bit frames");
        }
        if (s.stimulus.colour) {
            if (!options.output.empty() && options.output != "-" && !isPngName(options.output))
                throw UsageError(name("colour") + " pictures are written as PNG: give " + output +
                                 " a name ending in .png, not " + printable(options.output));
            if (!options.video.empty())
                throw UsageError(name("colour") + " pictures are written as PNG: a movie holds "
                                                  "grey frames");
        }
        // The grid, what the drawing refuses before it draws (work beyond its bounds among them)
        // and the movie of each combination, refused here by their options rather than by the
        // first drawing.
        try {
            const std::string names[] = {name("width"), name("height"), name("block_x"),
                                         name("block_y")};
            // Called for its exceptions alone; the grid it returns is dropped.
            gridSize(s.width, s.height, s.blockX, s.blockY,
                     {names[0].c_str(), names[1].c_str(), names[2].c_str(), names[3].c_str()});
            Drawing::check(s);
        } catch (const UserError &error) {
            throw UsageError(options.spell(error));
        }
        if (!options.video.empty())
            if (const auto problem = movieSizeProblem(s.width, s.height))
                throw UsageError(options.runNames.video + ": " + *problem);
    }
    // The match is by case: a name ending in .MKV is refused.
    if (!options.video.empty() && !options.video.ends_with(".mkv"))
        throw UsageError(options.runNames.video +
                         " writes FFV1 in Matroska: give a name ending in .mkv, not " +
                         printable(options.video));
    // Counted without a product that could wrap.
    const double drawings =
        double(seeds.size()) * double(options.combinations()) * double(options.framesDrawn());
    // Standard output takes the one picture of a run, a PNG; no other file goes there, and a
    // name "-" is never a file's.
    if (options.output == "-" && drawings != 1)
        throw UsageError(output +
                         " - writes one picture, a PNG, to standard output; this run "
                         "draws " +
                         numberText(drawings));
    // The count above is of the whole run, not of a shard. A run of one drawing split in two would
    // pass it, yet part 2 would start at unit 1, past the end, and write nothing.
    if (options.output == "-" && (options.skipExisting || options.shard.parts > 1))
        throw UsageError(output + " - writes the one drawing of a run to standard output: it " +
                         (options.skipExisting ? "leaves no file for a resume to find"
                                               : "is no set to split into shards"));
    for (const auto &[pattern, option] : {std::pair{&options.pairs, &options.runNames.pairs},
                                          std::pair{&options.metadata, &options.runNames.metadata},
                                          std::pair{&options.manifest, &options.runNames.manifest},
                                          std::pair{&options.video, &options.runNames.video}})
        if (*pattern == "-")
            throw UsageError(*option + " -: standard output takes only the picture (" + output +
                             " -); give a file name");
    // This bound is what lets the BatchPlan constructor multiply the same three counts as
    // integers.
    if (drawings > double(MaxDrawings))
        throw UsageError("the batch holds " + numberText(drawings) + " drawings; at most " +
                         std::to_string(MaxDrawings));
    checkOutputNames(options, seeds);
}

} // namespace glass
