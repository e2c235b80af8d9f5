/*
 * Turns the words of a command line into a CommandLine with its RunPlan, and prints the same
 * options as help text and as a Markdown table. One table of Option records, built from the
 * setting table, the context table and a list of run options, serves all three. parseCommandLine
 * matches the words to records, then applies them in two passes: the first gathers the display and
 * the geometry in a Reading, the second reads the other values, whose lengths depend on it. Rules
 * between options and the combinations of settings are checked last, and errors leave as
 * UsageError with names spelt as options.
 */
#include "render/render_options.h"

#include "base/file_name.h"
#include "base/printable_text.h"
#include "base/split_among_cores.h"
#include "base/system_reason.h"
#include "base/user_error.h"
#include "pattern/random/frame_seed.h"
#include "pattern/records/pair_record.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/layers.h"
#include "pattern/settings/setting_input.h"
#include "pattern/settings/setting_table.h"
#include "picture/png_reader.h"
#include "plan/usage_error.h"
#include "plan/value_list.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

namespace glass {

namespace {

// What the settings are read with: the display, and whether any geometry given is the pixel
// grid's, whose lengths must be whole.
struct Reading {
    // Filled figure by figure in the first pass; displayFrom then makes context.display from them
    // together.
    DisplayFigures figures;
    // Handed to the engine's reader with each value of a setting. Its display is set between the
    // two passes, so options of the first pass must not rely on it.
    InputContext context;
};

using Apply = std::function<void(CommandLine &, Reading &, const std::string &)>;

// One option: its name, what it takes, its help line with range and default, and what it does.
struct Option {
    std::string name;      // with its dashes
    const char *valueName; // nullptr for a switch
    std::string help;
    // Gets the option's text, which is empty for a switch, and stores what it reads in the
    // CommandLine or the Reading. It is called at most once in a parse, however often the option
    // was given.
    Apply apply;
    bool first = false; // read before the settings, which it tells how to read
};

// A message of the engine's, its names spelt as options.
UsageError usage(const UserError &error)
{
    return UsageError(error.in(OptionNames));
}

// Runs `parse`, naming the option in any message of the lists it gives.
template <class Parse> auto naming(const std::string &option, Parse parse)
{
    // A message from the list parsers does not name the option, so the name goes in front. An
    // engine message goes through usage instead, which spells the names within it as options, and
    // gets no prefix.
    try {
        return parse();
    } catch (const UsageError &error) {
        throw UsageError(option + ": " + error.what());
    } catch (const UserError &error) {
        throw usage(error);
    }
}

// A signed 32-bit whole number, or a message naming the option.
std::int32_t wholeNumber(const char *option, const std::string &text)
{
    // The whole text must be one number here; lists and ranges are read by valuesOf.
    if (const std::optional<std::int32_t> number = toWholeNumber(text))
        return *number;
    throw UsageError(std::string(option) + ": " + notWholeNumber(text));
}

// The values of one setting's list, each read by the engine's reader: names for a choice;
// numbers and ranges (0:90:15) for a number, where a length's items may carry a unit (10px,
// 0.5deg, 15arcmin, 0:1:0.25deg).
std::vector<GivenValue> valuesOf(const Setting &setting, const std::string &text,
                                 const InputContext &context)
{
    const std::string option = OptionNames.name(setting.name);
    std::vector<GivenValue> values;
    // Lists of numbers hold commas of their own: such lists are parted by semicolons.
    if (setting.kind == SettingKind::Numbers) {
        // The test is <= so that an empty text, or one ending in a semicolon, still yields an
        // empty item for the reader to judge. For "1,2;3,4" the items start at 0 and 4, then `at`
        // becomes 8, past the size of 7, and the loop ends.
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find(';', at), text.size());
            const std::string item = text.substr(at, end - at);
            values.push_back(naming(option, [&] { return parse(setting, item, context); }));
            at = end + 1;
            // Checked inside the loop, so a very long text stops at the first value too many
            // instead of being read to its end.
            if (values.size() > MaxValues)
                throw UsageError(option + ": " + printable(text) + " holds more than " +
                                 std::to_string(MaxValues) + " values");
        }
        return values;
    }
    for (const std::string &item : naming(option, [&] { return splitList(text); })) {
        // A name, or the word that stands in for an optional number ("random").
        if (setting.kind == SettingKind::Choice ||
            (setting.isOptional() && item == setting.whenNotGiven)) {
            // These items go to the reader as text. A number parser would refuse a name.
            values.push_back(naming(option, [&] { return parse(setting, item, context); }));
            continue;
        }
        // The unit stands once at the end of an item and holds for its whole range. For
        // 0:1:0.25deg the suffix is deg and the numbers are 0:1:0.25, which make 0, 0.25, 0.5,
        // 0.75 and 1, each then read in degrees.
        const LengthUnit *unit = setting.isLength() ? lengthUnitOf(item) : nullptr;
        const std::string suffix = unit ? unit->suffix : "";
        const std::string numbers = item.substr(0, item.size() - suffix.size());
        // Refused before the range is expanded, so the message shows the item as it was typed and
        // says what display options to give.
        if (unit && unit->perDegree != 0 && !context.display)
            throw UsageError(option + ": " + printable(item) + " is in degrees of visual angle: " +
                             spelled(displayAdvice(), OptionNames));
        const std::vector<double> list = naming(option, [&] {
            // With a unit the numbers may be fractions even where the setting itself takes whole
            // numbers, because it is the converted length that counts.
            if (setting.kind == SettingKind::Real || unit)
                return parseDecimalList(numbers);
            try {
                const std::vector<std::int32_t> whole = parseWholeList(numbers);
                return std::vector<double>(whole.begin(), whole.end());
            } catch (const UsageError &) {
                // A list of decimals: the reader says which is no whole number, and a text that
                // is no number is said as the whole lists say it.
                try {
                    // For 1.5 given to a whole-number setting the first parser fails and this one
                    // succeeds, so the value goes on to the reader, which judges it with the
                    // context.
                    return parseDecimalList(numbers);
                } catch (const UsageError &) {
                }
                // The inner exception is finished with at this point, so this rethrows the one
                // from parseWholeList.
                throw;
            }
        });
        for (const double value : list)
            values.push_back(naming(option, [&] {
                // The number is written back with its suffix, which leaves the conversion to
                // pixels to the reader. A bare number is passed on as a number.
                return unit ? parse(setting, numberText(value) + suffix, context)
                            : parse(setting, value, context);
            }));
    }
    // The limit holds for the option as a whole: several items that are each short enough can
    // still be too many together.
    if (values.size() > MaxValues)
        throw UsageError(option + ": " + printable(text) + " holds more than " +
                         std::to_string(MaxValues) + " values");
    return values;
}

