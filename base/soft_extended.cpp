#include "base/soft_extended.h"

#include "base/bit_cast.h"

#include <cmath>
#include <utility>

namespace glass {

namespace {

__extension__ using Wide = unsigned __int128;

int topBit(Wide value) // value != 0
{
    const auto high = std::uint64_t(value >> 64);
    return high ? 127 - __builtin_clzll(high) : 63 - __builtin_clzll(std::uint64_t(value));
}

// value * 2^lowest, plus a little more when `inexact` (bits below it that are not all zero),
// rounded to a 64-bit significand, ties to even. An inexact value has more than 64 bits.
SoftExtended rounded(bool negative, std::int32_t lowest, Wide value, bool inexact)
{
    if (value == 0)
        return SoftExtended::fromFields(negative, 0, 0);
    const int top = topBit(value);
    if (top <= 63)
        return SoftExtended::fromFields(negative, lowest + top,
                                       std::uint64_t(value) << (63 - top));
    const int dropped = top - 63;
    auto kept = std::uint64_t(value >> dropped);
    const Wide rest = value & ((Wide(1) << dropped) - 1), half = Wide(1) << (dropped - 1);
    const bool up = rest > half || (rest == half && (inexact || (kept & 1) != 0));
    std::int32_t exponent = lowest + top;
    if (up && ++kept == 0) { // carried out of the top bit
        kept = std::uint64_t(1) << 63;
        ++exponent;
    }
    return SoftExtended::fromFields(negative, exponent, kept);
}

} // namespace

SoftExtended SoftExtended::fromFields(bool negative, std::int32_t exponent,
                                     std::uint64_t significand)
{
    SoftExtended value;
    value.m_negative = negative;
    value.m_exponent = significand ? exponent : 0;
    value.m_significand = significand;
    return value;
}

SoftExtended SoftExtended::fromWhole(bool negative, std::uint64_t magnitude)
{
    return rounded(negative, 0, magnitude, false);
}

SoftExtended::SoftExtended(double value)
{
    const auto bits = bitCast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biased = std::int32_t((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    // Subnormal doubles have no hidden bit and the least exponent.
    *this = biased ? rounded(negative, biased - 1075, fraction | (std::uint64_t(1) << 52), false)
                   : rounded(negative, -1074, fraction, false);
}

SoftExtended::operator double() const
{
    if (m_significand == 0)
        return m_negative ? -0.0 : 0.0;
    // 53 of the 64 bits, ties to even; the exponents the drawing's sums take are a double's.
    std::uint64_t kept = m_significand >> 11;
    const std::uint64_t rest = m_significand & 0x7ff;
    if (rest > 0x400 || (rest == 0x400 && (kept & 1) != 0))
        ++kept; // a carry to 2^53 is still exact in a double
    const double magnitude = std::ldexp(double(kept), m_exponent - 52);
    return m_negative ? -magnitude : magnitude;
}

int SoftExtended::compare(SoftExtended a, SoftExtended b)
{
    if (a.m_significand == 0 && b.m_significand == 0)
        return 0;
    if (a.m_significand == 0)
        return b.m_negative ? 1 : -1;
    if (b.m_significand == 0)
        return a.m_negative ? -1 : 1;
    if (a.m_negative != b.m_negative)
        return a.m_negative ? -1 : 1;
    // Same sign: the larger magnitude is larger when positive.
    int magnitude = 0;
    if (a.m_exponent != b.m_exponent)
        magnitude = a.m_exponent < b.m_exponent ? -1 : 1;
    else if (a.m_significand != b.m_significand)
        magnitude = a.m_significand < b.m_significand ? -1 : 1;
    return a.m_negative ? -magnitude : magnitude;
}

SoftExtended operator+(SoftExtended a, SoftExtended b)
{
    if (b.m_significand == 0) // x + 0 is x; -0 + -0 is -0, -0 + +0 is +0
        return a.m_significand == 0 ? SoftExtended::fromFields(a.m_negative && b.m_negative, 0, 0)
                                    : a;
    if (a.m_significand == 0)
        return b;
    // a the larger in magnitude.
    if (a.m_exponent < b.m_exponent ||
        (a.m_exponent == b.m_exponent && a.m_significand < b.m_significand))
        std::swap(a, b);
    // a's significand at bits 126..63, b's aligned below it; what falls off b only matters as
    // being there, which 63 bits below a's significand leave room to round by.
    const Wide large = Wide(a.m_significand) << 63;
    const auto shift = std::uint32_t(a.m_exponent - b.m_exponent);
    Wide small = 0;
    bool inexact = false;
    if (shift < 127) {
        small = (Wide(b.m_significand) << 63) >> shift;
        inexact = shift > 63 && (b.m_significand & ((std::uint64_t(1) << (shift - 63)) - 1)) != 0;
    } else {
        inexact = true;
    }
    const std::int32_t lowest = a.m_exponent - 126;
    if (a.m_negative == b.m_negative)
        return rounded(a.m_negative, lowest, large + small, inexact);
    if (large == small && !inexact) // x - x is +0 to nearest
        return SoftExtended::fromFields(false, 0, 0);
    // What fell off is taken away too: one unit less, and the rest of it still inexact.
    return rounded(a.m_negative, lowest, large - small - (inexact ? 1 : 0), inexact);
}

SoftExtended operator*(SoftExtended a, SoftExtended b)
{
    const bool negative = a.m_negative != b.m_negative;
    if (a.m_significand == 0 || b.m_significand == 0)
        return SoftExtended::fromFields(negative, 0, 0);
    return rounded(negative, a.m_exponent + b.m_exponent - 126,
                   Wide(a.m_significand) * b.m_significand, false);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) // b != 0
{
    const bool negative = a.m_negative != b.m_negative;
    if (a.m_significand == 0)
        return SoftExtended::fromFields(negative, 0, 0);
    // 65 bits of the quotient or more, one bit further by hand, and whether anything remains.
    const Wide numerator = Wide(a.m_significand) << 64;
    Wide quotient = numerator / b.m_significand;
    Wide remainder = numerator % b.m_significand;
    remainder <<= 1;
    quotient <<= 1;
    if (remainder >= b.m_significand) {
        remainder -= b.m_significand;
        quotient |= 1;
    }
    return rounded(negative, a.m_exponent - b.m_exponent - 65, quotient, remainder != 0);
}

SoftExtended sqrt(SoftExtended a) // a >= 0
{
    if (a.m_significand == 0)
        return a;
    // a = significand * 2^e, e = exponent - 63; the significand shifted so that e stays even
    // and the root has exactly 64 bits.
    const std::int32_t e = a.m_exponent - 63;
    const bool odd = (e & 1) != 0;
    const Wide square = Wide(a.m_significand) << (odd ? 63 : 64);
    const std::int32_t rootExponent = (e - (odd ? 63 : 64)) / 2;
    // The whole root, bit by bit from the top.
    Wide root = 0, rest = square;
    for (Wide bit = Wide(1) << 126; bit != 0; bit >>= 2) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    // The root lies above root + 1/2 exactly when the remainder exceeds root; never on it.
    auto significand = std::uint64_t(root);
    std::int32_t exponent = rootExponent + 63;
    if (rest > root && ++significand == 0) {
        significand = std::uint64_t(1) << 63;
        ++exponent;
    }
    return SoftExtended::fromFields(false, exponent, significand);
}

} // namespace glass
