#include "pattern/geometry/pair_turn.h"

#include "base/user_error.h"
#include "pattern/geometry/double_lanes.h"
#include "pattern/geometry/lab_turns.h"
#include "pattern/geometry/pixel_rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace glass {

namespace {

// cos and sin of a whole phi in extended precision: glibc's on the x87, which define them, or
// the same bits from their software twin elsewhere.
template <class E> void turnOf(std::int32_t phiDegrees, E &cosine, E &sine)
{
#ifdef GLASS_LAB_TURNS
    if constexpr (std::is_same_v<E, long double>) {
        const long double angle =
            static_cast<long double>(phiDegrees) * std::numbers::pi_v<long double> / 180.0L;
        cosine = std::cos(angle);
        sine = std::sin(angle);
        return;
    }
#endif
    if (phiDegrees < -MostLabPhi || phiDegrees > MostLabPhi)
        throw UserError("phi " + std::to_string(phiDegrees) + " is beyond " +
                        std::to_string(-MostLabPhi) + " to " + std::to_string(MostLabPhi) +
                        " degrees, the turns this build of pixel geometry holds in the lab's "
                        "extended precision");
    const LabTurn turn = labTurn(phiDegrees);
    const auto of = [](SoftExtended value) -> E {
        if constexpr (std::is_same_v<E, long double>) { // exact: 64 bits, scaled by a power of 2
            const long double magnitude =
                std::ldexp(static_cast<long double>(value.significand()), value.exponent() - 63);
            return value.isNegative() ? -magnitude : magnitude;
        } else {
            return value;
        }
    };
    cosine = of(turn.cosine);
    sine = of(turn.sine);
}

} // namespace

PairTurn::PairTurn(std::int32_t phiDegrees)
{
    turnOf(phiDegrees, m_cos, m_sin);
    m_cosDouble = static_cast<double>(m_cos);
    m_sinDouble = static_cast<double>(m_sin);
}

PairTurn::Ends PairTurn::apply(Point dot, Candidate partner) const
{
    Ends ends;
    if (applyInDoubles(dot, partner, ends))
        return ends;
    return applyInLongDoubles(dot, partner);
}

// Extended precision is several times slower than doubles. Both are within a tiny error of the
// exact sums, so wherever the double sum lies further than the two errors together from a
// half, both round to the same pixel; only sums that close to a half, or very large, are worked
// out again in extended precision.
bool PairTurn::applyInDoubles(Point dot, Candidate partner, Ends &ends) const
{
    // Ends this far out keep every sum below 2^31 in size, so each fits a pixel coordinate.
    constexpr std::int64_t Limit = std::int64_t{1} << 29;
    auto within = [](std::int64_t value) { return value >= -Limit && value <= Limit; };
    if (!within(dot.x) || !within(dot.y) || !within(partner.x) || !within(partner.y))
        return false;
    const double halfX = static_cast<double>(partner.x - dot.x) / 2;
    const double halfY = static_cast<double>(partner.y - dot.y) / 2;
    const double midX = static_cast<double>(dot.x + partner.x) / 2;
    const double midY = static_cast<double>(dot.y + partner.y) / 2;
    const double sums[4] = {m_cosDouble * halfX + m_sinDouble * halfY + midX,
                            m_sinDouble * -halfX + m_cosDouble * halfY + midY,
                            m_cosDouble * -halfX + m_sinDouble * -halfY + midX,
                            m_sinDouble * halfX + m_cosDouble * -halfY + midY};
    // The double sums take five roundings of at most 2^-53 of these terms each; the margin is
    // several times that.
    const double margin =
        0x1p-48 * (std::fabs(halfX) + std::fabs(halfY) + std::fabs(midX) + std::fabs(midY) + 1);
    // Adding and taking away 1.5 * 2^52 rounds a double this small to a whole number.
    constexpr double Shift = 0x1.8p52;
    std::int32_t pixels[4];
    for (int n = 0; n < 4; ++n) {
        const double whole = (sums[n] + Shift) - Shift;
        if (std::fabs(std::fabs(sums[n] - whole) - 0.5) <= margin)
            return false;
        pixels[n] = static_cast<std::int32_t>(whole);
    }
    ends = {{pixels[0], pixels[1]}, {pixels[2], pixels[3]}};
    return true;
}

PairTurn::Ends PairTurn::applyInLongDoubles(Point dot, Candidate partner) const
{
    const Extended halfX = static_cast<Extended>(partner.x - dot.x) / 2;
    const Extended halfY = static_cast<Extended>(partner.y - dot.y) / 2;
    const Extended midX = static_cast<Extended>(dot.x + partner.x) / 2;
    const Extended midY = static_cast<Extended>(dot.y + partner.y) / 2;
    // Written as the sums are defined, left to right, so every rounding matches.
    return {{toPixel(m_cos * halfX + m_sin * halfY + midX),
             toPixel(m_sin * -halfX + m_cos * halfY + midY)},
            {toPixel(m_cos * -halfX + m_sin * -halfY + midX),
             toPixel(m_sin * halfX + m_cos * -halfY + midY)}};
}

void PairTurn::applyAll(const std::int32_t *xs, const std::int32_t *ys, const Candidate *partners,
                        std::size_t count, Ends *ends, int lanes) const
{
    constexpr std::size_t Block = 256;
    std::uint32_t refused[Block];
    for (std::size_t first = 0; first < count; first += Block) {
        const std::size_t size = std::min(Block, count - first);
        const LanesDone lanesDone =
            lanes > 0 ? turnInLanes(lanes, m_cosDouble, m_sinDouble, xs + first, ys + first,
                                    partners + first, size, ends + first, refused)
                      : LanesDone{0, 0};
        auto redo = [&](std::size_t n) {
            ends[first + n] = apply({xs[first + n], ys[first + n]}, partners[first + n]);
        };
        for (std::size_t r = 0; r < lanesDone.refused; ++r)
            redo(refused[r]);
        for (std::size_t n = lanesDone.done; n < size; ++n)
            redo(n);
    }
}

} // namespace glass