// The option of a table setting: a list of values, every one of which is drawn, or a switch.
Option settingOption(const Setting &setting)
{
    const std::string name = OptionNames.name(setting.name);
    std::string help = spelled(markedHelp(setting.help), OptionNames);
    if (setting.kind == SettingKind::Choice)
        help += ": " + choiceList(setting.choices);
    // A switch returns before the range and default are added to its help, since it takes no
    // value. The closures here and below refer to the setting itself, so it must outlive the
    // option table.
    if (setting.kind == SettingKind::Switch)
        return {name, nullptr, help, [&setting](CommandLine &line, Reading &, const std::string &) {
                    // A switch given sets a list of the one value 1.0, so it counts as a single
                    // value among the combinations.
                    line.plan.values[RunPlan::indexOf(setting)] = {{1.0, "yes", false}};
                }};
    help += rangeAndDefault(setting);
    const char *valueName = setting.kind == SettingKind::Choice    ? "KINDS"
                            : setting.kind == SettingKind::Numbers ? "NUMBERS"
                                                                   : "LIST";
    const bool geometry = setting.name == std::string_view("geometry");
    return {name, valueName, help,
            [&setting, geometry](CommandLine &line, Reading &reading, const std::string &text) {
                std::vector<GivenValue> values = valuesOf(setting, text, reading.context);
                // One pixel value in the list is enough: with pixel and subpixel both listed,
                // lengths must be whole for both, as the lengths are read once for all
                // combinations.
                if (geometry) // lengths are whole where any drawing is on the pixel grid
                    reading.context.pixelGeometry =
                        std::any_of(values.begin(), values.end(), [](const GivenValue &v) {
                            return v.value == double(Geometry::Pixel);
                        });
                // The new list replaces the one in the plan, whose place is the setting's index in
                // the table.
                line.plan.values[RunPlan::indexOf(setting)] = std::move(values);
            },
            // The geometry says whether lengths must come to whole pixels.
            geometry};
}

