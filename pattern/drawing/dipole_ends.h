#pragma once

#include "base/bit_cast.h"
#include "base/exact_math.h"
#include "base/plain_math.h"
#include "pattern/geometry/dipoles.h"
#include "pattern/geometry/signal_region.h"
#include "pattern/geometry/uniform_points.h"
#include "pattern/random/life_generator.h"
#include "pattern/settings/settings.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace glass {

// From a dipole's midpoint to its outer dots: half the group's length.
inline double halfLength(const Settings &settings)
{
    return (settings.stimulus.groupDots - 1) * settings.distance / 2;
}

// A signal dipole's extra turn, in radians: normal (Marsaglia's polar method) or uniform.
template <class Source> double jitterOffset(const Stimulus &stimulus, Source &choices)
{
    const double radians = stimulus.jitter * std::numbers::pi / 180;
    if (stimulus.jitterShape == JitterShape::Uniform)
        return radians * (2 * choices.fraction() - 1);
    const DiscPoint p = pointInUnitDisc(choices);
    return radians * p.x * std::sqrt(-2 * plainLog(p.squared) / p.squared);
}

// A new midpoint for a dipole laid again, from `draw` (nothing for a point outside the dipoles'
// region), on the same side of the signal region's edge as before (`inside`), so the share of
// signal inside the region holds.
template <class Draw> Position onTheSameSide(const SignalRegion &signal, bool inside, Draw draw)
{
    for (int n = 0; n < MostDrawsForAPoint; ++n)
        if (const std::optional<Position> m = draw(); m && signal.includes(*m) == inside)
            return *m;
    throwRegionTooSmall();
}

// The ends about a dipole's midpoint, a group's outer dots: signal along the flow turned by phi
// (and by the jitter's offset), noise in a uniform direction or, unpaired, a point of the region
// of its own.
class DipoleEnds
{
public:
    DipoleEnds(const Settings &settings, Position centre, const UniformPoints &points)
        : m_stimulus(settings.stimulus), m_half(halfLength(settings)), m_centre(centre),
          m_points(points)
    {
        const double radians = settings.phi * std::numbers::pi / 180;
        exact::sinCos(radians, m_sinPhi, m_cosPhi);
    }

    template <class Source> void place(Dipole &dipole, Source &random) const
    {
        const Position m = dipole.middle;
        Position u;
        if (!dipole.noise) {
            u = turned(flowDirection(m_stimulus, m, m_centre), m_cosPhi, m_sinPhi);
            if (m_stimulus.jitter > 0) {
                double sine = 0, cosine = 1;
                plainSinCos(jitterOffset(m_stimulus, random), sine, cosine);
                u = turned(u, cosine, sine);
            }
        } else if (m_stimulus.noise == Noise::Dots) {
            dipole.end1 = m;
            dipole.end2 = m_points.next(random);
            return;
        } else {
            u = uniformDirection(random);
        }
        dipole.end1 = {m.x + m_half * u.x, m.y + m_half * u.y};
        dipole.end2 = {m.x - m_half * u.x, m.y - m_half * u.y};
    }

    // A matched control's turn of a signal dipole: a uniform direction from a generator of its
    // midpoint (and whether it is a twin), so the dipole keeps it through its life.
    void turnForTheControl(Dipole &dipole, std::uint64_t seed, bool twin) const
    {
        LifeGenerator random(seed ^ (twin ? 0x636f6e7472776eULL : 0x636f6e74ULL),
                             bitCast<std::uint64_t>(dipole.middle.x),
                             bitCast<std::uint64_t>(dipole.middle.y));
        const Position u = uniformDirection(random);
        const Position m = dipole.middle;
        dipole.end1 = {m.x + m_half * u.x, m.y + m_half * u.y};
        dipole.end2 = {m.x - m_half * u.x, m.y - m_half * u.y};
    }

private:
    const Stimulus &m_stimulus;
    double m_half;
    Position m_centre;
    const UniformPoints &m_points;
    double m_cosPhi = 1, m_sinPhi = 0;
};

} // namespace glass
