#include "pair_turn.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

PairTurn::PairTurn(std::int32_t phiDegrees)
{
    const long double angle =
        static_cast<long double>(phiDegrees) * std::numbers::pi_v<long double> / 180.0L;
    m_cos = std::cos(angle);
    m_sin = std::sin(angle);
}

// Nearest integer, halves to even; ends beyond the 32-bit range (only at distances near the
// range itself) are held at its limits.
static std::int32_t toPixel(long double value)
{
    constexpr auto Max = static_cast<long double>(std::numeric_limits<std::int32_t>::max());
    constexpr auto Min = static_cast<long double>(std::numeric_limits<std::int32_t>::min());
    if (!(std::fabs(value) < 0x1p31L))
        return value > 0 ? std::numeric_limits<std::int32_t>::max()
                         : std::numeric_limits<std::int32_t>::min();
    // Adding and taking away 1.5 * 2^63 rounds to a whole number in the current rounding mode
    // (to nearest, halves to even), as rint does, at the cost of two additions; the whole
    // number then passes through double, whose conversion to int needs no change of the x87
    // rounding mode.
    constexpr long double Shift = 0x1.8p63L;
    const long double rounded = std::clamp((value + Shift) - Shift, Min, Max);
    return static_cast<std::int32_t>(static_cast<double>(rounded));
}

PairTurn::Ends PairTurn::apply(Point dot, Candidate partner) const
{
    const long double halfX = static_cast<long double>(partner.x - dot.x) / 2;
    const long double halfY = static_cast<long double>(partner.y - dot.y) / 2;
    const long double midX = static_cast<long double>(dot.x + partner.x) / 2;
    const long double midY = static_cast<long double>(dot.y + partner.y) / 2;
    // Written as the sums are defined, left to right, so every rounding matches.
    return {{toPixel(m_cos * halfX + m_sin * halfY + midX),
             toPixel(m_sin * -halfX + m_cos * halfY + midY)},
            {toPixel(m_cos * -halfX + m_sin * -halfY + midX),
             toPixel(m_sin * halfX + m_cos * -halfY + midY)}};
}