// Makes an option for a whole number of the plan, with both ends of the range allowed. The closure
// keeps the pointer `name` and not a copy of the text, so the name must live as long as the option
// table, as a string literal does.
Option rangeOption(const char *name, std::int32_t RunPlan::*member, Range range,
                   const std::string &what, const std::string &defaultValue)
{
    return {name, "N",
            what + ", from " + std::to_string(range.min) + " to " + std::to_string(range.max) +
                " (default " + defaultValue + ")",
            [name, member, range](CommandLine &line, Reading &, const std::string &text) {
                // The number is read as 32 bits first, so a text beyond that gets the message
                // about whole numbers and not the one about the range.
                const std::int32_t value = wholeNumber(name, text);
                if (value < range.min || value > range.max)
                    throw UsageError(std::string(name) + " must be from " +
                                     std::to_string(range.min) + " to " +
                                     std::to_string(range.max) + ", not " + std::to_string(value));
                line.plan.*member = value;
            }};
}

// A JSON value given inline (a list or an object), or the contents of the file it names.
std::string jsonOrFile(const std::string &option, const std::string &text)
{
    // The first character that is not blank decides. A file whose name starts with a bracket or a
    // brace therefore needs a path in front, such as ./[a].json.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && (text[first] == '[' || text[first] == '{'))
        return text;
    if (text.empty())
        throw UsageError(option + ": the file name is empty");
    // A stream does not say why it failed to open, so the reason is taken from errno. It is
    // cleared first, or an older error could be reported as the cause.
    errno = 0;
    std::ifstream file(pathOf(text), std::ios::binary);
    // Reading from a stream that did not open gives an empty text, so the failure can be tested
    // for once, after the read.
    const std::string contents{std::istreambuf_iterator<char>(file), {}};
    if (!file.is_open() || file.bad())
        throw UsageError(option + ": cannot read " + printable(text) + ": " +
                         (errno ? systemReason(errno) : std::string("it is no file")));
    return contents;
}

