#pragma once

#include "pattern/settings/settings.h"

#include <optional>
#include <string>
#include <string_view>

namespace glass {

// The display that turns degrees of visual angle into pixels: given as pixels per degree, or
// worked out from the viewing distance and the screen's width in centimetres and pixels.
struct Display {
    double pixelsPerDegree = 0;
    std::optional<double> viewingDistanceCm;
    std::optional<double> screenWidthCm;
    std::optional<double> screenWidthPx;
    // Lengths in degrees that must be whole pixels come to the nearest, rather than refused.
    bool roundLengths = false;
};

// What rounding them means, as the help and the metadata say it.
inline constexpr const char *RoundLengthsRule =
    "a length in degrees that must be whole pixels (the canvas, block sizes, and in pixel "
    "geometry every length) is rounded to the nearest pixel, halves to even; the degrees "
    "recorded beside each length are those realised, its pixels over the pixels per degree";

// How pixels per degree follow from the screen, as the help, the README and the metadata say it.
inline constexpr const char *PixelsPerDegreeRule =
    "at the centre of the screen: screen_width_px / screen_width_cm * 2 * viewing_distance_cm * "
    "tan(0.5 degree), the pixels that one degree centred on the line of sight covers";

// "give ppd, or viewing_distance_cm, screen_width_cm and screen_width_px", its names marked.
std::string displayAdvice();

Display displayOf(double viewingDistanceCm, double screenWidthCm, double screenWidthPx);

// The eye's distance from the screen in pixels: where one degree centred on the line of sight
// covers the display's pixels per degree.
double viewingDistancePixels(const Display &display);

// Gives a flat-screen model of degrees the display's distance; the constant model needs none.
void applyDisplay(Settings &settings, const std::optional<Display> &display);

// Length units and how many of them make a degree of visual angle; none for pixels.
struct LengthUnit {
    const char *suffix;
    double perDegree;
};
inline constexpr LengthUnit LengthUnits[] = {{"px", 0}, {"deg", 1}, {"arcmin", 60}};
// The unit a length's text ends in ("12px", "0.5deg", "15arcmin"), or none for a plain number.
const LengthUnit *lengthUnitOf(std::string_view text);
// `value` in `unit` as pixels. Degrees need the display: without one, UserError says
// "<name>: <text> is in degrees of visual angle: <advice>". Where lengths are whole pixels
// (`whole`), a value that does not come to one is refused naming the nearest;
// `inPixelGeometry` says that it is the geometry that asks for them.
double lengthInPixels(const std::string &name, double value, const LengthUnit &unit,
                      const std::optional<Display> &display, bool whole, bool inPixelGeometry,
                      const std::string &advice);

} // namespace glass
