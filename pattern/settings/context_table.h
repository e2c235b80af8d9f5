#pragma once

#include "pattern/settings/display.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace glass {

// What a drawing takes besides the numbers and choices of the setting table: the display that
// turns degrees into pixels, the signal region's mask, and which drawing of which sequence.
enum class ContextKind { DisplayFigure, Mask, Seed, Frame, Layers, Rounding };

struct ContextSetting {
    const char *name; // the keyword; the option is --name with - for _
    ContextKind kind;
    const char *help;      // names of settings in it between backquotes
    bool withRule = false; // its help goes on with how pixels per degree follow
    // Its key in the metadata's display and the settings hash, where they record it.
    const char *recordedAs = nullptr;
    bool hashed = false; // part of the settings hash (the mask by its SHA-256)
};

inline constexpr std::array ContextTable{
    ContextSetting{.name = "seed",
                   .kind = ContextKind::Seed,
                   .help = "random seeds (default: one from the clock, printed)"},
    ContextSetting{.name = "ppd",
                   .kind = ContextKind::DisplayFigure,
                   .help = "pixels per degree of visual angle, for lengths given in deg or arcmin "
                           "(`distance` 15arcmin, `aperture` 5deg) and densities per square "
                           "degree; or give the screen: `viewing_distance_cm`, "
                           "`screen_width_cm` and `screen_width_px`",
                   .recordedAs = "pixels_per_degree",
                   .hashed = true},
    ContextSetting{.name = "viewing_distance_cm",
                   .kind = ContextKind::DisplayFigure,
                   .help = "the eye's distance from the screen in cm",
                   .recordedAs = "viewing_distance_cm"},
    ContextSetting{.name = "screen_width_cm",
                   .kind = ContextKind::DisplayFigure,
                   .help = "the width of the screen's picture in cm",
                   .recordedAs = "screen_width_cm"},
    ContextSetting{.name = "screen_width_px",
                   .kind = ContextKind::DisplayFigure,
                   .help = "the width of the screen in pixels; pixels per degree are then worked "
                           "out",
                   .withRule = true,
                   .recordedAs = "screen_width_px"},
    ContextSetting{.name = "round_lengths",
                   .kind = ContextKind::Rounding,
                   .help = "round lengths in degrees that must be whole pixels to the nearest "
                           "pixel, rather than refuse them: the canvas, block sizes, and in pixel "
                           "geometry every length; the metadata records the degrees realised",
                   .recordedAs = "round_lengths"},
    ContextSetting{.name = "signal_mask",
                   .kind = ContextKind::Mask,
                   .help = "the signal region as a canvas-sized mask, non-zero inside (subpixel "
                           "geometry): signal dipoles only with their midpoint's pixel inside, "
                           "with the region's other settings as well; the metadata records its "
                           "SHA-256",
                   .recordedAs = "signal_mask",
                   .hashed = true},
    ContextSetting{.name = "layers",
                   .kind = ContextKind::Layers,
                   .help = "patterns laid over each other (subpixel geometry), drawn in order: a "
                           "list of objects, each a layer whose settings, by their keywords "
                           "(\"flow\", \"phi\", \"coherence\", \"density\", \"polarity\", "
                           "\"dot_size\", ...), replace the drawing's own for it; the canvas's "
                           "(`width`, `height`, `background`, "
                           "`depth`, `gamma`, `blend`, `aperture_edge`, `degrees`) stay the "
                           "drawing's. Each layer is laid from a seed of its own, so adding one "
                           "changes no other, and a layer's `min_separation` keeps its dots from "
                           "those of the layers before it",
                   .recordedAs = "layers",
                   .hashed = true},
    ContextSetting{.name = "frame",
                   .kind = ContextKind::Frame,
                   .help = "frame k alone of the seed's dynamic sequence, as a sequence of k + 1 "
                           "frames draws it last (default 0, the seed's own drawing)"},
};

// A row's help, whole.
std::string helpOf(const ContextSetting &row);

// The row named `name` (the keyword's spelling), or nullptr.
const ContextSetting *findContextSetting(std::string_view name);

// A display figure's value in `display` as the metadata records it: pixels per degree as drawn
// (given, or worked out from the screen), the screen's figures where they were given.
std::optional<double> figureOf(const Display &display, const ContextSetting &row);

// The display's figures as given, each checked as it comes: above 0 and finite.
struct DisplayFigures {
    std::optional<double> ppd, viewingDistanceCm, screenWidthCm, screenWidthPx;
    bool roundLengths = false;
    bool any() const { return ppd || viewingDistanceCm || screenWidthCm || screenWidthPx; }
};
// Reads one figure into `figures`; throws UserError naming it.
void setFigure(DisplayFigures &figures, const ContextSetting &row, double value);
// The display they give: pixels per degree as given, or worked out from the screen's three
// figures; none without any. Throws UserError for both, or a screen given in part.
std::optional<Display> displayFrom(const DisplayFigures &figures);

// The last frame any front end draws: one below the largest 64-bit number, so the sequence it
// ends, of frame + 1 frames, is counted too.
inline constexpr std::int64_t MaxFrame = 9223372036854775806;

// A seed's and a frame's text ("42"); throws UserError naming them.
std::uint64_t seedFrom(const std::string &text);
std::int64_t frameFrom(const std::string &text);

} // namespace glass
