#include "base/plain_math.h"

#include "base/bit_cast.h"

#include <bit>
#include <cstdint>

namespace glass {

double plainLog(double x)
{
    // x = m 2^e, 0.5 <= m < 1, from the bits of a normal x: exact, and no call into libm, whose
    // vector code would cost a stall each time from here.
    const auto bits = bitCast<std::uint64_t>(x);
    int exponent = int((bits >> 52) & 0x7ff) - 1022;
    double m = bitCast<double>((bits & 0x800fffffffffffffu) | (std::uint64_t{1022} << 52));
    if (m < 0.7071067811865476) { // m in [sqrt(1/2), sqrt(2)): t below 0.172
        m *= 2;
        --exponent;
    }
    // log m = 2 atanh t, t = (m - 1) / (m + 1): t^2 below 0.03, so 12 terms reach 2^-53.
    const double t = (m - 1) / (m + 1), t2 = t * t;
    // 2 atanh t / (2 t) = sum of t^2k / (2k + 1), k = 0 .. 11, in two chains of t^4, which the
    // processor works on side by side.
    const double t4 = t2 * t2;
    double even = 0, odd = 0; // the terms of k even, and of k odd over t^2
    static constexpr double EvenTerms[] = {1.0 / 21, 1.0 / 17, 1.0 / 13, 1.0 / 9, 1.0 / 5, 1.0};
    static constexpr double OddTerms[] = {1.0 / 23, 1.0 / 19, 1.0 / 15, 1.0 / 11, 1.0 / 7, 1.0 / 3};
    for (int k = 0; k < 6; ++k) {
        even = even * t4 + EvenTerms[k];
        odd = odd * t4 + OddTerms[k];
    }
    const double sum = even + t2 * odd;
    // ln 2 in two parts, the first exact times any exponent of a double.
    constexpr double Ln2High = 0.693147180369123816490, Ln2Low = 1.90821492927058770002e-10;
    return exponent * Ln2High + (2 * t * sum + exponent * Ln2Low);
}

void plainSinCos(double radians, double &sine, double &cosine)
{
    // To a quarter turn about 0: r = x - k pi/2, pi/2 in three parts for large k.
    constexpr double HalfPi1 = 1.57079632673412561417, HalfPi2 = 6.07710050650619224932e-11,
                     HalfPi3 = 2.02226624879595063154e-21;
    const double quarters = radians * 0.63661977236758134; // 2 / pi
    const double k = double(static_cast<long long>(quarters + (quarters < 0 ? -0.5 : 0.5)));
    const double r = ((radians - k * HalfPi1) - k * HalfPi2) - k * HalfPi3;
    const double r2 = r * r, r4 = r2 * r2;
    // Taylor series to r^19 and r^18 (|r| <= pi/4 leaves below 2^-60), each in two chains of
    // r^4 that the processor works on side by side.
    static constexpr double Sine[] = {1.0,
                                      -1.0 / 6,
                                      1.0 / 120,
                                      -1.0 / 5040,
                                      1.0 / 362880,
                                      -1.0 / 39916800,
                                      1.0 / 6227020800,
                                      -1.0 / 1307674368000,
                                      1.0 / 355687428096000,
                                      -1.0 / 121645100408832000};
    static constexpr double Cosine[] = {1.0,
                                        -1.0 / 2,
                                        1.0 / 24,
                                        -1.0 / 720,
                                        1.0 / 40320,
                                        -1.0 / 3628800,
                                        1.0 / 479001600,
                                        -1.0 / 87178291200,
                                        1.0 / 20922789888000,
                                        -1.0 / 6402373705728000};
    double sEven = 0, sOdd = 0, cEven = 0, cOdd = 0;
    for (int n = 8; n >= 0; n -= 2) {
        sEven = sEven * r4 + Sine[n];
        sOdd = sOdd * r4 + Sine[n + 1];
        cEven = cEven * r4 + Cosine[n];
        cOdd = cOdd * r4 + Cosine[n + 1];
    }
    const double s = r * (sEven + r2 * sOdd);
    const double c = cEven + r2 * cOdd;
    switch (static_cast<long long>(k) & 3) {
    case 0:
        sine = s;
        cosine = c;
        break;
    case 1:
        sine = c;
        cosine = -s;
        break;
    case 2:
        sine = -s;
        cosine = -c;
        break;
    default:
        sine = -c;
        cosine = s;
        break;
    }
}

} // namespace glass
