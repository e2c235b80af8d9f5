#pragma once

#include "pattern/random/life_generator.h"

#include <cstddef>
#include <cstdint>

namespace glass {

// A plain frame's cells or points go in blocks of this many, in their order, each laid from a
// stream of its own, so the blocks are laid on every core with the same result on any number.
inline constexpr std::size_t BlockDipoles = 1024;

// Block `block`'s stream: part 0 its midpoints, part 1 its dipoles' ends.
inline LifeGenerator blockStream(std::uint64_t seed, std::size_t block, std::uint64_t part)
{
    constexpr std::uint64_t BlockTag = 0x626c6f636b; // "block"
    return LifeGenerator(seed ^ BlockTag, block, part);
}

// How a plain frame (no lifetime) is laid, as the README and the metadata state it.
inline constexpr const char *LayingRule =
    "blocks of streams: the cells (x then y, cell by cell) or uniform points go in blocks of "
    "1024 in their order; block b's midpoints come from SplitMix64 started at "
    "mix(mix(mix(field_seed ^ 0x626c6f636b) ^ b) ^ 0), and without a min_separation its dipoles' "
    "noise directions, noise points and jitter from the same started at ... ^ 1, each fraction "
    "(x >> 11) / 2^53; the signal dipoles and the levels come from the choices' generator, and "
    "with a min_separation the ends and every laying again too, dipole by dipole";

} // namespace glass
