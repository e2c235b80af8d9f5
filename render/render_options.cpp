#include "render/render_options.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/random/frame_seed.h"
#include "pattern/settings/setting_table.h"
#include "picture/png_reader.h"
#include "render/usage_error.h"
#include "render/value_list.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

namespace glass {

namespace {

using Apply = std::function<void(RenderOptions &, const std::string &)>;

// One option: its name, what it takes, its help line with range and default, and what it does.
struct Option {
    std::string name;      // with its dashes
    const char *valueName; // nullptr for a switch
    std::string help;
    Apply apply;
    bool first = false; // read before the settings, which it tells how to read
};

// Runs `parse`, naming the option in any message it gives.
template <class Parse> auto naming(const char *option, Parse parse)
{
    try {
        return parse();
    } catch (const UserError &error) {
        const std::string message = error.what();
        // Messages of the stimulus settings name their option already.
        throw UsageError(message.rfind(option, 0) == 0 ? message
                                                       : std::string(option) + ": " + message);
    } catch (const UsageError &error) {
        throw UsageError(std::string(option) + ": " + error.what());
    }
}

// A signed 32-bit whole number, or a message naming the option.
std::int32_t wholeNumber(const char *option, const std::string &text)
{
    if (const std::optional<std::int32_t> number = toWholeNumber(text))
        return *number;
    throw UsageError(std::string(option) + ": " + notWholeNumber(text));
}

// The numbers of one list: whole numbers for a whole setting, any decimal for a real one (pixel
// geometry then refuses a decimal by name); a message naming the option otherwise.
std::vector<double> numberList(const Setting &setting, const std::string &text)
{
    const std::string option = spelled(setting, Spelling::Option);
    try {
        if (setting.kind == SettingKind::Real)
            return parseDecimalList(text);
        const std::vector<std::int32_t> whole = parseWholeList(text);
        return {whole.begin(), whole.end()};
    } catch (const UsageError &error) {
        throw UsageError(option + ": " + error.what());
    }
}

// The values of a length setting's list: items are numbers of pixels, or numbers with a unit
// (10px, 0.5deg, 15arcmin, 0:1:0.25deg); in pixel geometry they must come to whole pixels.
std::vector<double> lengthList(const Setting &setting, const std::string &text,
                               RenderOptions &options)
{
    const std::string option = spelled(setting, Spelling::Option);
    const std::optional<Display> &display = options.display;
    const std::vector<SettingValue> &geometries =
        options.values[RenderOptions::indexOf(*findSetting("geometry"))];
    const bool whole =
        setting.kind != SettingKind::Real ||
        std::count(geometries.begin(), geometries.end(), double(Geometry::Pixel)) > 0;
    std::vector<double> values;
    for (const std::string &item : splitList(text)) {
        const LengthUnit *unit = lengthUnitOf(item);
        if (!unit) {
            for (const double value : numberList(setting, item))
                values.push_back(value);
            continue;
        }
        if (unit->perDegree != 0 && !display)
            throw UsageError(option + ": " + printable(item) +
                             " is in degrees of visual angle: give --ppd, or "
                             "--viewing-distance-cm, --screen-width-cm and --screen-width-px");
        const std::string number = item.substr(0, item.size() - std::strlen(unit->suffix));
        for (const double value :
             naming(option.c_str(), [&] { return parseDecimalList(number); })) {
            try {
                values.push_back(lengthInPixels(option, value, *unit, display, whole,
                                                setting.kind == SettingKind::Real,
                                                "give --ppd, or --viewing-distance-cm, "
                                                "--screen-width-cm and --screen-width-px"));
            } catch (const UserError &error) {
                throw UsageError(error.what());
            }
            if (unit->perDegree != 0) // named as given, in its unit
                options.givenAs[RenderOptions::indexOf(setting)].emplace(
                    values.back(), numberText(value) + unit->suffix);
        }
    }
    if (values.size() > MaxValues)
        throw UsageError(option + ": " + printable(text) + " holds more than " +
                         std::to_string(MaxValues) + " values");
    return values;
}

// The option of a table setting: a list of values, every one of which is drawn, or a switch.
Option settingOption(const Setting &setting)
{
    const std::string name = spelled(setting, Spelling::Option);
    std::string help = setting.help;
    if (setting.kind == SettingKind::Choice)
        help += ": " + choiceList(setting.choices);
    if (setting.kind == SettingKind::Switch)
        return {name, nullptr, help, [&setting](RenderOptions &options, const std::string &) {
                    options.values[RenderOptions::indexOf(setting)] = {1};
                }};
    help += rangeAndDefault(setting);
    const char *valueName = setting.kind == SettingKind::Choice ? "KINDS" : "LIST";
    return {name, valueName, help,
            [&setting](RenderOptions &options, const std::string &text) {
                std::vector<SettingValue> &values = options.values[RenderOptions::indexOf(setting)];
                values.clear();
                options.givenAs[RenderOptions::indexOf(setting)].clear();
                const std::string option = spelled(setting, Spelling::Option);
                if (setting.kind == SettingKind::Choice) {
                    for (const std::string &item : splitList(text))
                        values.push_back(double(naming(option.c_str(), [&] {
                            return parseChoice(setting, item, Spelling::Option);
                        })));
                    return;
                }
                // With a display, a density is per square degree.
                const double perPixel =
                    setting.isDensity() && options.display
                        ? 1 / (options.display->pixelsPerDegree * options.display->pixelsPerDegree)
                        : 1;
                for (double value : setting.isLength() ? lengthList(setting, text, options)
                                                       : numberList(setting, text)) {
                    if (perPixel != 1) // named as given, per square degree
                        options.givenAs[RenderOptions::indexOf(setting)].emplace(value * perPixel,
                                                                                 numberText(value));
                    value *= perPixel;
                    naming(option.c_str(), [&] { checkValue(setting, value, Spelling::Option); });
                    values.push_back(value);
                }
            },
            // The geometry says whether lengths must come to whole pixels.
            setting.name == std::string_view("geometry")};
}

Option rangeOption(const char *name, std::int32_t RenderOptions::*member, Range range,
                   const std::string &what, const std::string &defaultValue)
{
    return {name, "N",
            what + ", from " + std::to_string(range.min) + " to " + std::to_string(range.max) +
                " (default " + defaultValue + ")",
            [name, member, range](RenderOptions &options, const std::string &text) {
                const std::int32_t value = wholeNumber(name, text);
                if (value < range.min || value > range.max)
                    throw UsageError(std::string(name) + " must be from " +
                                     std::to_string(range.min) + " to " +
                                     std::to_string(range.max) + ", not " + std::to_string(value));
                options.*member = value;
            }};
}

// A decimal above 0, for the display.
double positiveDecimal(const char *option, const std::string &text)
{
    const std::vector<double> values = naming(option, [&] { return parseDecimalList(text); });
    if (values.size() != 1 || !(values.front() > 0))
        throw UsageError(std::string(option) + " takes one number above 0, not " + printable(text));
    return values.front();
}

// The display's options fill in what they give; the display is worked out once all are read.
template <class Member>
Option displayOption(const char *name, Member Display::*member, const std::string &what)
{
    return {name, "X", what,
            [name, member](RenderOptions &options, const std::string &text) {
                if (!options.display)
                    options.display.emplace();
                options.display.value().*member = positiveDecimal(name, text);
            },
            true};
}

// Pixels per degree as given, or from the screen; throws UsageError for a part of the display.
std::optional<Display> displayOf(const std::optional<Display> &given)
{
    if (!given)
        return std::nullopt;
    const bool screen = given->viewingDistanceCm || given->screenWidthCm || given->screenWidthPx;
    if (given->pixelsPerDegree > 0 && screen)
        throw UsageError("give --ppd or the screen (--viewing-distance-cm, --screen-width-cm, "
                         "--screen-width-px), not both");
    if (given->pixelsPerDegree > 0)
        return given;
    std::string missing;
    for (const auto &[value, name] : {std::pair{&given->viewingDistanceCm, "--viewing-distance-cm"},
                                      std::pair{&given->screenWidthCm, "--screen-width-cm"},
                                      std::pair{&given->screenWidthPx, "--screen-width-px"}})
        if (!*value)
            missing += std::string(missing.empty() ? "" : " and ") + name;
    if (!missing.empty())
        throw UsageError("the screen needs " + missing +
                         " as well, to work out the pixels per degree");
    return glass::displayOf(*given->viewingDistanceCm, *given->screenWidthCm,
                            *given->screenWidthPx);
}

Option fileOption(const char *name, std::string RenderOptions::*member, const char *what)
{
    return {name, "FILE", what, [name, member](RenderOptions &options, const std::string &text) {
                if (text.empty())
                    throw UsageError(std::string(name) + ": the file name is empty");
                options.*member = text;
            }};
}

RenderOptions::Shard parseShard(const std::string &text)
{
    const std::size_t slash = text.find('/');
    const std::optional<std::int32_t> part = toWholeNumber(text.substr(0, slash));
    const std::optional<std::int32_t> parts =
        slash == std::string::npos ? std::nullopt : toWholeNumber(text.substr(slash + 1));
    if (!part || !parts || *parts < 1 || *part < 1 || *part > *parts)
        throw UsageError("--shard takes K/N, the part K of N parts with 1 <= K <= N, not " +
                         printable(text));
    return {std::size_t(*part), std::size_t(*parts)};
}

const std::vector<Option> &allOptions()
{
    static const std::vector<Option> table = [] {
        std::vector<Option> all;
        for (const Setting &setting : SettingTable) {
            all.push_back(settingOption(setting));
            if (setting.name == std::string_view("type")) // the seed follows the window's fields
                all.push_back(
                    {"--seed", "LIST", "random seeds (default: one from the clock, printed)",
                     [](RenderOptions &options, const std::string &text) {
                         options.seeds = naming("--seed", [&] { return parseSeedList(text); });
                     }});
        }
        const Option runOptions[] = {
            {"--signal-mask", "FILE",
             "the signal region as a canvas-sized grey PNG, non-zero inside (subpixel geometry): "
             "signal dipoles only with their midpoint's pixel inside, with the region's other "
             "settings as well; the metadata records its SHA-256",
             [](RenderOptions &options, const std::string &text) {
                 if (text.empty())
                     throw UsageError("--signal-mask: the file name is empty");
                 try {
                     options.signalMask = signalMaskOf(readGreyPng(text));
                 } catch (const UserError &error) {
                     throw UsageError(std::string("--signal-mask: ") + error.what());
                 }
             }},
            displayOption("--ppd", &Display::pixelsPerDegree,
                          "pixels per degree of visual angle, for lengths given in deg or arcmin "
                          "(--distance 15arcmin, --aperture 5deg); or give the screen:"),
            displayOption("--viewing-distance-cm", &Display::viewingDistanceCm,
                          "the eye's distance from the screen in cm"),
            displayOption("--screen-width-cm", &Display::screenWidthCm,
                          "the width of the screen's picture in cm"),
            displayOption("--screen-width-px", &Display::screenWidthPx,
                          std::string("the width of the screen in pixels; pixels per degree are "
                                      "then worked out ") +
                              PixelsPerDegreeRule),
            rangeOption("--frames", &RenderOptions::frames, FramesRange,
                        "drawings of each seed and angle, each on a fresh field", "1"),
            fileOption("--output", &RenderOptions::output,
                       "the picture: an 8-bit grey PNG carrying the metadata for a name ending in "
                       ".png, a 24-bit BMP otherwise; - for the PNG of one drawing on standard "
                       "output"),
            fileOption("--pairs", &RenderOptions::pairs,
                       "the field and its pairs as CSV: i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,"
                       "pair_y2, then shown,role,level1,level2 when a stimulus setting is not its "
                       "default, and orientation (degrees, end 2 to end 1) with --jitter"),
            fileOption("--metadata", &RenderOptions::metadata,
                       "how to rebuild the drawing as JSON: settings, seeds, counts and a SHA-256 "
                       "of the pixels"),
            fileOption("--manifest", &RenderOptions::manifest,
                       "one row per drawing: its seed, frame, the settings that vary, its files, "
                       "counts and the SHA-256 of its pixels; CSV, or JSON lines for a name "
                       "ending in .jsonl"),
            fileOption("--video", &RenderOptions::video,
                       "the frames of each seed and angle as a lossless FFV1 movie in Matroska "
                       "(.mkv), made by ffmpeg"),
            rangeOption("--fps", &RenderOptions::fps, FpsRange, "frames per second of the movie",
                        "60"),
            rangeOption("--jobs", &RenderOptions::jobs, JobsRange,
                        "drawings made at once; the files are the same for any number",
                        "the number of cores"),
            {"--shard", "K/N",
             "draw only the K-th of N interleaved parts of the seeds and combinations (each "
             "with all its frames), with its own manifest: N runs together write the files of "
             "one (default 1/1)",
             [](RenderOptions &options, const std::string &text) {
                 options.shard = parseShard(text);
             }},
            {"--skip-existing", nullptr,
             "leave the drawings that --manifest lists from an earlier run with the same "
             "options and whose files all exist, and keep their rows: a stopped run resumes",
             [](RenderOptions &options, const std::string &) { options.skipExisting = true; }},
            {"--progress", nullptr,
             "show the progress line (drawn, rate, time left) even when standard error is not "
             "a terminal",
             [](RenderOptions &options, const std::string &) {
                 options.progress = RenderOptions::Progress::Always;
             }},
            {"--quiet", nullptr, "show no progress line, even on a terminal",
             [](RenderOptions &options, const std::string &) {
                 options.progress = RenderOptions::Progress::Never;
             }},
            {"--help", nullptr, "this text (also -h)",
             [](RenderOptions &options, const std::string &) { options.help = true; }},
            {"--version", nullptr, "the program's name and version (also -V)",
             [](RenderOptions &options, const std::string &) { options.version = true; }},
        };
        all.insert(all.end(), std::begin(runOptions), std::end(runOptions));
        return all;
    }();
    return table;
}

// Whether `text` is well-formed UTF-8: no stray or missing continuation bytes, no overlong forms,
// no surrogates, nothing beyond U+10FFFF.
bool isUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const int length = lead < 0x80       ? 1
                           : lead >> 5 == 6  ? 2
                           : lead >> 4 == 14 ? 3
                           : lead >> 3 == 30 ? 4
                                             : 0;
        if (length == 0 || at + std::size_t(length) > text.size())
            return false;
        std::uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
        for (int n = 1; n < length; ++n) {
            const auto next = static_cast<unsigned char>(text[at + std::size_t(n)]);
            if (next >> 6 != 2)
                return false;
            code = code << 6 | (next & 0x3f);
        }
        constexpr std::uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < Least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        at += std::size_t(length);
    }
    return true;
}

