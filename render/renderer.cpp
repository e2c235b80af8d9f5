#include "render/renderer.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/random/random_source.h"
#include "render/batch.h"
#include "render/output_names.h"
#include "render/render_options.h"
#include "render/usage_error.h"
#include "render/video_writer.h"
#include "picture/file_error.h"
#include "picture/picture_file.h"

#include <algorithm>

#include <csignal>
#include <ostream>

namespace glass {

namespace {

constexpr std::size_t MaxDrawings = 100000;

bool endsWith(const std::string &text, const std::string &ending)
{
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// What the options leave to check once they are read: something to write, a batch of a size
// that can be made, and a file of its own for every output.
std::vector<std::uint64_t> checkedSeeds(const RenderOptions &options, std::ostream &err)
{
    if (options.output.empty() && options.pairs.empty() && options.metadata.empty() &&
        options.manifest.empty() && options.video.empty())
        throw UsageError(
            "nothing to write: give --output, --pairs, --metadata or --video with a file name");
    if (options.settings.randomDotsOnly && options.varies(*findSetting("phi")))
        throw UsageError("--phi lists more than one angle, but --random-dots-only draws no pairs");
    const std::vector<SettingValue> &depths =
        options.values[RenderOptions::indexOf(*findSetting("depth"))];
    if (std::count(depths.begin(), depths.end(), 16.0) > 0) {
        if (!options.output.empty() && !isPngName(options.output))
            throw UsageError("--depth 16 is written as PNG: give --output a name ending in .png, "
                             "not " + printable(options.output));
        if (!options.video.empty())
            throw UsageError("--depth 16 is for PNG: a movie holds 8-bit frames");
    }
    if (!options.video.empty() && !endsWith(options.video, ".mkv"))
        throw UsageError("--video writes FFV1 in Matroska: give a name ending in .mkv, not " +
                         printable(options.video));
    // The grid and the movie of each combination, refused here by their options rather than by
    // the first drawing.
    for (std::size_t n = 0; n < options.combinations(); ++n) {
        const Settings s = options.settingsOf(n);
        try {
            gridSize(s.width.get(), s.height.get(), s.blockX.get(), s.blockY.get(),
                     {"--width", "--height", "--block-x", "--block-y"});
        } catch (const UserError &error) {
            throw UsageError(error.what());
        }
        if (!options.video.empty())
            if (const auto problem = movieSizeProblem(s.width.get(), s.height.get()))
                throw UsageError("--video: " + *problem);
    }
    std::vector<std::uint64_t> seeds;
    if (options.seeds) {
        seeds = *options.seeds;
    } else {
        seeds = {RandomSource::clockSeed()};
        err << "render: seed " << seeds.front() << " (from the clock)\n";
    }
    const std::size_t drawings =
        seeds.size() * options.combinations() * std::size_t(options.frames);
    if (drawings > MaxDrawings)
        throw UsageError("the batch holds " + std::to_string(drawings) + " drawings; at most " +
                         std::to_string(MaxDrawings));
    checkOutputNames(options, seeds);
    return seeds;
}

} // namespace

int runRenderer(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
                bool onATerminal)
{
    try {
        const RenderOptions options = parseRenderOptions(arguments);
        if (options.help) {
            out << renderHelp();
            return 0;
        }
        const bool progress =
            options.progress == RenderOptions::Progress::Always ||
            (options.progress == RenderOptions::Progress::OnATerminal && onATerminal);
        runBatch(options, checkedSeeds(options, err), err, progress);
        return 0;
    } catch (const UsageError &error) {
        err << "render: " << error.what() << "\nTry 'render --help' for the options.\n";
        return 2;
    } catch (const RunFailure &error) {
        err << "render: " << error.what() << '\n';
        return 1;
    } catch (const Interrupted &stop) {
        err << "render: interrupted by " << (stop.signal == SIGINT ? "SIGINT" : "SIGTERM")
            << " after " << stop.written << " of " << stop.total << " drawings were written\n";
        return 128 + stop.signal;
    } catch (const std::bad_alloc &) {
        err << "render: not enough memory\n";
        return 1;
    } catch (const FileError &error) {
        err << "render: " << error.what() << '\n';
        return 1;
    } catch (const MemoryError &error) {
        err << "render: " << error.what() << '\n';
        return 1;
    } catch (const UserError &error) { // a value the engine refused
        err << "render: " << error.what() << "\nTry 'render --help' for the options.\n";
        return 2;
    } catch (const std::exception &error) {
        err << "render: " << error.what() << '\n';
        return 1;
    }
}

} // namespace glass