// The option of a row of the context table: the display's figures are read first, as the
// settings' lengths need them; then the mask and the seeds.
Option contextOption(const ContextSetting &row)
{
    // The name is copied into the closures, while a display figure also keeps a reference to its
    // row; the rows must outlive the option table.
    const std::string name = OptionNames.name(row.name);
    const std::string help = spelled(markedHelp(helpOf(row)), OptionNames);
    switch (row.kind) {
    case ContextKind::DisplayFigure:
        return {name, "X", help,
                [&row, name](CommandLine &, Reading &reading, const std::string &text) {
                    // Beyond what a number holds, as the module's inf is: not finite.
                    const double read = std::strtod(text.c_str(), nullptr);
                    // strtod gives an infinity for 1e999, which is refused here along with inf and
                    // nan. A text that is no number at all reads as 0, passes, and is left to
                    // parseDecimalList below for its message.
                    if (!std::isfinite(read) || std::abs(read) >= HUGE_VAL)
                        throw UsageError(name + " takes a finite number, not " + printable(text));
                    const std::vector<double> values =
                        naming(name, [&] { return parseDecimalList(text); });
                    // The list parser also takes lists and ranges, so the count is checked: 10,20
                    // is refused. Writing the test as not above 0 refuses zero and negative
                    // figures alike.
                    if (values.size() != 1 || !(values.front() > 0))
                        throw UsageError(name + " takes one number above 0, not " +
                                         printable(text));
                    naming(name, [&] { setFigure(reading.figures, row, values.front()); });
                },
                true};
    case ContextKind::Mask:
        return {name, "FILE", help + " (a grey PNG)",
                [name](CommandLine &line, Reading &, const std::string &text) {
                    if (text.empty())
                        throw UsageError(name + ": the file name is empty");
                    try {
                        line.plan.signalMask = signalMaskOf(readGreyPng(text));
                    } catch (const UserError &error) {
                        // The errors of the PNG reader and of the mask made from its picture both
                        // get the option's name in front.
                        throw UsageError(name + ": " + error.in(OptionNames));
                    }
                }};
    case ContextKind::Seed:
        return {name, "LIST", help, [name](CommandLine &line, Reading &, const std::string &text) {
                    line.plan.seeds = naming(name, [&] { return parseSeedList(text); });
                }};
    case ContextKind::Rounding:
        return {name, nullptr, help,
                [](CommandLine &, Reading &reading, const std::string &) {
                    // Belongs to the first pass because displayFrom takes the rounding from the
                    // figures too.
                    reading.figures.roundLengths = true;
                },
                true};
    case ContextKind::Layers:
        return {name, "JSON", help + " (the JSON list itself, or the name of a file holding it)",
                [name](CommandLine &line, Reading &reading, const std::string &text) {
                    const std::string json = jsonOrFile(name, text);
                    try {
                        // The layers are read with the display, so this option must stay in the
                        // second pass. The list is const and held by a shared pointer, so copies
                        // of the pointer share one list that none of them can change.
                        auto layers = std::make_shared<const LayerList>(
                            layersOf(layerInputsOfJson(json), {reading.context.display, false}));
                        line.plan.layers = std::move(layers);
                    } catch (const UserError &error) {
                        throw usage(error);
                    }
                }};
    case ContextKind::Frame:
        return {name, "K", help, [name](CommandLine &line, Reading &, const std::string &text) {
                    line.plan.frame = naming(name, [&] { return frameFrom(text); });
                }};
    }
    // Reached only for a kind without a case above. The option would then have an empty name and
    // no function to call, so a new kind needs its own case.
    return {};
}

// Makes an option for a file name of the plan. As in rangeOption, the closure keeps the pointer
// `name`, which must stay valid.
Option fileOption(const char *name, std::string RunPlan::*member, const std::string &what)
{
    return {name, "FILE", what,
            [name, member](CommandLine &line, Reading &, const std::string &text) {
                // An empty name in the plan means that the output was not asked for, so one given
                // on purpose is refused and not silently ignored.
                if (text.empty())
                    throw UsageError(std::string(name) + ": the file name is empty");
                line.plan.*member = text;
            }};
}

RunPlan::Shard parseShard(const std::string &text)
{
    // 2/5 gives part 2 and parts 5. Without a slash the whole text is read as the part and the
    // parts stay empty, which the test below refuses.
    const std::size_t slash = text.find('/');
    const std::optional<std::int32_t> part = toWholeNumber(text.substr(0, slash));
    const std::optional<std::int32_t> parts =
        slash == std::string::npos ? std::nullopt : toWholeNumber(text.substr(slash + 1));
    if (!part || !parts || *parts < 1 || *part < 1 || *part > *parts)
        throw UsageError("--shard takes K/N, the part K of N parts with 1 <= K <= N, not " +
                         printable(text));
    // Both numbers are at least 1 by now, so the casts to an unsigned type keep their values. The
    // part is still counted from 1.
    return {std::size_t(*part), std::size_t(*parts)};
}

