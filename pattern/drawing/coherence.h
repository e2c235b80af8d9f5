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
        bool chosen;
        if (m_wanted == 0)
            chosen = false;
        else if (m_wanted >= m_left)
            chosen = true;
        else
            chosen = m_random.next(std::int32_t(m_left)) < m_wanted;
        m_wanted -= chosen ? 1 : 0;
        --m_left;
        return chosen;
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
