/*
 * Turns a dot and its partner about their midpoint and rounds both ends to pixels. The constructor
 * works out the cosine and sine once, so apply() needs only sums and products for each pair.
 */
#include "pair_turn.h"

#include "pixel_rounding.h"

#include <cmath>
#include <numbers>

PairTurn::PairTurn(std::int32_t phiDegrees)
{
    const long double angle =
        static_cast<long double>(phiDegrees) * std::numbers::pi_v<long double> / 180.0L;
    m_cos = std::cos(angle);
    m_sin = std::sin(angle);
}

PairTurn::Ends PairTurn::apply(Point dot, Candidate partner) const
{
    const long double halfX = static_cast<long double>(partner.x - dot.x) / 2;
    const long double halfY = static_cast<long double>(partner.y - dot.y) / 2;
    // At 0 degrees, x of 0 and 3 give half 1.5 and middle 1.5, so the partner's end returns to 3.
    const long double midX = static_cast<long double>(dot.x + partner.x) / 2;
    const long double midY = static_cast<long double>(dot.y + partner.y) / 2;
    // Written as the sums are defined, left to right, so every rounding matches.
    return {{toPixel(m_cos * halfX + m_sin * halfY + midX),
             toPixel(m_sin * -halfX + m_cos * halfY + midY)},
            {toPixel(m_cos * -halfX + m_sin * -halfY + midX),
             toPixel(m_sin * halfX + m_cos * -halfY + midY)}};
}
