#pragma once

#include "pattern/geometry/partner_search.h"
#include "pattern/random/random_source.h"
#include "pattern/settings/stimulus.h"

#include <cstdint>

namespace glass {

// Chooses `wanted` of `total` items uniformly at random without replacement, deciding item by
// item in order: an item is chosen with probability (still wanted) / (still to decide), by one
// draw of next(still to decide) while the outcome is open; a settled outcome draws nothing.
class Selection
{
public:
    Selection(RandomSource &random, std::int64_t wanted, std::int64_t total)
        : m_random(random), m_wanted(wanted), m_left(total)
    {}

    bool next()
    {
        --m_left;
        if (m_wanted == 0)
            return false;
        if (m_wanted > m_left) {
            --m_wanted;
            return true;
        }
        // Chosen or not as a value, not a branch: a coin the processor cannot guess costs more
        // than the draw. All bits where the draw is below the still wanted, else none.
        const std::int64_t draw = m_random.next(std::int32_t(m_left + 1));
        const std::int64_t chosen = (draw - m_wanted) >> 63;
        m_wanted += chosen;
        return chosen != 0;
    }

private:
    RandomSource &m_random;
    std::int64_t m_wanted;
    std::int64_t m_left;
};

// How many of `shown` pairs follow the flow at `coherence` percent: shown * coherence / 100,
// rounded half to even.
std::int64_t signalCount(std::int64_t shown, std::int32_t coherence);

// The partner of a noise pair, drawn from `random`:
// - pairs: at `distance` in a uniformly random direction alpha = 2 pi * fraction(), counter-
//   clockwise on screen: (round(X + d cos alpha), round(Y - d sin alpha)), halves to even, with
//   alpha, its cosine and sine in double precision;
// - dots: a uniformly random pixel of the canvas, next(width) then next(height).
Candidate noisePartner(Noise noise, Point dot, double distance, int width, int height,
                       RandomSource &random);
// The pairs' two steps: the direction drawn, then the partner in it.
double noiseAngle(RandomSource &random);
Candidate partnerAt(Point dot, double distance, double angle);

} // namespace glass
