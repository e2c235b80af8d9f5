#pragma once

// Many dots worked out at once in lanes of doubles: four side by side in AVX2, eight in AVX-512,
// where the processor has them. A lane whose result the doubles cannot vouch for is refused and
// left to the caller, who works it out one by one; every width then gives the same results.

#include "base/point.h"
#include "pattern/geometry/lane_width.h"
#include "pattern/geometry/pair_ends.h"

#include <cstddef>
#include <cstdint>

namespace glass {

// The partners of dots 0 .. returned - 1, the whole blocks of `width` (4 or 8, no wider than
// laneWidth()) among `count`, for a whole distance from 1 to 2^20; refused[n] marks a dot whose
// partner was not written.
std::size_t findPartnersInLanes(int width, const std::int32_t *xs, const std::int32_t *ys,
                                std::size_t count, Point centre, double distance,
                                Candidate *partners, bool *refused);

// The turned ends of pairs 0 .. returned - 1 likewise, by the turn's `cosine` and `sine` in
// doubles; refused[n] marks a pair whose ends were not written.
std::size_t turnInLanes(int width, double cosine, double sine, const std::int32_t *xs,
                        const std::int32_t *ys, const Candidate *partners, std::size_t count,
                        PairEnds *ends, bool *refused);

} // namespace glass
