/*
 * Converts lengths from pixels, degrees or arcminutes into pixels, and refuses those that do not
 * fit. displayOf boils a screen's measurements down to pixels per degree, and lengthInPixels
 * scales a value by them once lengthUnitOf has found the unit its text ends in.
 * viewingDistancePixels turns the same tangent round to get a distance, which applyDisplay puts in
 * the settings.
 */
#include "pattern/settings/display.h"
#include "base/exact_math.h"

#include "base/printable_text.h"
#include "base/user_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace glass {

std::string displayAdvice()
{
    return "give " + named("ppd") + ", or " + named("viewing_distance_cm") + ", " +
           named("screen_width_cm") + " and " + named("screen_width_px");
}

Display displayOf(double viewingDistanceCm, double screenWidthCm, double screenWidthPx)
{
    const double halfDegree = 0.5 * std::numbers::pi / 180;
    // At 57.3 cm one degree covers about 1 cm, so a screen 40 cm and 1920 pixels wide gives about
    // 48 pixels per degree.
    return {screenWidthPx / screenWidthCm * 2 * viewingDistanceCm * exact::tan(halfDegree),
            viewingDistanceCm, screenWidthCm, screenWidthPx};
}

double viewingDistancePixels(const Display &display)
{
    return display.pixelsPerDegree / (2 * exact::tan(0.5 * std::numbers::pi / 180));
}

void applyDisplay(Settings &settings, const std::optional<Display> &display)
{
    // This reads the model of degrees, so it must run after the settings are filled in; 0 stands
    // for no distance.
    settings.stimulus.viewingDistancePx = display && settings.stimulus.degrees != Degrees::Constant
                                              ? viewingDistancePixels(*display)
                                              : 0;
}

const LengthUnit *lengthUnitOf(std::string_view text)
{
    const LengthUnit *found = nullptr;
    for (const LengthUnit &unit : LengthUnits) {
        const std::string_view suffix = unit.suffix;
        // The text must be longer than the suffix, so a bare "px" has no unit.
        if (text.size() > suffix.size() && text.ends_with(suffix))
            found = &unit;
    }
    return found;
}

static std::string decimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

double lengthInPixels(const std::string &name, double value, const LengthUnit &unit,
                      const std::optional<Display> &display, bool whole, bool inPixelGeometry,
                      const std::string &advice)
{
    if (unit.perDegree != 0 && !display)
        throw UserError(name + ": " + decimal(value) + unit.suffix +
                        " is in degrees of visual angle: " + advice);
    // At 48 pixels per degree, 15arcmin is 15 * 48 / 60 = 12 pixels. A value in pixels never
    // touches the display, which may be absent.
    const double pixels =
        unit.perDegree == 0 ? value : value * display->pixelsPerDegree / unit.perDegree;
    const double nearest = std::nearbyint(pixels);
    // Only degrees are rounded: 12.4px is still refused below.
    if (whole && unit.perDegree != 0 && display->roundLengths)
        return nearest;
    // The tolerance absorbs the error of the conversion. At 48 pixels per degree 0.3deg is 14.4
    // pixels, refused with 0.291667deg (14 pixels) as the nearest.
    if (whole && std::abs(pixels - nearest) > 1e-6 * std::max(1.0, std::abs(pixels))) {
        const double inUnit =
            unit.perDegree == 0 ? nearest : nearest * unit.perDegree / display->pixelsPerDegree;
        throw UserError(name + ": " + decimal(value) + unit.suffix + " comes to " +
                        decimal(pixels) + " pixels" +
                        (unit.perDegree == 0
                             ? std::string()
                             : " at " + decimal(display->pixelsPerDegree) + " pixels per degree") +
                        ", and lengths are whole pixels" +
                        (inPixelGeometry ? " in pixel geometry" : "") + ": the nearest is " +
                        decimal(inUnit) + unit.suffix + " (" + decimal(nearest) + " pixels)");
    }
    return whole ? nearest : pixels;
}

} // namespace glass
