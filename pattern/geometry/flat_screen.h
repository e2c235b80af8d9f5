#pragma once

#include "pattern/geometry/dipoles.h"

namespace glass {

// How a flat screen shows positions in degrees, as the drawing lays them: in pixels at the
// display's pixels per degree, about the flow's centre. A point theta degrees from the centre
// lies D tan(theta) from it on the screen, D the eye's distance in pixels.
inline constexpr const char *FlatDegreesRule =
    "a point theta degrees from the flow's centre lies D tan(theta) from it on the screen, theta "
    "= r / pixels_per_degree for r its distance in the settings' pixels, D = pixels_per_degree / "
    "(2 tan(0.5 degree)) the eye's distance in pixels";

class FlatScreen
{
public:
    FlatScreen(Position centre, double viewingDistancePx);

    // Where a point in degrees lies on the screen; beyond 89.9 degrees, far off any canvas.
    Position onScreen(Position p) const;
    // A distance from the centre in degrees (in the settings' pixels) on the screen, and back.
    double radiusOnScreen(double r) const;
    double radiusInDegrees(double r) const;
    // A point of the screen at most this many times further out in degrees, everywhere.
    static constexpr double MostShrink = 1.0001;

private:
    Position m_centre;
    double m_distance;        // D
    double m_radiansPerPixel; // of a radius in degrees: pi / 180 / pixels per degree
};

} // namespace glass
