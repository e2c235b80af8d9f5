#pragma once

#include "picture/dot_stamp.h"
#include "picture/raster.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace glass {

struct LayerList;

enum class Flow { Spiral, Translational, Hyperbolic, Linear };
enum class Noise { Pairs, Dots };
enum class Placement { JitteredGrid, Uniform };
enum class Polarity { Dark, Light, Mixed, Opposite };
enum class Geometry { Pixel, Subpixel };
enum class Blend { Over, Add };
enum class Edge { Dots, WholeDipoles };
enum class Degrees { Constant, FlatPositions, Flat };
enum class JitterShape { Gaussian, Uniform };
enum class Control { None, Orientation };
enum class Modulation { None, Sine, Square };

inline constexpr const char *FlowNames[] = {"spiral", "translational", "hyperbolic", "linear"};
inline constexpr const char *NoiseNames[] = {"pairs", "dots"};
inline constexpr const char *PlacementNames[] = {"grid", "uniform"};
inline constexpr const char *PolarityNames[] = {"dark", "light", "mixed", "opposite"};
inline constexpr const char *DotShapeNames[] = {"square", "round", "gaussian", "gabor", "dog"};
inline constexpr const char *GeometryNames[] = {"pixel", "subpixel"};
inline constexpr const char *BlendNames[] = {"over", "add"};
inline constexpr const char *EdgeNames[] = {"dots", "whole-dipoles"};
inline constexpr const char *DegreesNames[] = {"constant", "flat-positions", "flat"};
inline constexpr const char *JitterShapeNames[] = {"gaussian", "uniform"};
inline constexpr const char *ControlNames[] = {"none", "orientation"};
inline constexpr const char *ModulationNames[] = {"none", "sine", "square"};

// A dot's colour: a light dot's cone contrasts against the background (dL/L, dM/M, dS/S), or its
// red, green and blue levels; a dark dot takes the opposite contrast.
enum class ColourSpace { Lms, Rgb };
inline constexpr const char *ColourSpaceNames[] = {"lms", "rgb"};
struct DotColour {
    ColourSpace space = ColourSpace::Lms;
    std::array<double, 3> values{};
    friend bool operator==(const DotColour &, const DotColour &) = default;
};

enum class PatternOrder { Cycle, Shuffle };
inline constexpr const char *PatternOrderNames[] = {"cycle", "shuffle"};

// Which pattern each frame of a sequence shows: by default every frame its own.
struct FrameSchedule {
    std::optional<std::int32_t> uniquePatterns; // none: as many as there are frames
    std::int32_t framesPerPattern = 1;
    PatternOrder order = PatternOrder::Cycle;

    bool isDefault() const { return *this == FrameSchedule{}; }
    friend bool operator==(const FrameSchedule &, const FrameSchedule &) = default;
};

