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

} // namespace glass
