#pragma once

#include <cstdint>

namespace glass {

// The seed of frame k's field in the dynamic sequence of `seed`: the sequence's seed for frame 0,
// so one frame is the drawing of that seed, and for frame k > 0 mix(seed + k *
// 0x9e3779b97f4a7c15), where mix is SplitMix64's output mixing step alone (not its generator,
// which would add the constant once more).
std::uint64_t frameSeed(std::uint64_t seed, std::int64_t frame);

// The rule above as the help and the metadata state it.
inline constexpr const char *FrameSeedRule =
    "frame 0: the seed; frame k > 0: mix(seed + k * 0x9e3779b97f4a7c15 mod 2^64), where mix is "
    "SplitMix64's output mixing step alone, without its own increment: z = (z ^ (z >> 30)) * "
    "0xbf58476d1ce4e5b9; z = (z ^ (z >> 27)) * 0x94d049bb133111eb; z ^ (z >> 31), modulo 2^64";

} // namespace glass