const Option *findOption(std::string_view name)
{
    for (const Option &option : allOptions())
        if (option.name == name)
            return &option;
    return nullptr;
}

// The options as given, in order: --name value, --name=value, a switch --name, or -h. The last
// value of an option given twice counts.
std::vector<std::pair<const Option *, std::string>>
givenOptions(const std::vector<std::string> &arguments)
{
    for (const std::string &word : arguments)
        if (!isUtf8(word))
            throw UsageError("the argument " + printable(word) +
                             " is not valid UTF-8: names and values are taken as UTF-8 text");
    std::vector<std::pair<const Option *, std::string>> given;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string &word = arguments[at];
        if (word == "--" && at + 1 < arguments.size())
            throw UsageError("unexpected argument " + printable(arguments[at + 1]) +
                             ": every value follows its option");
        if (word == "--")
            continue;
        if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            const std::size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            const Option *option = findOption(name);
            if (!option)
                throw UsageError("unknown option " + printable(name));
            if (!option->valueName) {
                if (equals != std::string::npos)
                    throw UsageError("Unexpected value after '" + name + "'.");
                given.emplace_back(option, std::string());
            } else if (equals != std::string::npos) {
                given.emplace_back(option, word.substr(equals + 1));
            } else if (at + 1 < arguments.size()) {
                given.emplace_back(option, arguments[++at]);
            } else {
                throw UsageError("Missing value after '" + name + "'.");
            }
            continue;
        }
        if (word.size() > 1 && word[0] == '-') {
            // Single letters, which may be run together: -h and -V.
            for (std::size_t letter = 1; letter < word.size(); ++letter) {
                if (word[letter] != 'h' && word[letter] != 'V')
                    throw UsageError("unknown option " +
                                     printable("-" + std::string(1, word[letter])));
                given.emplace_back(findOption(word[letter] == 'h' ? "--help" : "--version"),
                                   std::string());
            }
            continue;
        }
        throw UsageError("unexpected argument " + printable(word) +
                         ": every value follows its option");
    }
    return given;
}

} // namespace

