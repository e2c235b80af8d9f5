#pragma once

#include "pattern/geometry/dipoles.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/geometry/signal_region.h"
#include "pattern/random/random_source.h"
#include "pattern/settings/setting_table.h"

#include <cstdint>
#include <span>

namespace glass {

// As many as a grid of 4096 x 4096 cells holds.
inline constexpr std::int64_t MostDipoles = std::int64_t(1) << 24;

// How the midpoints are laid: uniform points in a row (i = n, j = 0), or the points of the cells
// [firstColumn, firstColumn + columns) x [firstRow, firstRow + rows) of a jittered grid whose
// cells continue the canvas's grid beyond its edges where the edges cut dots.
struct Layout {
    bool uniform = false;
    double points = 0; // uniform points
    int firstColumn = 0, columns = 0;
    int firstRow = 0, rows = 0;
    double left = 0, top = 0; // where cell (0, 0) begins

    double cells() const { return uniform ? points : double(columns) * double(rows); }
};

// The layout of a drawing's midpoints over `region`; refuses a density that would lay too many.
Layout layoutOf(const Settings &settings, GridSize grid, const DipoleRegion &region);

// The dipoles of a drawing from the field's seed, or of frame `frame` of a sequence of `seed`
// whose dipoles live several frames: their midpoints by the layout, their roles (signal only in
// the signal region), their ends (laid again where a separation asks, from each other and from
// the dots `apart` holds) and their levels.
void layDipoles(const Settings &settings, const Layout &layout, const DipoleRegion &region,
                Position centre, std::uint64_t seed, std::int64_t frame, DipoleList &dipoles,
                std::span<const Position> apart = {});

// The roles: coherence is the share of signal among the dipoles whose midpoint lies in the
// signal region; every other dipole is noise. With a modulation, each of those is signal with
// the probability the modulation gives at its midpoint.
void chooseNoise(DipoleList &dipoles, const Stimulus &stimulus, Position centre,
                 const SignalRegion &region, RandomSource &choices);

// The coherence's modulation across space: the probability that a dipole with midpoint m is
// signal, the wave's direction worked out once for all midpoints.
class CoherenceWave
{
public:
    CoherenceWave(const Stimulus &stimulus, Position centre);
    double signalProbability(Position m) const;

private:
    const Stimulus &m_stimulus;
    Position m_centre;
    double m_cos, m_sin, m_phase;
};
// The levels of the dipoles' ends, by the polarity.
void assignLevels(DipoleList &dipoles, const Stimulus &stimulus, RandomSource &choices);

// Refuses a separation that leaves `dipoles` dipoles too little room in the region.
void checkSeparation(const Settings &settings, std::size_t dipoles, const DipoleRegion &region);

// Marks each dot shown whose centre lies in `window`; whole dipoles show every dot.
void markShownEnds(DipoleList &dipoles, const DipoleRegion &window, bool cutDots, int dots);

} // namespace glass
