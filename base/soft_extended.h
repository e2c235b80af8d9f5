#pragma once

#include <concepts>
#include <cstdint>

namespace glass {

// The x87's 80-bit extended format in software: a 64-bit significand with its leading bit, each
// operation rounded once to nearest, ties to even, as the x87 rounds at its default precision.
// Pixel geometry's sums are defined in that format; where the hardware has no x87 (WebAssembly,
// whose long double is 128 bits) this gives the same bits. Finite numbers only, within the range
// the drawing's sums take: no infinities, NaNs or numbers below 2^-16000.
class SoftExtended
{
public:
    SoftExtended() = default;
    SoftExtended(double value);
    template <std::integral Whole> SoftExtended(Whole value)
    {
        *this = fromWhole(value < 0, value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value));
    }
    // sign * significand * 2^(exponent - 63), the significand's top bit set unless it is 0.
    static SoftExtended fromFields(bool negative, std::int32_t exponent, std::uint64_t significand);

    explicit operator double() const;

    bool isNegative() const { return m_negative; }
    std::int32_t exponent() const { return m_exponent; }
    std::uint64_t significand() const { return m_significand; }

    friend SoftExtended operator+(SoftExtended a, SoftExtended b);
    friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return a + -b; }
    friend SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);
    SoftExtended operator-() const
    {
        SoftExtended negated = *this;
        negated.m_negative = !m_negative;
        return negated;
    }
    friend bool operator==(SoftExtended a, SoftExtended b) { return compare(a, b) == 0; }
    friend bool operator<(SoftExtended a, SoftExtended b) { return compare(a, b) < 0; }
    friend bool operator>(SoftExtended a, SoftExtended b) { return compare(a, b) > 0; }
    friend bool operator<=(SoftExtended a, SoftExtended b) { return compare(a, b) <= 0; }
    friend bool operator>=(SoftExtended a, SoftExtended b) { return compare(a, b) >= 0; }

    friend SoftExtended sqrt(SoftExtended a);
    friend SoftExtended fabs(SoftExtended a)
    {
        a.m_negative = false;
        return a;
    }

private:
    static SoftExtended fromWhole(bool negative, std::uint64_t magnitude);
    static int compare(SoftExtended a, SoftExtended b);

    bool m_negative = false;
    std::int32_t m_exponent = 0;
    std::uint64_t m_significand = 0; // 0 for zero
};

} // namespace glass
