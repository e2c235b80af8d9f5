#include "pattern/settings/display.h"

#include <cmath>
#include <numbers>

namespace glass {

Display displayOf(double viewingDistanceCm, double screenWidthCm, double screenWidthPx)
{
    const double halfDegree = 0.5 * std::numbers::pi / 180;
    return {screenWidthPx / screenWidthCm * 2 * viewingDistanceCm * std::tan(halfDegree),
            viewingDistanceCm, screenWidthCm, screenWidthPx};
}

double viewingDistancePixels(const Display &display)
{
    return display.pixelsPerDegree / (2 * std::tan(0.5 * std::numbers::pi / 180));
}

void applyDisplay(Settings &settings, const std::optional<Display> &display)
{
    settings.stimulus.viewingDistancePx =
        display && settings.stimulus.degrees != Degrees::Constant ? viewingDistancePixels(*display)
                                                                  : 0;
}

} // namespace glass
