#pragma once

// Many dots worked out at once in lanes of doubles: four side by side in AVX2, eight in AVX-512,
// where the processor has them. Every width gives the same results as one dot at a time.

#include "lane_width.h"
#include "pair_turn.h"
#include "partner_search.h"

#include <cstddef>
#include <cstdint>

// findPartners in lanes of `width` (4 or 8, no wider than laneWidth()), for a whole distance
// from 1 to 2^20.
void findPartnersInLanes(int width, const std::int32_t *xs, const std::int32_t *ys,
                         std::size_t count, Point centre, double distance, Candidate *partners);

// turn.applyAll in lanes of `width`; `cosine` and `sine` are the turn's in doubles.
void turnInLanes(int width, const PairTurn &turn, double cosine, double sine,
                 const std::int32_t *xs, const std::int32_t *ys, const Candidate *partners,
                 std::size_t count, PairTurn::Ends *ends);
