#pragma once

#include "base/exact_math.h"
#include "pattern/geometry/dipoles.h"

#include <cmath>
#include <numbers>

namespace glass {

// Whether the settings bound the signal region at all: an annulus, a wedge or a mask.
inline bool hasSignalRegion(const Stimulus &stimulus)
{
    return stimulus.signalOuter > 0 || stimulus.signalInner > 0 ||
           (stimulus.signalWidth > 0 && stimulus.signalWidth < 360) || stimulus.signalMask;
}

// How the signal region's edge cuts dots, as the README and the metadata state it.
inline constexpr const char *SignalEdgeRule =
    "with edge dots and noise pairs the signal region's inside and outside are fields of their "
    "own: each dipole in turn has a twin at its midpoint in the other side's field, kept (listed "
    "after all the dipoles, in their order) when any of its dots falls on that side; the twin's "
    "role (noise outside; inside, signal when 100 f < coherence, or with a modulation f < its "
    "probability at the midpoint, for a fraction f drawn first), "
    "then "
    "its direction or jitter come from SplitMix64 started at mix(mix(mix(seed ^ 0x7477696e) ^ n) "
    "^ g) with n and g the bits of the midpoint's x and y as doubles, each fraction (x >> 11) / "
    "2^53; its levels are its dipole's; "
    "each dipole and twin shows only the dots on its own side";

// Where signal dipoles may lie, by their midpoints: a mask's pixels (if any) and an annulus
// (inner <= r <= outer, an outer radius of 0 unbounded) about a centre, cut to a wedge of
// `width` degrees about the direction `angle` (counter-clockwise on the screen from the right;
// 0 wide: no wedge). The wedge's test is a dot product against cos(width / 2), so no point needs
// an arc tangent.
class SignalRegion
{
public:
    SignalRegion(const Stimulus &stimulus, Position flowCentre)
        : m_centre{stimulus.signalCentreX.value_or(flowCentre.x),
                   stimulus.signalCentreY.value_or(flowCentre.y)},
          m_outerSquared(stimulus.signalOuter * stimulus.signalOuter),
          m_innerSquared(stimulus.signalInner * stimulus.signalInner),
          m_bounded(stimulus.signalOuter > 0),
          m_wedge(stimulus.signalWidth > 0 && stimulus.signalWidth < 360)
    {
        const double radians = stimulus.signalAngle * std::numbers::pi / 180;
        double sine = 0, cosine = 0;
        exact::sinCos(radians, sine, cosine);
        m_direction = {cosine, -sine}; // y grows downwards
        m_leastCosine = exact::cos(stimulus.signalWidth / 2 * std::numbers::pi / 180);
        m_mask = stimulus.signalMask.get();
        m_everywhere = !hasSignalRegion(stimulus);
    }

    bool isEverywhere() const { return m_everywhere; }
    // Whether a midpoint takes part in the signal: anywhere, where the region is everywhere.
    bool includes(Position m) const { return m_everywhere || contains(m); }

    bool contains(Position m) const
    {
        if (m_mask && !inMask(m))
            return false;
        const double dx = m.x - m_centre.x, dy = m.y - m_centre.y;
        const double squared = dx * dx + dy * dy;
        if ((m_bounded && squared > m_outerSquared) || squared < m_innerSquared)
            return false;
        if (!m_wedge)
            return true;
        // The point itself has no direction: it lies on every wedge's edge.
        return dx * m_direction.x + dy * m_direction.y >= std::sqrt(squared) * m_leastCosine;
    }

private:
    // A midpoint beyond the canvas (the dots edge rule lays them there) takes the nearest pixel
    // of the mask, so a mask holding the whole canvas draws what no mask draws.
    bool inMask(Position m) const
    {
        const auto nearest = [](double at, int size) {
            return at >= size ? size - 1 : at > 0 ? int(at) : 0; // a NaN to the first
        };
        return m_mask->row(nearest(m.y, m_mask->height()))[nearest(m.x, m_mask->width())] != 0;
    }

    const Raster *m_mask = nullptr;
    Position m_centre;
    double m_outerSquared, m_innerSquared;
    bool m_bounded, m_wedge;
    Position m_direction;
    double m_leastCosine = -1;
    bool m_everywhere = true;
};

} // namespace glass
