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

// How far the lanes went: dots 0 .. done - 1, of which the `refused` listed must be redone.
struct LanesDone {
    std::size_t done;
    std::size_t refused;
};

// The partners of the whole blocks of `width` (4 or 8, no wider than laneWidth()) among `count`
// dots, for a whole distance from 1 to 2^20; the dots whose partners the doubles cannot vouch
// for are listed in `refused` (room for `count`).
LanesDone findPartnersInLanes(int width, const std::int32_t *xs, const std::int32_t *ys,
                              std::size_t count, Point centre, double distance, Candidate *partners,
                              std::uint32_t *refused);

// The turned ends of the pairs likewise, by the turn's `cosine` and `sine` in doubles.
LanesDone turnInLanes(int width, double cosine, double sine, const std::int32_t *xs,
                      const std::int32_t *ys, const Candidate *partners, std::size_t count,
                      PairEnds *ends, std::uint32_t *refused);

} // namespace glass
