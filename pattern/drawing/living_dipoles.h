#pragma once

#include "pattern/drawing/dipole_laying.h"
#include "pattern/geometry/dipoles.h"
#include "pattern/geometry/signal_region.h"

#include <cstdint>

namespace glass {

// Frame `frame` of a sequence of `seed` whose dipoles live several frames (see LifetimeRule):
// the roles and levels of the sequence, each dipole as its life's generator lays it, on every
// core. A dipole keeps its side of the signal region's edge through its lives, so the signal's
// share inside holds.
void layLivingDipoles(const Settings &settings, const Layout &layout, const DipoleRegion &region,
                      const SignalRegion &signal, Position centre, std::uint64_t seed,
                      std::int64_t frame, DipoleList &dipoles);

} // namespace glass
