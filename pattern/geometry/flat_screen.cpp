/*
 * Converts between distances in the settings' pixels, which are proportional to degrees, and
 * distances on a flat screen, scaling points along their ray from the centre.
 */
#include "pattern/geometry/flat_screen.h"
#include "base/exact_math.h"
#include "base/plain_math.h"

#include <cmath>
#include <numbers>

namespace glass {

namespace {

constexpr double MostRadians = 89.9 * std::numbers::pi / 180;

} // namespace

FlatScreen::FlatScreen(Position centre, double viewingDistancePx)
    : m_centre(centre), m_distance(viewingDistancePx)
{
    // One degree centred on the line of sight spans 2 D tan(0.5 degree): for D = 1000 about 17.45
    // pixels, so each pixel is about 0.001 radians.
    const double pixelsPerDegree = 2 * viewingDistancePx * exact::tan(0.5 * std::numbers::pi / 180);
    m_radiansPerPixel = std::numbers::pi / 180 / pixelsPerDegree;
}

double FlatScreen::radiusOnScreen(double r) const
{
    const double radians = r * m_radiansPerPixel;
    // A point at a right angle or beyond never reaches the screen: put it far off.
    return radians < MostRadians ? m_distance * plainTan(radians) : 1e12;
}

double FlatScreen::radiusInDegrees(double r) const
{
    return plainAtan(r / m_distance) / m_radiansPerPixel;
}

Position FlatScreen::onScreen(Position p) const
{
    const double dx = p.x - m_centre.x, dy = p.y - m_centre.y;
    const double r = std::sqrt(dx * dx + dy * dy);
    // The centre maps to itself; without this the scale would be 0 / 0.
    if (r == 0)
        return p;
    const double scale = radiusOnScreen(r) / r;
    return {m_centre.x + dx * scale, m_centre.y + dy * scale};
}

} // namespace glass
