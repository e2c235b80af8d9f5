/*
 * Draws each phase from a generator keyed by seed, dipole and dot, so the order of calls cannot
 * matter.
 */
#include "pattern/random/carrier_phase.h"

#include "pattern/random/life_generator.h"

#include <numbers>

namespace glass {

double randomPhase(std::uint64_t seed, std::size_t dipole, int dot)
{
    constexpr std::uint64_t PhaseTag = 0x7068617365; // "phase"
    LifeGenerator random(seed ^ PhaseTag, dipole, std::uint64_t(dot));
    return 2 * std::numbers::pi * random.fraction();
}

} // namespace glass