// The table is built at the first call and kept for the life of the program. Its order is the
// order of the help, and also the order in which options are applied within a pass. findOption
// hands out pointers into it, and parseCommandLine compares options by address, so it must not
// change once built.
const std::vector<Option> &allOptions()
{
    static const std::vector<Option> table = [] {
        std::vector<Option> all;
        for (const Setting &setting : SettingTable) {
            all.push_back(settingOption(setting));
            if (setting.name == std::string_view("type")) // the seed follows the window's fields
                all.push_back(contextOption(*findContextSetting("seed")));
        }
        // The seed is skipped because the loop above has already placed it after the type;
        // otherwise it would be listed twice.
        for (const ContextSetting &row : ContextTable)
            if (row.kind != ContextKind::Seed)
                all.push_back(contextOption(row));
        const Option runOptions[] = {
            rangeOption("--frames", &RunPlan::frames, FramesRange,
                        "drawings of each seed and angle, each on a fresh field", "1"),
            fileOption("--output", &RunPlan::output,
                       "the picture: an 8-bit grey PNG carrying the metadata for a name ending in "
                       ".png, a 24-bit BMP otherwise; - for the PNG of one drawing on standard "
                       "output"),
            fileOption("--pairs", &RunPlan::pairs,
                       "the field and its pairs as CSV: " + pairColumnNames(PairColumns::Cell) +
                           "," + pairColumnNames(PairColumns::Ends) + ", then " +
                           pairColumnNames(PairColumns::Style) +
                           " when a stimulus setting is not its default, and " +
                           pairColumnNames(PairColumns::Orientation) +
                           " (degrees, end 2 to end 1) with --jitter"),
            fileOption("--metadata", &RunPlan::metadata,
                       "how to rebuild the drawing as JSON: settings, seeds, counts and a SHA-256 "
                       "of the pixels"),
            fileOption("--manifest", &RunPlan::manifest,
                       "one row per drawing: its seed, frame, the settings that vary, its files, "
                       "counts and the SHA-256 of its pixels; CSV, or JSON lines for a name "
                       "ending in .jsonl"),
            fileOption("--video", &RunPlan::video,
                       "the frames of each seed and angle as a lossless FFV1 movie in Matroska "
                       "(.mkv), made by ffmpeg"),
            rangeOption("--fps", &RunPlan::fps, FpsRange, "frames per second of the movie", "60"),
            rangeOption("--jobs", &RunPlan::jobs, JobsRange,
                        "drawings made at once; the files are the same for any number",
                        "the number of cores"),
            {"--shard", "K/N",
             "draw only the K-th of N interleaved parts of the seeds and combinations (each "
             "with all its frames), with its own manifest: N runs together write the files of "
             "one (default 1/1)",
             [](CommandLine &line, Reading &, const std::string &text) {
                 line.plan.shard = parseShard(text);
             }},
            {"--skip-existing", nullptr,
             "leave the drawings that --manifest lists from an earlier run with the same "
             "options and whose files all exist, and keep their rows: a stopped run resumes",
             [](CommandLine &line, Reading &, const std::string &) {
                 line.plan.skipExisting = true;
             }},
            {"--progress", nullptr,
             "show the progress line (drawn, rate, time left) even when standard error is not "
             "a terminal",
             [](CommandLine &line, Reading &, const std::string &) {
                 line.plan.progress = RunPlan::Progress::Always;
             }},
            {"--quiet", nullptr, "show no progress line, even on a terminal",
             [](CommandLine &line, Reading &, const std::string &) {
                 line.plan.progress = RunPlan::Progress::Never;
             }},
            {"--methods", nullptr,
             "instead of drawing, print a paragraph for a paper's methods section that reports "
             "the stimulus of these settings (with --frames and --fps for a sequence), in "
             "degrees where a display is given",
             [](CommandLine &line, Reading &, const std::string &) { line.methods = true; }},
            {"--audit-cues", "FILE",
             "instead of drawing, audit the settings for cues: draw --audit-seeds seeds at "
             "coherence 0 and as many at the coherence given, print how far each simple "
             "statistic tells them apart (the area under the ROC curve), flag those beyond 0.6 "
             "or 0.4 and what causes each, and write it all to FILE as JSON (- for standard "
             "output)",
             [](CommandLine &line, Reading &, const std::string &text) {
                 if (text.empty())
                     throw UsageError("--audit-cues: the file name is empty");
                 line.audit = text;
             }},
            {"--audit-seeds", "N",
             "seeds a side of --audit-cues, from " + std::to_string(AuditSeedsRange.min) + " to " +
                 std::to_string(AuditSeedsRange.max) + " (default 100)",
             [](CommandLine &line, Reading &, const std::string &text) {
                 // Checked by hand, with the same rules as rangeOption, because that helper can
                 // store only in members of the RunPlan and this number belongs to the
                 // CommandLine.
                 const std::int32_t value = wholeNumber("--audit-seeds", text);
                 if (value < AuditSeedsRange.min || value > AuditSeedsRange.max)
                     throw UsageError("--audit-seeds must be from " +
                                      std::to_string(AuditSeedsRange.min) + " to " +
                                      std::to_string(AuditSeedsRange.max) + ", not " +
                                      std::to_string(value));
                 line.auditSeeds = value;
             }},
            {"--audit-against", "C",
             "the coherence --audit-cues sets against the settings' own, from 0 to 100 "
             "(default 0), or control: their matched control (--control orientation) at their "
             "own coherence; the settings' own coherence against itself is a null comparison",
             [](CommandLine &line, Reading &, const std::string &text) {
                 // The word sets a flag and leaves the number at its default. Only the last value
                 // of a repeated option is applied, so the flag and a number from the command line
                 // cannot both be set.
                 if (text == "control") {
                     line.auditAgainstControl = true;
                     return;
                 }
                 const std::int32_t value = wholeNumber("--audit-against", text);
                 if (value < 0 || value > 100)
                     throw UsageError("--audit-against must be from 0 to 100, not " +
                                      std::to_string(value));
                 line.auditAgainst = value;
             }},
            {"--help", nullptr, "this text (also -h)",
             [](CommandLine &line, Reading &, const std::string &) { line.help = true; }},
            {"--version", nullptr, "the program's name and version (also -V)",
             [](CommandLine &line, Reading &, const std::string &) { line.version = true; }},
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
    // Takes one character a turn: the lead byte gives the length, the following bytes add six bits
    // each, and the finished code is checked for its range.
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The top bits of the lead byte are compared: 0xC3 >> 5 is 6, so two bytes. A continuation
        // byte such as 0xA9, or a lead of 0xF8 and above, matches no line and gives 0.
        const int length = lead < 0x80       ? 1
                           : lead >> 5 == 6  ? 2
                           : lead >> 4 == 14 ? 3
                           : lead >> 3 == 30 ? 4
                                             : 0;
        if (length == 0 || at + std::size_t(length) > text.size())
            return false;
        // The mask keeps the data bits of the lead: 0x1f for two bytes, 0x0f for three, 0x07 for
        // four. For C3 A9 that gives 3, and then 3 << 6 | 0x29 is 0xE9.
        std::uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
        for (int n = 1; n < length; ++n) {
            const auto next = static_cast<unsigned char>(text[at + std::size_t(n)]);
            if (next >> 6 != 2)
                return false;
            code = code << 6 | (next & 0x3f);
        }
        // The least code that needs each length, indexed by the length. C0 80 decodes to 0, which
        // is below 0x80, and is refused as overlong.
        constexpr std::uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < Least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        at += std::size_t(length);
    }
    return true;
}

// Returns null for an unknown name. The name must match in full, dashes included; a shortened one
// is not accepted.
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
    // All words are checked before the first is matched, so a bad byte anywhere is reported ahead
    // of an unknown option.
    for (const std::string &word : arguments)
        if (!isUtf8(word))
            throw UsageError("the argument " + printable(word) +
                             " is not valid UTF-8: names and values are taken as UTF-8 text");
    std::vector<std::pair<const Option *, std::string>> given;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string &word = arguments[at];
        // A -- is accepted only as the last word, where it does nothing, because there are no
        // arguments without an option that could follow it.
        if (word == "--" && at + 1 < arguments.size())
            throw UsageError("unexpected argument " + printable(arguments[at + 1]) +
                             ": every value follows its option");
        if (word == "--")
            continue;
        if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            // The first equals sign parts name and value, so --pairs=a=b.csv gives the value
            // a=b.csv.
            const std::size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            const Option *option = findOption(name);
            if (!option)
                throw UsageError("unknown option " + printable(name));
            if (!option->valueName) {
                // Even an empty value, as in --quiet=, is refused for a switch.
                if (equals != std::string::npos)
                    throw UsageError("Unexpected value after '" + name + "'.");
                given.emplace_back(option, std::string());
            } else if (equals != std::string::npos) {
                // With nothing after the equals sign the value is an empty text, which is left to
                // the option itself to judge.
                given.emplace_back(option, word.substr(equals + 1));
            } else if (at + 1 < arguments.size()) {
                // The next word is the value whatever it looks like, so --output - works. Stepping
                // `at` keeps the loop from reading that word as an option.
                given.emplace_back(option, arguments[++at]);
            } else {
                throw UsageError("Missing value after '" + name + "'.");
            }
            continue;
        }
        // A lone dash is too short for this branch and ends as an unexpected argument.
        if (word.size() > 1 && word[0] == '-') {
            // Single letters, which may be run together: -h and -V.
            for (std::size_t letter = 1; letter < word.size(); ++letter) {
                if (word[letter] != 'h' && word[letter] != 'V')
                    throw UsageError("unknown option " +
                                     printable("-" + std::string(1, word[letter])));
                // Stored as the long option, so -h and --help are one and the same record from
                // here on; -hV gives two.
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

// `text` in lines of at most `width` characters, each ending in a newline.
std::string wrappedText(std::string text, std::size_t width)
{
    std::string wrapped;
    while (text.size() > width) {
        // A space at index `width` itself still leaves a full line. With a width of 5, "ab cd ef"
        // is cut at the space at 5: the line is "ab cd" and the rest "ef", the space being
        // dropped.
        const std::size_t cut = text.rfind(' ', width);
        wrapped += text.substr(0, cut) + "\n";
        text.erase(0, cut + 1);
    }
    return wrapped + text + "\n";
}

// Which settings are lengths, from the table, and how their units are written.
std::string lengthsNote(const NameStyle &style)
{
    // The names of the lengths are taken from the setting table and spelt in the given style, so
    // the note follows the table.
    return "A length (in pixels: " + spelled(lengthNames(), style) +
           ") may carry a unit on each item: 10px, 0.25deg, 15arcmin, 0:1:0.25deg; degrees need " +
           style.name("ppd") + " or the screen, and in pixel geometry a length must come to " +
           "whole pixels.";
}

} // namespace

// Lays out the option table in two columns between a fixed head and foot, then puts two passages
// made from the code's own tables and rules in the place of their markers.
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
        // Equal counts as too long, because a name that fills the column would touch its help. A
        // name part of 21 characters still leaves one blank.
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
            // Steps over the space at the cut. After the last piece it lies past the end, which
            // stops the loop.
            start = end + 1;
        }
    }
    help += R"(