std::size_t RenderOptions::combinations() const
{
    if (!listed.empty())
        return listed.size();
    std::size_t count = 1;
    for (const std::vector<SettingValue> &list : values) // stops before a product could wrap
        if ((count *= list.size()) > MaxValues)
            return MaxValues + 1;
    return count;
}

bool RenderOptions::varies(const Setting &setting) const
{
    if (listed.empty())
        return values[indexOf(setting)].size() > 1;
    for (const Settings &combination : listed)
        if (setting.access.get(combination) != setting.access.get(listed.front()))
            return true;
    return false;
}

bool RenderOptions::givenWithUnit(const Setting &setting, const Settings &drawn) const
{
    const SettingValue value = setting.access.get(drawn);
    return value && givenAs[indexOf(setting)].count(*value) != 0;
}

std::string RenderOptions::shownValue(const Setting &setting, const Settings &drawn) const
{
    const SettingValue value = effectiveValue(setting, drawn);
    if (value)
        if (const auto given = givenAs[indexOf(setting)].find(*value);
            given != givenAs[indexOf(setting)].end())
            return given->second;
    return valueText(setting, value);
}

std::string RenderOptions::inFolder(const std::string &name) const
{
    return folder.empty() ? name : folder + "/" + name;
}

Settings RenderOptions::settingsOf(std::size_t n) const
{
    if (!listed.empty())
        return listed[n];
    Settings combination;
    for (std::size_t row = SettingTable.size(); row-- > 0;) {
        SettingTable[row].access.set(combination, values[row][n % values[row].size()]);
        n /= values[row].size();
    }
    applyDisplay(combination, display);
    combination.stimulus.signalMask = signalMask;
    return combination;
}

