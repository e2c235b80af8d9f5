#include "pattern/geometry/lab_turns.h"

#include "base/exact_math.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace glass {

namespace {

// Where glibc's cosl or sinl is not the nearest extended number to the angle's: phi, which
// (0 the cosine, 1 the sine), and its bits.
struct LabBits {
    std::int32_t phi;
    std::int8_t which;
    bool negative;
    std::int32_t exponent;
    std::uint64_t significand;
};
constexpr LabBits LabExceptions[] = {
#include "pattern/geometry/lab_turn_exceptions.inc"
};

dd::Pair pairOf(SoftExtended value) // exact: 53 bits and 11 below them
{
    const std::uint64_t m = value.significand();
    const int e = value.exponent();
    const double hi = std::ldexp(double(m >> 11), e - 52),
                 lo = std::ldexp(double(m & 0x7ff), e - 63);
    return value.isNegative() ? dd::Pair{-hi, -lo} : dd::Pair{hi, lo};
}

SoftExtended nearestOf(dd::Pair value) // one rounding of the exact sum
{
    return SoftExtended(value.hi) + SoftExtended(value.lo);
}

} // namespace

LabTurn nearestTurn(std::int32_t phiDegrees)
{
    // As the x87 works it out: phi, times pi in extended precision, over 180.
    const SoftExtended pi = SoftExtended::fromFields(false, 1, 0xc90fdaa22168c235);
    const SoftExtended angle = SoftExtended(phiDegrees) * pi / SoftExtended(180);
    dd::Pair sine, cosine;
    exact::sinCos(pairOf(angle), sine, cosine);
    return {nearestOf(cosine), nearestOf(sine)};
}

LabTurn labTurn(std::int32_t phiDegrees)
{
    LabTurn turn = nearestTurn(phiDegrees);
    const auto *first =
        std::lower_bound(std::begin(LabExceptions), std::end(LabExceptions), phiDegrees,
                         [](const LabBits &bits, std::int32_t phi) { return bits.phi < phi; });
    for (const auto *at = first; at != std::end(LabExceptions) && at->phi == phiDegrees; ++at)
        (at->which == 0 ? turn.cosine : turn.sine) =
            SoftExtended::fromFields(at->negative, at->exponent, at->significand);
    return turn;
}

} // namespace glass
