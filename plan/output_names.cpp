/*
 * Turns name patterns into the file names of a run and refuses a plan in which two outputs would
 * share a file. One scan splits a pattern into its placeholders, and naming, the check of a single
 * pattern and the check of the whole run all work from its result, so they agree on what a
 * placeholder is. The check of the run settles the manifest first, then takes the patterns in
 * turn: their placeholders must be known and must tell apart what the run varies, and at last the
 * names are really made and compared. Refusals are thrown as UsageError.
 */
#include "plan/output_names.h"

#include "base/printable_text.h"
#include "plan/run_plan.h"
#include "plan/usage_error.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <set>

namespace glass {

namespace {

// A placeholder of a pattern: {name} or {name:0Nd}, at [begin, end).
struct Placeholder {
    // Offsets into the pattern with the braces included, so that outputName can copy the text
    // between placeholders and put an unknown one back unchanged.
    std::size_t begin;
    std::size_t end;
    std::string name;
    std::optional<std::size_t> width; // given as :0Nd
    // The scan only notes a bad width; checkPlaceholders, which has the option's name for the
    // message, throws.
    bool badWidth = false;            // written otherwise than :0Nd
};

// Finds the placeholders from left to right without judging their names. An opening brace pairs
// with the first closing one after it, so {a{b} is a single placeholder named a{b.
std::vector<Placeholder> placeholders(const std::string &pattern)
{
    std::vector<Placeholder> found;
    for (std::size_t open = pattern.find('{'); open != std::string::npos;
         open = pattern.find('{', open + 1)) {
        const std::size_t close = pattern.find('}', open);
        // An opening brace that is never closed ends the scan, and the rest of the pattern stays
        // plain text.
        if (close == std::string::npos)
            break;
        const std::string inside = pattern.substr(open + 1, close - open - 1);
        Placeholder placeholder{open, close + 1, inside, std::nullopt};
        const std::size_t colon = inside.find(':');
        if (colon != std::string::npos) {
            placeholder.name = inside.substr(0, colon);
            const std::string written = inside.substr(colon + 1); // as 06d
            std::size_t width = 0;
            const auto [end, error] =
                std::from_chars(written.data() + 1, written.data() + written.size() - 1, width);
            placeholder.badWidth = written.size() < 3 || written.front() != '0' ||
                                   written.back() != 'd' || error != std::errc{} ||
                                   end != written.data() + written.size() - 1 || width > 20;
            // Set for a badly written width too, because checkPlaceholders looks at badWidth only
            // where a width is present.
            placeholder.width = width;
        }
        found.push_back(placeholder);
        open = close;
    }
    return found;
}

// The names that may take a width. A name added here also needs its branch in outputName, or it
// would be copied into the file name unreplaced.
bool isWholeNumberPlaceholder(const std::string &name)
{
    return name == "seed" || name == "frame" || name == "drawing" || name == "index";
}

bool isKnown(const std::string &name)
{
    return isWholeNumberPlaceholder(name) || findSetting(name) != nullptr;
}

// Digits longer than the width are kept whole: at width 3, 7 becomes 007 and 1234 stays 1234.
std::string padded(std::string digits, std::size_t width)
{
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

// The file a name stands for, so that two spellings of one file compare equal: links, those
// whose target does not exist yet included, and dots resolved as far as the path exists.
std::string fileIdentity(const std::string &name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Made absolute first, so that relative and absolute spellings meet and a link's parent folder
    // is known below.
    fs::path path = fs::absolute(name, error);
    // The count bounds the walk where links point at each other in a circle.
    for (int hops = 0; !error && hops < 40 && fs::is_symlink(fs::symlink_status(path, error));
         ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        // A relative target counts from the folder of the link, not from the current one.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(path, error);
    // Where resolving fails, the name as written stands for the file, and only equal spellings
    // then compare equal.
    return error ? name : resolved.string();
}

// The width plays no part: {seed:08d} holds seed just as {seed} does.
bool holds(const std::string &pattern, const std::string &name)
{
    for (const Placeholder &placeholder : placeholders(pattern))
        if (placeholder.name == name)
            return true;
    return false;
}

// Asks for the placeholder only where there are several values: out.png will do for one seed,
// while two need {seed}, {drawing} or {index}.
void requirePlaceholder(const std::string &pattern, const std::string &name, bool several,
                        const std::string &option, const char *what)
{
    // The drawing's own number tells every drawing of the run apart.
    if (several && !holds(pattern, name) && !holds(pattern, "drawing") && !holds(pattern, "index"))
        throw UsageError(printable(pattern) + " needs {" + name + "}: " + option + " " + what);
}

} // namespace

// Copies the plain text up to each placeholder, then its value, with `at` marking how far the
// pattern is used up. For p_{seed:04d}.png and seed 7 it takes p_, adds 0007, moves `at` to 12 and
// ends with .png.
std::string outputName(const std::string &pattern, const DrawingKey &key, const RunPlan &options)
{
    std::string name;
    std::size_t at = 0;
    for (const Placeholder &placeholder : placeholders(pattern)) {
        name += pattern.substr(at, placeholder.begin - at);
        at = placeholder.end;
        // A least width, 0 where none is given. Frame and drawing raise it to the digits of the
        // run's last number: of 1001 drawings the last is 1000, so drawing 7 shows as 0007.
        const std::size_t width = placeholder.width.value_or(0);
        if (placeholder.name == "seed")
            name += padded(std::to_string(key.seed), width);
        else if (placeholder.name == "frame")
            name += padded(std::to_string(key.frame),
                           std::max(width, std::to_string(key.frames - 1).size()));
        else if (placeholder.name == "drawing" || placeholder.name == "index")
            name += padded(std::to_string(key.drawing),
                           std::max(width, std::to_string(key.drawings - 1).size()));
        else if (const Setting *setting = findSetting(placeholder.name))
            name += options.shownValue(*setting, key.combination);
        else
            name += pattern.substr(placeholder.begin, placeholder.end - placeholder.begin);
    }
    return name + pattern.substr(at);
}

void checkPlaceholders(const std::string &pattern, const std::string &option)
{
    for (const Placeholder &placeholder : placeholders(pattern)) {
        const std::string written =
            pattern.substr(placeholder.begin, placeholder.end - placeholder.begin);
        // Without this check a misspelt name would stay in the file name, braces and all, since
        // outputName copies what it does not know.
        if (!isKnown(placeholder.name)) {
            std::string known = "{seed}, {frame}, {drawing}";
            for (const Setting &setting : SettingTable)
                known += std::string(", {") + setting.name + "}";
            throw UsageError(option + ": " + printable(pattern) + " holds " + written +
                             ", which is not a placeholder; they are " + known);
        }
        // A width on a setting is refused even when well written, as in {flow:03d}, because
        // outputName would not apply it.
        if (placeholder.width &&
            (placeholder.badWidth || !isWholeNumberPlaceholder(placeholder.name)))
            throw UsageError(option + ": " + printable(pattern) + " holds " + written +
                             ": only {seed}, {frame} and {drawing} take a width, as {drawing:06d}");
    }
}

void checkOutputNames(const RunPlan &options, const std::vector<std::uint64_t> &seeds)
{
    const RunPlan::RunNames &run = options.runNames;
    // Shared by the manifest and all the patterns, so a picture and a CSV of one name clash just
    // as two pictures do.
    std::set<std::string> files;
    auto claim = [&](const std::string &name) {
        if (!files.insert(fileIdentity(options.inFolder(name))).second)
            throw UsageError("two outputs would be written to the same file " + printable(name));
    };
    if (!options.manifest.empty()) {
        if (!placeholders(options.manifest).empty())
            throw UsageError(run.manifest + ": " + printable(options.manifest) +
                             " holds a placeholder, but a run has one manifest: name it plainly");
        claim(options.manifest);
    }
    const std::size_t drawings =
        seeds.size() * options.combinations() * options.framesDrawn();
    for (const auto &[pattern, option] :
         {std::pair{&options.output, run.output}, std::pair{&options.pairs, run.pairs},
          std::pair{&options.metadata, run.metadata}, std::pair{&options.video, run.video}}) {
        // An empty pattern means that output is not wanted. Only the picture has the special name
        // "-"; for the others it is checked like any file name.
        if (pattern->empty() || (pattern == &options.output && *pattern == "-"))
            continue; // standard output
        checkPlaceholders(*pattern, option);
        const bool movie = pattern == &options.video;
        for (const Setting &setting : SettingTable)
            if (options.varies(setting))
                requirePlaceholder(*pattern, setting.name, true, options.names.name(setting.name),
                                   setting.name == std::string_view("phi")
                                       ? "lists more than one angle"
                                       : "lists more than one value");
        requirePlaceholder(*pattern, "seed", seeds.size() > 1, run.seeds,
                           "lists more than one seed");
        if (!movie)
            requirePlaceholder(*pattern, "frame", options.framesDrawn() > 1, run.frames,
                               "asks for more than one frame");
        // The checks above accept {drawing} in place of any other placeholder, so a movie's
        // pattern that holds it gets this far and is refused here.
        if (movie && (holds(*pattern, "drawing") || holds(*pattern, "index")))
            throw UsageError(run.video + ": " + printable(*pattern) +
                             " holds {drawing}, but a movie holds the frames of several drawings");
        // Starts at 0 for each pattern, so the picture, CSV and metadata of one drawing carry the
        // same number. It counts by seed, then combination, then frame.
        std::size_t drawing = 0;
        // The names are made and compared even when every placeholder is there, because values can
        // repeat: seeds 7,7 with {seed} give one name twice.
        for (std::uint64_t seed : seeds)
            for (std::size_t n = 0; n < options.combinations(); ++n) {
                const Settings settings = options.settingsOf(n);
                // A movie claims its file once per seed and combination, at the first frame;
                // claiming it again for the next frame would look like a clash.
                for (std::size_t k = 0; k < options.framesDrawn(); ++k, ++drawing)
                    if (!movie || k == 0)
                        claim(outputName(*pattern,
                                         {seed, settings, options.firstFrameDrawn() + std::int64_t(k),
                                          drawing, drawings, options.sequenceFrames(), n},
                                         options));
            }
    }
}

} // namespace glass