A LIST is values and ranges separated by commas: 0,45,90 or 0:90:15 (both ends included;
1:3 steps by 1), KINDS names separated by commas: spiral,translational. A list holds at most
10000 values, the combinations of all lists at most 10000, and a run at most 100000 drawings.
@LENGTHS@
Every combination of the settings' values and the seeds is drawn, --frames times each on a
fresh field (or the pattern --unique-patterns shows in that frame); {seed}, {frame} and
{name} for any setting ({phi}, {coherence}, {flow}, {dot_size}, ...) in the file names are
replaced by the values (the frame zero-padded), and must be there when there is more than
one value (a movie holds all frames).
@FRAMES@
At least one of --output, --pairs, --metadata and --video is needed. An existing file is
replaced only once the new one is complete.

Exit status: 0 done; 2 a bad option or value (nothing is written); 1 a file, a movie or memory
could not be had; 130 or 143 when Ctrl-C or SIGTERM stopped the batch after the drawing it was
writing.
)";
    // The field seed of each frame, in the words the metadata uses.
    std::string rule = std::string("The field seed of frame k: ") + FrameSeedRule + ".";
    std::string wrapped = wrappedText(rule, 96);
    // The text already has a line end behind the @FRAMES@ marker, so the one from wrappedText
    // would make an empty line.
    wrapped.pop_back();
    rule.clear();
    help.replace(help.find("@FRAMES@"), 8, wrapped + rule);
    // This marker is replaced together with its line end, so the wrapped text keeps its own. The
    // numbers 8 and 10 are the lengths of the two markers and must change with them.
    help.replace(help.find("@LENGTHS@\n"), 10, wrappedText(lengthsNote(OptionNames), 96));
    return help;
}

