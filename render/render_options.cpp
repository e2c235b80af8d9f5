#include "render/render_options.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "render/usage_error.h"
#include "render/value_list.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <thread>

namespace glass {

namespace {

using Apply = std::function<void(RenderOptions &, const std::string &)>;

// One option: its name, what it takes, its help line with range and default, and what it does.
struct Option {
    const char *name;      // with its dashes
    const char *valueName; // nullptr for a switch
    std::string help;
    Apply apply;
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

Option fieldOption(const char *name, Field field, const char *what)
{
    const bool isBlockSize = field == Field::BlockSizeX || field == Field::BlockSizeY;
    return {name, "N", std::string(what) + " (default " + defaultText(field) + ")",
            [name, field, isBlockSize](RenderOptions &options, const std::string &text) {
                if (wholeNumber(name, text) == 0 && isBlockSize)
                    throw UsageError(std::string(name) + " must not be 0");
                options.settings.set(field, text);
            }};
}

Option numberOption(const char *name, std::int32_t Stimulus::*member, const std::string &what)
{
    return {name, "N", what + " (default " + std::to_string(Stimulus{}.*member) + ")",
            [name, member](RenderOptions &options, const std::string &text) {
                options.settings.stimulus().*member = wholeNumber(name, text);
            }};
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

Option fileOption(const char *name, std::string RenderOptions::*member, const char *what)
{
    return {name, "FILE", what, [name, member](RenderOptions &options, const std::string &text) {
                if (text.empty())
                    throw UsageError(std::string(name) + ": the file name is empty");
                options.*member = text;
            }};
}

std::string range(Range range)
{
    return "from " + std::to_string(range.min) + " to " + std::to_string(range.max);
}

template <class Choice, std::size_t N>
Option choiceOption(const char *name, Choice Stimulus::*member, const char *const (&names)[N],
                    const char *what)
{
    return {name, "KIND",
            std::string(what) + ": " + choiceList(names) + " (default " +
                names[std::size_t(Stimulus{}.*member)] + ")",
            [name, member, &names](RenderOptions &options, const std::string &text) {
                options.settings.stimulus().*member =
                    Choice(naming(name, [&] { return parseChoice(name, names, text); }));
            }};
}

const char *const TypeNames[] = {"dots", "lines"};

const std::vector<Option> &allOptions()
{
    static const std::vector<Option> table = {
        fieldOption("--block-x", Field::BlockSizeX, "block size x in pixels"),
        fieldOption("--block-y", Field::BlockSizeY, "block size y in pixels"),
        fieldOption("--distance", Field::Distance, "distance of a dot's partner in pixels"),
        {"--phi", "LIST", "angle in degrees: 0 radial, 90 circular (default 70)",
         [](RenderOptions &options, const std::string &text) { options.angleList = text; }},
        fieldOption("--dot-size", Field::DotSize, "dot size in pixels"),
        fieldOption("--width", Field::CanvasWidth, "canvas width in pixels, from 1 to 16384"),
        fieldOption("--height", Field::CanvasHeight, "canvas height in pixels, from 1 to 16384"),
        {"--type", "KIND", "how pairs are drawn: dots or lines (default dots)",
         [](RenderOptions &options, const std::string &text) {
             options.settings.setTypeIndex(
                 naming("--type", [&] { return parseChoice("--type", TypeNames, text); }));
         }},
        {"--seed", "LIST", "random seeds (default: one from the clock, printed)",
         [](RenderOptions &options, const std::string &text) {
             options.seeds = naming("--seed", [&] { return parseSeedList(text); });
         }},
        choiceOption("--flow", &Stimulus::flow, FlowNames,
                     "the partner before the turn by phi: on the ray from the centre, d to "
                     "the right, or on the ray mirrored in the horizontal axis"),
        numberOption("--coherence", &Stimulus::coherence,
                     "percent of the drawn pairs that follow the flow, " + range(CoherenceRange)),
        choiceOption("--noise", &Stimulus::noise, NoiseNames,
                     "the other pairs: partner at the distance in a random direction, or a "
                     "random pixel"),
        choiceOption("--placement", &Stimulus::placement, PlacementNames,
                     "one dot in each block, or as many anywhere on the canvas"),
        numberOption("--aperture", &Stimulus::aperture,
                     "only dots at most this many pixels from the centre take part; 0 for all"),
        numberOption("--inner", &Stimulus::inner,
                     "only dots at least this many pixels from the centre take part, below "
                     "--aperture"),
        numberOption("--background", &Stimulus::background,
                     "grey level of the background, " + range(LevelRange)),
        numberOption("--dark", &Stimulus::dark, "the dark grey level, " + range(LevelRange)),
        numberOption("--light", &Stimulus::light, "the light grey level, " + range(LevelRange)),
        choiceOption("--polarity", &Stimulus::polarity, PolarityNames,
                     "levels of the ends: all dark, all light, half the pairs light, or one "
                     "end light and one dark"),
        choiceOption("--dot-shape", &Stimulus::dotShape, DotShapeNames, "shape of the dots"),
        rangeOption("--frames", &RenderOptions::frames, FramesRange,
                    "drawings of each seed and angle, each on a fresh field", "1"),
        fileOption("--output", &RenderOptions::output,
                   "the picture: an 8-bit grey PNG carrying the metadata for a name ending in "
                   ".png, a 24-bit BMP otherwise"),
        fileOption("--pairs", &RenderOptions::pairs,
                   "the field and its pairs as CSV: i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,"
                   "pair_y2, then shown,role,level1,level2 when a stimulus setting is not its "
                   "default"),
        fileOption("--metadata", &RenderOptions::metadata,
                   "how to rebuild the drawing as JSON: settings, seeds, counts and a SHA-256 "
                   "of the pixels"),
        fileOption("--video", &RenderOptions::video,
                   "the frames of each seed and angle as a lossless FFV1 movie in Matroska "
                   "(.mkv), made by ffmpeg"),
        rangeOption("--fps", &RenderOptions::fps, FpsRange, "frames per second of the movie", "60"),
        rangeOption("--jobs", &RenderOptions::jobs, JobsRange,
                    "drawings made at once; the files are the same for any number",
                    "the number of cores"),
        {"--random-dots-only", nullptr, "the random dot field alone, without pairs",
         [](RenderOptions &options, const std::string &) { options.randomDotsOnly = true; }},
        {"--help", nullptr, "this text",
         [](RenderOptions &options, const std::string &) { options.help = true; }},
    };
    return table;
}

QString bareName(const Option &option)
{
    return QString::fromLatin1(option.name + 2);
}

} // namespace

std::string renderHelp()
{
    std::string help = R"(Usage: render [options]
Draws Glass patterns without the window: the random dot field that "draw RD" draws, then the
pairs that "draw spiral" builds from it, and writes them as BMP pictures and CSV tables.
Options take their value as --name value or --name=value.

)";
    constexpr std::size_t Indent = 22, Width = 96;
    for (const Option &option : allOptions()) {
        std::string line = std::string("  ") + option.name;
        if (option.valueName)
            line += std::string(" ") + option.valueName;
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
1:3 steps by 1). Every combination of phi and seed is drawn, --frames times each on a fresh
field; {phi}, {seed} and {frame} in the file names are replaced by the values (the frame
zero-padded), and must be there when there is more than one value (a movie holds all frames).
Frame 0 draws the seed itself; frame k > 0 the seed splitmix64(seed + k * 0x9e3779b97f4a7c15).
At least one of --output, --pairs, --metadata and --video is needed. An existing file is
replaced only once the new one is complete.

Exit status: 0 done, 2 a bad option or value, 1 a file could not be written.
)";
    return help;
}

RenderOptions parseRenderOptions(const std::vector<std::string> &arguments)
{
    QStringList words{QStringLiteral("render")};
    for (const std::string &argument : arguments) {
        const QString word = QString::fromStdString(argument);
        if (word.toStdString() != argument)
            throw UsageError("the argument " + printable(argument) +
                             " is not valid UTF-8: names and values are taken as UTF-8 text");
        words << word;
    }
    QCommandLineParser parser;
    for (const Option &option : allOptions())
        parser.addOption(option.valueName
                             ? QCommandLineOption(bareName(option), QString(),
                                                  QString::fromLatin1(option.valueName))
                             : QCommandLineOption(bareName(option)));
    parser.addOption(QCommandLineOption(QStringLiteral("h")));
    if (!parser.parse(words)) {
        for (const QString &name : parser.unknownOptionNames())
            throw UsageError("unknown option " +
                             printable((name.size() == 1 ? "-" : "--") + name.toStdString()));
        throw UsageError(parser.errorText().toStdString());
    }
    if (!parser.positionalArguments().isEmpty())
        throw UsageError("unexpected argument " +
                         printable(parser.positionalArguments().first().toStdString()) +
                         ": every value follows its option");

    RenderOptions options;
    options.jobs =
        std::clamp(int(std::thread::hardware_concurrency()), JobsRange.min, JobsRange.max);
    options.help = parser.isSet(QStringLiteral("h"));
    for (const Option &option : allOptions()) {
        const QString name = bareName(option);
        if (parser.isSet(name))
            option.apply(options, option.valueName ? parser.values(name).last().toStdString()
                                                   : std::string());
    }
    if (options.help)
        return options;
    options.angles = naming("--phi", [&] { return parseAngleList(options.angleList); });
    try {
        checkStimulus(options.settings.stimulus(), options.settings.typeIndex());
    } catch (const UserError &error) {
        throw UsageError(error.what());
    }
    return options;
}

} // namespace glass
