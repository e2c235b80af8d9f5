#pragma once

#include <cstddef>
#include <cstdint>

namespace glass {

// A Gabor dot's random carrier phase: dot j of dipole n, in the pairs table's order, of a layer
// laid from `seed`, in radians from 0 to 2 pi: 2 pi f, f the first fraction of SplitMix64
// started at mix(mix(mix(seed ^ 0x7068617365) ^ n) ^ j).
double randomPhase(std::uint64_t seed, std::size_t dipole, int dot);

} // namespace glass
