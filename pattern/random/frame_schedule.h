#pragma once

#include "pattern/settings/settings.h"

#include <cstdint>

namespace glass {

// The pattern frame k of a sequence shows: p = floor(k / F) mod U in a cycle; shuffled, place
// floor(k / F) mod U of pass q = floor(floor(k / F) / U) over the U patterns in that pass's order
// (PatternOrderRule). Without U, p = floor(k / F). A pattern is drawn as that frame of the
// sequence would be without a schedule, so equal patterns are equal pixels.
std::int64_t patternOf(const FrameSchedule &schedule, std::uint64_t seed, std::int64_t frame);

inline constexpr const char *PatternOrderRule =
    "shuffle: pass q over the U patterns takes the order of 0 .. U - 1 that Fisher-Yates gives "
    "from the last place down (place i swaps with place r, r < i + 1 drawn as whole numbers are) "
    "with mt19937 seeded as the field's generator is, by mix((seed xor 0x6f72646572) + (q + 1) * "
    "0x9e3779b97f4a7c15 mod 2^64), mix as for frame seeds";

} // namespace glass
