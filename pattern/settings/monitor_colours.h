#pragma once

#include "pattern/settings/stimulus.h"

#include <array>

namespace glass {

using Triple = std::array<double, 3>;
using Matrix3 = std::array<double, 9>; // row by row

inline constexpr const char *ChannelNames[] = {"red", "green", "blue"};
inline constexpr const char *ConeNames[] = {"L", "M", "S"};

// What the monitor shows for a drawing's colour, in linear levels 0..1 of each channel: the
// grey background, and the contrast a light dot adds to it (a dark dot takes it away).
struct MonitorColours {
    Triple gamma;
    Triple background;
    Triple contrast;
    float backgroundLevel; // the background's grey level, 0..255, in every channel

    Triple light() const;
    Triple dark() const;
};

inline constexpr const char *ColourRule =
    "linear level of a channel = (level / 255)^gamma; the background is the grey background "
    "level in every channel; lms colours: light = M^-1 (lms_b (1 + c)), M the rgb_to_lms "
    "matrix, lms_b = M background, c the cone contrasts; rgb colours: light = the given levels' "
    "linear levels; dark = 2 background - light. The dots are blended as signs s (0 background, "
    "+1 light, -1 dark) as grey dots blend levels; each channel = background + s (light - "
    "background), clipped to 0..1, then level = 255 linear^(1 / gamma); the background's pixels "
    "keep its level exactly";

// The product of a matrix and a column.
Triple times(const Matrix3 &matrix, const Triple &column);
// The inverse; nothing where the matrix has none to a double's precision.
std::optional<Matrix3> inverseOf(const Matrix3 &matrix);

// The monitor's levels of the stimulus's colour. Throws UserError naming the setting and the
// channel where the colour asks for more than the monitor shows, for the polarities drawn, or
// where the calibration cannot give it.
MonitorColours monitorColoursOf(const Stimulus &stimulus);

} // namespace glass
