/*
 * Fills the placeholders of a file name pattern for one drawing, and checks that no two outputs of
 * a run land on one file. The check first asks the patterns for the placeholders of lists with
 * several values, so that the message can name the option. It then builds the names with
 * outputName and claims them in one set, shared by the manifest and all four patterns. Names are
 * compared by fileIdentity, which consults the file system.
 */
#include "render/output_names.h"

#include "base/printable_text.h"
#include "render/render_options.h"
#include "render/usage_error.h"

#include <filesystem>
#include <set>

namespace glass {

namespace {

std::string replaced(std::string name, const std::string &key, const std::string &value)
{
    // The search goes on behind the inserted value, so a value that holds the key itself is not
    // replaced again and the loop ends.
    for (std::size_t at = name.find(key); at != std::string::npos;
         at = name.find(key, at + value.size()))
        name.replace(at, key.size(), value);
    return name;
}

// The file a name stands for, so that two spellings of one file compare equal: links, those
// whose target does not exist yet included, and dots resolved as far as the path exists.
std::string fileIdentity(const std::string &name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = fs::absolute(name, error);
    // Links are followed by hand because weakly_canonical leaves a link whose target is missing as
    // it stands. The limit of 40 hops ends a ring of links.
    for (int hops = 0; !error && hops < 40 && fs::is_symlink(fs::symlink_status(path, error));
         ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    // This call sets the error afresh, so one left by the loop for a path that does not exist yet
    // does not count.
    const fs::path resolved = fs::weakly_canonical(path, error);
    return error ? name : resolved.string();
}

void requirePlaceholder(const std::string &pattern, const std::string &placeholder, bool several,
                        const std::string &option, const char *what)
{
    if (several && pattern.find(placeholder) == std::string::npos)
        throw UsageError(printable(pattern) + " needs " + placeholder + ": " + option + " " + what);
}

} // namespace

std::string outputName(const std::string &pattern, const DrawingKey &key, std::int64_t frames)
{
    if (pattern.find('{') == std::string::npos)
        return pattern;
    std::string frame = std::to_string(key.frame);
    // With 100 frames the last is 99, so frame 5 becomes 05. The frame must be below `frames`, or
    // the count of zeros could wrap round.
    frame.insert(0, std::to_string(frames - 1).size() - frame.size(), '0');
    std::string name =
        replaced(replaced(pattern, "{seed}", std::to_string(key.seed)), "{frame}", frame);
    for (const Setting &setting : SettingTable)
        name =
            replaced(name, "{" + std::string(setting.name) + "}", valueText(setting, key.settings));
    return name;
}

void checkOutputNames(const RenderOptions &options, const std::vector<std::uint64_t> &seeds)
{
    std::set<std::string> files;
    auto claim = [&](const std::string &name) {
        if (!files.insert(fileIdentity(name)).second)
            throw UsageError("two outputs would be written to the same file " + printable(name));
    };
    if (!options.manifest.empty())
        claim(outputName(options.manifest, {}, 1));
    for (const std::string *pattern :
         {&options.output, &options.pairs, &options.metadata, &options.video}) {
        if (pattern->empty())
            continue;
        const bool movie = pattern == &options.video;
        for (const Setting &setting : SettingTable)
            if (options.varies(setting))
                requirePlaceholder(*pattern, "{" + std::string(setting.name) + "}", true,
                                   spelled(setting, Spelling::Option),
                                   setting.name == std::string_view("phi")
                                       ? "lists more than one angle"
                                       : "lists more than one value");
        requirePlaceholder(*pattern, "{seed}", seeds.size() > 1, "--seed",
                           "lists more than one seed");
        if (!movie)
            requirePlaceholder(*pattern, "{frame}", options.frames > 1, "--frames",
                               "asks for more than one frame");
        for (std::uint64_t seed : seeds)
            for (std::size_t n = 0; n < options.combinations(); ++n) {
                const Settings settings = options.settingsOf(n);
                // A movie holds all frames of its seed and combination, so it claims one name for
                // them. With 2 seeds, 3 combinations and 10 frames a picture pattern claims 60
                // names and a movie pattern 6.
                for (std::int64_t frame = 0; frame < (movie ? 1 : options.frames); ++frame)
                    claim(outputName(*pattern, {seed, settings, frame}, options.frames));
            }
    }
}

} // namespace glass