std::string renderHelp(const std::string &program)
{
    std::string help = "Usage: " + program + R"( [options]
Draws Glass patterns without the window: the random dot field that "draw RD" draws, then the
pairs that "draw spiral" builds from it, and writes them as BMP pictures and CSV tables.
Options take their value as --name value or --name=value.

)";
    constexpr std::size_t Indent = 22, Width = 96;
    for (const Option &option : allOptions()) {
        std::string line = std::string("  ") + option.name;
        if (option.valueName)
            line += std::string(" ") + option.valueName;
        if (line.size() >= Indent) { // a long name has its help on the lines below
            help += line + "\n";
            line.clear();
        }
        line.resize(Indent, ' ');
        std::size_t start = 0;
        while (start < option.help.size()) {
            std::size_t end = option.help.size();
            if (line.size() + end - start > Width)
                end = option.help.rfind(' ', start + Width - line.size());
            line += option.help.substr(start, end - start);
            help += line + "\n";
            line.assign(Indent, ' ');
            start = end + 1;
        }
    }
    help += R"(
A LIST is values and ranges separated by commas: 0,45,90 or 0:90:15 (both ends included;
1:3 steps by 1), KINDS names separated by commas: spiral,translational. A list holds at most
10000 values, the combinations of all lists at most 10000, and a run at most 100000 drawings.
A length (in pixels: the block sizes, --distance, --dot-size, --width, --height, --aperture,
--inner and the centre) may carry a unit on each item: 10px, 0.25deg, 15arcmin, 0:1:0.25deg;
degrees need --ppd or the screen, and in pixel geometry a length must come to whole pixels.
Every combination of the settings' values and the seeds is drawn, --frames times each on a
fresh field; {seed}, {frame} and {name} for any setting ({phi}, {coherence}, {flow},
{dot_size}, ...) in the file names are replaced by the values (the frame zero-padded), and
must be there when there is more than one value (a movie holds all frames).
@FRAMES@
At least one of --output, --pairs, --metadata and --video is needed. An existing file is
replaced only once the new one is complete.

