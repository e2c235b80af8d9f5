#include "render_options.h"

#include "usage_error.h"
#include "user_error.h"
#include "value_list.h"

#include <utility>

namespace {

struct NumberOption {
    const char *name;
    Field field;
};

constexpr NumberOption NumberOptions[] = {
    {"--block-x", Field::BlockSizeX}, {"--block-y", Field::BlockSizeY},
    {"--distance", Field::Distance},  {"--dot-size", Field::DotSize},
    {"--width", Field::CanvasWidth},  {"--height", Field::CanvasHeight},
};

} // namespace

const char *renderHelp()
{
    return R"(Usage: render [options]
Draws Glass patterns without the window: the random dot field that "draw RD" draws, then the
pairs that "draw spiral" builds from it, and writes them as BMP pictures and CSV tables.

Settings, with the window's defaults:
  --block-x N        block size x in pixels (10)
  --block-y N        block size y in pixels (10)
  --distance N       distance of a dot's partner in pixels (10)
  --phi LIST         angle in degrees: 0 radial, 90 circular (70)
  --dot-size N       dot size in pixels (2)
  --width N          canvas width in pixels (600)
  --height N         canvas height in pixels (600)
  --type dots|lines  how pairs are drawn (dots)
  --seed LIST        random seeds (default: one from the clock, printed)

Output (at least one):
  --output FILE      the picture as a 24-bit BMP file
  --pairs FILE       the field and its pairs as CSV:
                     i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2
  --random-dots-only the random dot field alone, without pairs
  --help             this text

A LIST is values and ranges separated by commas: 0,45,90 or 0:90:15 (both ends included;
1:3 steps by 1). Every combination of phi and seed is drawn; {phi} and {seed} in the file
names are replaced by the values, and must be there when a list has more than one value.
An existing file is replaced only once the new one is complete.

Exit status: 0 done, 2 a bad option or value, 1 a file could not be written.
)";
}

RenderOptions parseRenderOptions(const std::vector<std::string> &arguments)
{
    RenderOptions options;
    std::string angles = options.settings.text(Field::Phi);
    for (std::size_t n = 0; n < arguments.size(); ++n) {
        const std::string &option = arguments[n];
        auto value = [&]() -> const std::string & {
            if (n + 1 >= arguments.size())
                throw UsageError(option + " needs a value");
            return arguments[++n];
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--random-dots-only") {
            options.randomDotsOnly = true;
        } else if (option == "--phi") {
            angles = value();
        } else if (option == "--seed") {
            const std::string &seeds = value();
            try {
                options.seeds = parseSeedList(seeds);
            } catch (const UsageError &error) {
                throw UsageError(std::string("--seed: ") + error.what());
            }
        } else if (option == "--output") {
            options.output = value();
        } else if (option == "--pairs") {
            options.pairs = value();
        } else if (option == "--type") {
            const std::string &type = value();
            if (type != "dots" && type != "lines")
                throw UsageError("--type is dots or lines, not '" + type + "'");
            options.settings.setTypeIndex(type == "dots" ? 0 : 1);
        } else {
            const NumberOption *number = nullptr;
            for (const NumberOption &candidate : NumberOptions)
                if (option == candidate.name)
                    number = &candidate;
            if (number == nullptr)
                throw UsageError("unknown option '" + option + "'");
            const std::string &text = value();
            try {
                parseWholeNumber(text); // the window's rule and message
            } catch (const UserError &error) {
                throw UsageError(std::string(number->name) + ": " + error.what());
            }
            options.settings.set(number->field, text);
        }
    }
    if (options.help)
        return options;
    try {
        options.angles = parseAngleList(angles);
    } catch (const UsageError &error) {
        throw UsageError(std::string("--phi: ") + error.what());
    }
    if (options.output.empty() && options.pairs.empty())
        throw UsageError("nothing to write: give --output FILE, --pairs FILE or both");
    return options;
}
