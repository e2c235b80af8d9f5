#pragma once

#include "picture/dot_stamp.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glass {

enum class Flow { Spiral, Translational, Hyperbolic };
enum class Noise { Pairs, Dots };
enum class Placement { JitteredGrid, Uniform };
enum class Polarity { Dark, Light, Mixed, Opposite };

inline constexpr const char *FlowNames[] = {"spiral", "translational", "hyperbolic"};
inline constexpr const char *NoiseNames[] = {"pairs", "dots"};
inline constexpr const char *PlacementNames[] = {"grid", "uniform"};
inline constexpr const char *PolarityNames[] = {"dark", "light", "mixed", "opposite"};
inline constexpr const char *DotShapeNames[] = {"square", "round"};

struct Range {
    std::int32_t min;
    std::int32_t max;
};
inline constexpr Range CoherenceRange{0, 100};
inline constexpr Range LevelRange{0, 255};

// The settings experiments add to the window's: which pairs carry the pattern, where the dots
// lie, which cells take part, and the grey levels and shape they are drawn in. Each default
// draws what the window draws.
struct Stimulus {
    Flow flow = Flow::Spiral;
    std::int32_t coherence = 100; // percent of the drawn pairs that follow the flow
    Noise noise = Noise::Pairs;
    Placement placement = Placement::JitteredGrid;
    std::int32_t aperture = 0; // outer radius in pixels; 0: every cell takes part
    std::int32_t inner = 0;    // inner radius in pixels
    std::int32_t background = 255;
    std::int32_t dark = 0;
    std::int32_t light = 255;
    Polarity polarity = Polarity::Dark;
    DotShape dotShape = DotShape::Square;

    friend bool operator==(const Stimulus &, const Stimulus &) = default;
};

// Throws UserError naming the first setting out of its range, as the renderer's option, with
// the range. `typeIndex` is the drawing type (0 dots, 1 lines), which not every polarity allows.
void checkStimulus(const Stimulus &stimulus, int typeIndex);

// The index of `text` among `names`; throws UserError "<option> is a, b or c, not '<text>'".
int parseChoice(const char *option, std::span<const char *const> names, std::string_view text);
// "a, b or c"
std::string choiceList(std::span<const char *const> names);

} // namespace glass