// The README tool compares this text with the README's copy character for character, so a change
// to a help text, a range or a default makes its check fail until the list is written in again.
std::string optionTable()
{
    std::string table = "| option | what it takes and does |\n|---|---|\n";
    for (const Option &option : allOptions()) {
        std::string help = option.help;
        // After the insertion the bar sits at at + 1, so the search resumes at at + 2; from at + 1
        // it would find the same bar for ever.
        for (std::size_t at = help.find('|'); at != std::string::npos; at = help.find('|', at + 2))
            help.insert(at, "\\"); // a bar would end the cell
        table += "| `" + option.name +
                 (option.valueName ? std::string(" ") + option.valueName : "") + "` | " + help +
                 " |\n";
    }
    return table;
}

// Throws UsageError at the first thing wrong: first the words themselves, then the values in the
// table's order, then the rules between options, and last the combinations.
CommandLine parseCommandLine(const std::vector<std::string> &arguments)
{
    const auto given = givenOptions(arguments);
    // Asks whether an option was typed, which the plan cannot tell: --frames 1 leaves the same
    // number there as the default.
    auto isSet = [&](std::string_view name) {
        return std::any_of(given.begin(), given.end(),
                           [&](const auto &pair) { return pair.first->name == name; });
    };

    CommandLine line;
    RunPlan &plan = line.plan;
    plan.names = OptionNames;
    Reading reading;
    // Starts from the geometry of a default Stimulus, so lengths are judged rightly when
    // --geometry is not given.
    reading.context.pixelGeometry = Stimulus{}.geometry == Geometry::Pixel;
    // The default number of jobs is held to the same limits as one given by --jobs, which may
    // replace it below.
    plan.jobs = std::clamp(int(coreCount()), JobsRange.min, JobsRange.max);
    // The passes run over the table and not over the words, so options may be typed in any order:
    // a length in degrees may stand before the display it needs.
    for (const bool first : {true, false}) {
        for (const Option &option : allOptions()) {
            if (option.first != first)
                continue;
            // The last of its values, applied in the table's order.
            const auto last = std::find_if(given.rbegin(), given.rend(),
                                           [&](const auto &pair) { return pair.first == &option; });
            // Earlier values of a repeated option are not even read, so a bad one followed by a
            // good one causes no error.
            if (last != given.rend())
                option.apply(line, reading, last->second);
        }
        if (first) {
            try {
                // Must come after all figures are in and before the second pass, where lengths
                // with units are converted. Figures that do not go together are refused here.
                reading.context.display = displayFrom(reading.figures);
            } catch (const UserError &error) {
                throw usage(error);
            }
            plan.display = reading.context.display;
        }
    }
    // Values have been read by now, so a bad one is refused even beside --help. The rules between
    // options below do not apply to these two.
    if (line.help || line.version)
        return line;
    if (plan.skipExisting && plan.manifest.empty())
        throw UsageError("--skip-existing needs --manifest: the manifest of the earlier run says "
                         "which drawings are complete");
    if ((isSet("--audit-seeds") || isSet("--audit-against")) && line.audit.empty())
        throw UsageError(std::string(isSet("--audit-seeds") ? "--audit-seeds" : "--audit-against") +
                         " needs --audit-cues: the file the audit is written to");
    if (isSet("--frame") && isSet("--frames"))
        throw UsageError("--frame K draws frame K alone, as the last of K + 1 --frames: give one");
    if (isSet("--progress") && isSet("--quiet"))
        throw UsageError("--progress and --quiet ask for opposite things: give one");
    // The plan's own settings are those of the first combination, also where the lists hold
    // several values.
    plan.settings = plan.settingsOf(0);
    // Every combination must make a drawing; lists are checked in full before anything is drawn.
    if (plan.combinations() > MaxValues)
        throw UsageError("the settings' lists make more than " + std::to_string(MaxValues) +
                         " combinations");
    for (std::size_t n = 0; n < plan.combinations(); ++n) {
        try {
            // The reader judged the values one at a time; here the settings of a combination are
            // checked as a whole. One combination that fails refuses the entire run.
            checkRules(plan.settingsOf(n));
        } catch (const UserError &error) {
            throw usage(error);
        }
    }
    return line;
}

} // namespace glass
