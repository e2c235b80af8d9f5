#pragma once

#include "base/plain_math.h"
#include "pattern/geometry/dipoles.h"
#include "pattern/geometry/flat_screen.h"
#include "pattern/settings/stimulus.h"

#include <cmath>
#include <numbers>

namespace glass {

// The share of its contrast each pixel keeps, by the distance from the centre to the pixel's
// centre: a raised cosine over the last `edge` pixels inside the aperture and the first outside
// the inner radius; where the edges cut dots and nothing fades, all inside the annulus and none
// outside. Flat where neither applies.
class Envelope
{
public:
    // With `degrees`, the distance is taken in degrees: the aperture of a flat screen.
    Envelope(const Stimulus &stimulus, Position centre, const FlatScreen *degrees)
        : m_edge(stimulus.apertureEdge), m_outer(stimulus.aperture), m_inner(stimulus.inner),
          m_centre(centre), m_degrees(degrees)
    {
        m_flat = m_outer <= 0 || (m_edge <= 0 && stimulus.edge != Edge::Dots);
    }

    bool isFlat() const { return m_flat; }

    double at(int x, int y) const
    {
        const double dx = x + 0.5 - m_centre.x, dy = y + 0.5 - m_centre.y;
        double r = std::sqrt(dx * dx + dy * dy);
        if (m_degrees)
            r = m_degrees->radiusInDegrees(r);
        if (m_edge <= 0)
            return r <= m_outer && r >= m_inner ? 1 : 0;
        double w = 1;
        if (r > m_outer - m_edge)
            w = r >= m_outer
                    ? 0
                    : 0.5 * (1 + cosine(std::numbers::pi * (r - (m_outer - m_edge)) / m_edge));
        if (m_inner > 0 && r < m_inner + m_edge)
            w *= r <= m_inner ? 0 : 0.5 * (1 - cosine(std::numbers::pi * (r - m_inner) / m_edge));
        return w;
    }

private:
    static double cosine(double radians)
    {
        double sine = 0, cosine = 0;
        plainSinCos(radians, sine, cosine);
        return cosine;
    }

    double m_edge, m_outer, m_inner;
    Position m_centre;
    const FlatScreen *m_degrees;
    bool m_flat = true;
};

} // namespace glass
