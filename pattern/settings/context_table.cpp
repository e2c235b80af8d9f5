/*
 * Turns the display figures, seed and frame given to a drawing into checked values, with a
 * UserError for what it refuses. Figures arrive one at a time through setFigure, gather in a
 * DisplayFigures, and displayFrom then makes one Display of them once all are in; figureOf reads
 * them back out by the same table rows. seedFrom and frameFrom parse text on their own.
 */
#include "pattern/settings/context_table.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/random/random_source.h"
#include "pattern/settings/setting_table.h"

#include <charconv>
#include <cmath>

namespace glass {

// The match is exact, and the pointer leads into the constant table, so nobody frees it.
const ContextSetting *findContextSetting(std::string_view name)
{
    for (const ContextSetting &row : ContextTable)
        if (name == row.name)
            return &row;
    return nullptr;
}

std::string helpOf(const ContextSetting &row)
{
    return row.withRule ? std::string(row.help) + " " + PixelsPerDegreeRule : row.help;
}

// Rows that are no display figure, such as seed, give nullopt, as does a screen figure that was
// not given.
std::optional<double> figureOf(const Display &display, const ContextSetting &row)
{
    const std::string_view name = row.name;
    return name == "ppd"                   ? std::optional(display.pixelsPerDegree)
           : name == "viewing_distance_cm" ? display.viewingDistanceCm
           : name == "screen_width_cm"     ? display.screenWidthCm
           : name == "screen_width_px"     ? display.screenWidthPx
                                           : std::nullopt;
}

void setFigure(DisplayFigures &figures, const ContextSetting &row, double value)
{
    // Written as a negation so that NaN, which fails every comparison, is refused here too;
    // infinity passes and is caught by the next test.
    if (!(value > 0))
        throw UserError(named(row.name) + " must be above 0, not " + numberText(value));
    if (!std::isfinite(value))
        throw UserError(named(row.name) + " takes a finite number, not " + numberText(value));
    // The last branch takes whatever name is left, so row must be one of the four display figures.
    const std::string_view name = row.name;
    (name == "ppd"                   ? figures.ppd
     : name == "viewing_distance_cm" ? figures.viewingDistanceCm
     : name == "screen_width_cm"     ? figures.screenWidthCm
                                     : figures.screenWidthPx) = value;
}

std::optional<Display> displayFrom(const DisplayFigures &figures)
{
    // roundLengths does not count as a figure: set alone, it still gives no display.
    if (!figures.any())
        return std::nullopt;
    const bool screen = figures.viewingDistanceCm || figures.screenWidthCm || figures.screenWidthPx;
    if (figures.ppd && screen)
        throw UserError("give " + named("ppd") + " or the screen (" + named("viewing_distance_cm") +
                        ", " + named("screen_width_cm") + ", " + named("screen_width_px") +
                        "), not both");
    if (figures.ppd) {
        Display display;
        display.pixelsPerDegree = *figures.ppd;
        display.roundLengths = figures.roundLengths;
        return display;
    }
    std::string missing;
    // Each value points to an optional, so !*value asks whether the figure was given. With only
    // the viewing distance given, the message names both screen widths, joined by "and".
    for (const auto &[value, name] : {std::pair{&figures.viewingDistanceCm, "viewing_distance_cm"},
                                      std::pair{&figures.screenWidthCm, "screen_width_cm"},
                                      std::pair{&figures.screenWidthPx, "screen_width_px"}})
        if (!*value)
            missing += (missing.empty() ? "" : " and ") + named(name);
    if (!missing.empty())
        throw UserError("the screen needs " + missing +
                        " as well, to work out the pixels per degree");
    // The figures can be dereferenced only because the test above has found all three present.
    Display display =
        displayOf(*figures.viewingDistanceCm, *figures.screenWidthCm, *figures.screenWidthPx);
    display.roundLengths = figures.roundLengths;
    // Figures that are each positive and finite can still combine to infinity or zero at extreme
    // sizes, so the result is tested again.
    if (!std::isfinite(display.pixelsPerDegree) || !(display.pixelsPerDegree > 0))
        throw UserError("the screen's figures give " + numberText(display.pixelsPerDegree) +
                        " pixels per degree: give " + named("viewing_distance_cm") + ", " +
                        named("screen_width_cm") + " and " + named("screen_width_px") +
                        " of a real screen");
    return display;
}

std::uint64_t seedFrom(const std::string &text)
{
    if (const std::optional<std::uint64_t> seed = toSeed(text))
        return *seed;
    throw UserError(named("seed") + ": " + notASeed(text));
}

std::int64_t frameFrom(const std::string &text)
{
    std::int64_t frame = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frame);
    // from_chars stops at the first character it cannot use, so "12abc" reads as 12 and is refused
    // because end falls short of the text's end. "-1" parses and fails the range, and
    // 9223372036854775807 fits the type but is one above MaxFrame.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || frame < 0 ||
        frame > MaxFrame)
        throw UserError(named("frame") + " must be from 0 to " + std::to_string(MaxFrame) +
                        ", not " + printable(text));
    return frame;
}

} // namespace glass
