#pragma once

#include <cstdint>

namespace glass {

// The generator of one dipole's life in a sequence with a dot lifetime L > 1: dipole n lives
// through generation g = floor((k + n mod L) / L) of frame k, so it is laid anew at the frames
// k > 0 with (k + n) mod L = 0, about N / L of the N dipoles each frame. Each life draws from
// SplitMix64 started at mix(mix(mix(seed) ^ n) ^ g), without drawing any other's numbers first:
// frame k costs the same for any k.
class LifeGenerator
{
public:
    LifeGenerator(std::uint64_t seed, std::uint64_t dipole, std::uint64_t generation);

    // 0 <= r < 1 in steps of 2^-53: the output's top 53 bits.
    double fraction();

private:
    std::uint64_t m_state;
};

std::int64_t generationOf(std::int64_t frame, std::int64_t dipole, std::int64_t lifetime);

// The rule above as the README and the metadata state it.
inline constexpr const char *LifetimeRule =
    "with lifetime L > 1 the N dipoles of frame 0's count keep their roles and levels, chosen "
    "from the choices' generator of the seed as for one drawing; dipole n's midpoint (a uniform "
    "point of the region, drawn again until inside), then its noise direction or point, then its "
    "jitter come from generation g = floor((k + n mod L) / L) of frame k: SplitMix64 started at "
    "mix(mix(mix(seed) ^ n) ^ g), each fraction (x >> 11) / 2^53, mix its output mixing step "
    "(see frame_seed); dipole n is laid anew at the frames k > 0 with (k + n) mod L = 0";

} // namespace glass