Exit status: 0 done; 2 a bad option or value (nothing is written); 1 a file, a movie or memory
could not be had; 130 or 143 when Ctrl-C or SIGTERM stopped the batch after the drawing it was
writing.
)";
    // The field seed of each frame, in the words the metadata uses.
    std::string rule = std::string("The field seed of frame k: ") + FrameSeedRule + ".";
    std::string wrapped;
    while (rule.size() > 96) {
        const std::size_t cut = rule.rfind(' ', 96);
        wrapped += rule.substr(0, cut) + "\n";
        rule.erase(0, cut + 1);
    }
    help.replace(help.find("@FRAMES@"), 8, wrapped + rule);
    return help;
}

RenderOptions parseRenderOptions(const std::vector<std::string> &arguments)
{
    const auto given = givenOptions(arguments);
    auto isSet = [&](std::string_view name) {
        return std::any_of(given.begin(), given.end(),
                           [&](const auto &pair) { return pair.first->name == name; });
    };

    RenderOptions options;
    for (const Setting &setting : SettingTable)
        options.values[RenderOptions::indexOf(setting)] = {setting.defaultValue()};
    options.jobs =
        std::clamp(int(std::thread::hardware_concurrency()), JobsRange.min, JobsRange.max);
    for (const bool first : {true, false}) {
        for (const Option &option : allOptions()) {
            if (option.first != first)
                continue;
            // The last of its values, applied in the table's order.
            const auto last = std::find_if(given.rbegin(), given.rend(),
                                           [&](const auto &pair) { return pair.first == &option; });
            if (last != given.rend())
                option.apply(options, last->second);
        }
        if (first)
            options.display = displayOf(options.display);
    }
    if (options.help || options.version)
        return options;
    if (options.skipExisting && options.manifest.empty())
        throw UsageError("--skip-existing needs --manifest: the manifest of the earlier run says "
                         "which drawings are complete");
    if (isSet("--progress") && isSet("--quiet"))
        throw UsageError("--progress and --quiet ask for opposite things: give one");
    options.settings = options.settingsOf(0);
    // Every combination must make a drawing; lists are checked in full before anything is drawn.
    if (options.combinations() > MaxValues)
        throw UsageError("the settings' lists make more than " + std::to_string(MaxValues) +
                         " combinations");
    for (std::size_t n = 0; n < options.combinations(); ++n) {
        try {
            checkRules(options.settingsOf(n), Spelling::Option);
        } catch (const UserError &error) {
            throw UsageError(error.what());
        }
    }
    return options;
}

double lengthInPixels(const Setting &setting, const std::string &text,
                      const std::optional<Display> &display, Geometry geometry)
{
    RenderOptions options;
    options.display = display;
    options.values[RenderOptions::indexOf(*findSetting("geometry"))] = {double(geometry)};
    const std::vector<double> values = lengthList(setting, text, options);
    if (values.size() != 1)
        throw UsageError(printable(text) + " is " + std::to_string(values.size()) +
                         " lengths, not one");
    return values.front();
}

std::string inKeywords(std::string message)
{
    for (std::size_t at = message.find("--"); at != std::string::npos;
         at = message.find("--", at)) {
        message.erase(at, 2);
        for (std::size_t end = at;
             end < message.size() &&
             (std::isalnum(static_cast<unsigned char>(message[end])) || message[end] == '-');
             ++end)
            if (message[end] == '-')
                message[end] = '_';
    }
    return message;
}

std::optional<Display> displayFrom(const std::optional<Display> &given)
{
    return displayOf(given);
}

} // namespace glass