// The settings experiments add to the window's: which pairs carry the pattern, where the dots
// lie, which cells take part, and the grey levels and shape they are drawn in. Each default
// draws what the window draws. Their ranges and help are in the setting table.
struct Stimulus {
    Flow flow = Flow::Spiral;
    std::int32_t coherence = 100; // percent of the drawn pairs that follow the flow
    Noise noise = Noise::Pairs;
    // None: the jittered grid in pixel geometry, uniform points in subpixel geometry, whose grid
    // would show its spacing.
    std::optional<Placement> placement;
    double aperture = 0; // outer radius in pixels; 0: every cell takes part
    double inner = 0;    // inner radius in pixels
    Polarity polarity = Polarity::Dark;
    std::int32_t background = 255;
    std::int32_t dark = 0;
    std::int32_t light = 255;
    DotShape dotShape = DotShape::Square;
    // The centre of the flow and the aperture; none: the canvas centre.
    std::optional<double> centreX;
    std::optional<double> centreY;
    // How dipoles are built and drawn: on the pixel grid as the window always has, or centred on
    // real points with dots that cover pixels in part.
    Geometry geometry = Geometry::Pixel;
    std::optional<double> dotSigma; // Gaussian, Gabor and DoG dots; none: half the dot size
    // Gabor dots' carrier: its wavelength in pixels (none: 4 sigma), the angle of its stripes
    // from the dipole's own direction, and its phase at the dot's centre (none: each dot its
    // own, uniform).
    std::optional<double> carrierPeriod;
    double carrierAngle = 0;
    std::optional<double> carrierPhase;
    Blend blend = Blend::Over;
    double apertureEdge = 0; // pixels over which the contrast fades at the aperture's edges
    // Uniform points per square pixel of the region where dipoles fit; none: one per block.
    std::optional<double> density;
    std::int32_t depth = 8; // bits of a PNG's grey levels
    // Subpixel geometry: how the canvas's and the aperture's edges cut the dipoles.
    Edge edge = Edge::Dots;
    double minSeparation = 0; // pixels between dots of different dipoles, centre to centre
    double gamma = 1;         // of a display without a linearising table; 1: a linear one
    // Colour: the dots' colour, the monitor's matrix from linear red, green and blue (0..1) to
    // cone excitations, row by row, and each channel's gamma (none: `gamma` for all three).
    std::optional<DotColour> colour;
    std::optional<std::array<double, 9>> rgbToLms;
    std::optional<std::array<double, 3>> rgbGamma;
    // How positions in degrees (lengths in pixels at the display's pixels per degree) reach a
    // flat screen, and the eye's distance from it in pixels, which the front ends fill in from
    // the display for the flat models; 0: no display.
    Degrees degrees = Degrees::Constant;
    double viewingDistancePx = 0;
    // Orientation noise: each signal dipole turned further by a normal offset of this standard
    // deviation, or a uniform one up to it, in degrees.
    double jitter = 0;
    JitterShape jitterShape = JitterShape::Gaussian;
    // Where signal dipoles may lie, by their midpoints: inner <= r <= outer (0: no bound) about
    // the region's centre (none: the flow's), within a wedge of `signalWidth` degrees about the
    // direction `signalAngle` (0 wide: no wedge). Noise everywhere else.
    double signalOuter = 0;
    double signalInner = 0;
    double signalAngle = 0;
    double signalWidth = 0;
    std::optional<double> signalCentreX;
    std::optional<double> signalCentreY;
    // A canvas-sized mask of the signal region, 1 inside and 0 outside, by the pixel that holds
    // the midpoint; none: the region above alone. Shared: a set's drawings read one mask.
    std::shared_ptr<const Raster> signalMask;
    // Frames each dipole lives in a sequence, staggered; 1: every frame new.
    std::int32_t lifetime = 1;
    // Dots of a group on one line, neighbours the distance apart; 2: pairs.
    std::int32_t groupDots = 2;
    // The linear flow's matrix M, row by row: a signal dipole at m points along M (m - centre).
    double flowXX = 1, flowXY = 0, flowYX = 0, flowYY = 1;
    // A matched control: the same dipoles, every signal dipole turned to a direction of its own.
    Control control = Control::None;
    // Coherence that varies across space: at midpoint m, coherence + amplitude w(2 pi s / period +
    // phase), s the distance from the flow's centre along the angle, w cos or its sign.
    Modulation modulation = Modulation::None;
    double modulationPeriod = 100;   // pixels
    double modulationAngle = 0;      // degrees, counter-clockwise on the screen
    double modulationPhase = 0;      // degrees
    double modulationAmplitude = 50; // coherence points
    // Which pattern each frame of a sequence shows.
    FrameSchedule schedule;
    // Patterns laid over each other, each its settings over the drawing's; none: the drawing's
    // alone.
    std::shared_ptr<const LayerList> layers;

    friend bool operator==(const Stimulus &, const Stimulus &) = default;
};

// A mask from grey levels: every pixel that is not 0 inside.
inline std::shared_ptr<const Raster> signalMaskOf(const Raster &levels)
{
    auto mask = std::make_shared<Raster>(levels.width(), levels.height());
    for (int y = 0; y < levels.height(); ++y)
        for (int x = 0; x < levels.width(); ++x)
            mask->rowToSet(y)[x] = levels.row(y)[x] != 0 ? 1 : 0;
    return mask;
}

inline Placement placementOf(const Stimulus &stimulus)
{
    if (stimulus.placement)
        return *stimulus.placement;
    return stimulus.geometry == Geometry::Subpixel ? Placement::Uniform : Placement::JitteredGrid;
}

} // namespace glass
