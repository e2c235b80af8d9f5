#include "base/plain_math.h"

#include "base/bit_cast.h"
#include "base/double_double.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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
    // log(1 + f) = 2 atanh s, s = f / (2 + f), f = m - 1 exact and |s| below 0.172. As
    // f - (f^2/2 - s (f^2/2 + R)) with R = 2 (s^2/3 + s^4/5 + ...), whose small parts are added
    // before f, so the result rounds almost once.
    const double f = m - 1, s = f / (2 + f), z = s * s, z2 = z * z;
    // R over z to z^11, in two chains of z^2 that the processor works on side by side.
    double even = 0, odd = 0;
    static constexpr double EvenTerms[] = {2.0 / 23, 2.0 / 19, 2.0 / 15,
                                           2.0 / 11, 2.0 / 7,  2.0 / 3};
    static constexpr double OddTerms[] = {2.0 / 25, 2.0 / 21, 2.0 / 17, 2.0 / 13, 2.0 / 9, 2.0 / 5};
    for (int k = 0; k < 6; ++k) {
        even = even * z2 + EvenTerms[k];
        odd = odd * z2 + OddTerms[k];
    }
    const double R = z * (even + z * odd), halfSquare = 0.5 * f * f;
    // ln 2 in two parts, the first exact times any exponent of a double.
    constexpr double Ln2High = 0.693147180369123816490, Ln2Low = 1.90821492927058770002e-10;
    return exponent * Ln2High - ((halfSquare - (s * (halfSquare + R) + exponent * Ln2Low)) - f);
}

namespace {

// sin and cos, each as a double and the rest below it, to about 2^-62 of it.
struct SineCosineParts {
    double sine, sineRest, cosine, cosineRest;
};

SineCosineParts sinCosParts(double radians)
{
    // To a quarter turn about 0: r = x - k pi/2, carried as r + rLow so that a result near 0
    // keeps its digits. pi/2 in parts of 33 bits, so k times each is exact for |k| < 2^20, and
    // so is the first difference.
    constexpr double HalfPi1 = 0x1.921fb544p+0, HalfPi2 = 0x1.0b4611a6p-34,
                     HalfPi3 = 0x1.3198a2e037073p-69;
    const double quarters = radians * 0.63661977236758134; // 2 / pi
    const double k = double(static_cast<long long>(quarters + (quarters < 0 ? -0.5 : 0.5)));
    const double high = radians - k * HalfPi1, second = k * HalfPi2;
    const double r0 = high - second;
    const double rest = ((high - r0) - second) - k * HalfPi3;
    const double r = r0 + rest, rLow = rest - (r - r0);
    const double r2 = r * r, r4 = r2 * r2;
    // r^2 exactly, as r2 + r2Low (Dekker's product), for the cosine's 1 - r^2/2.
    constexpr double Splitter = 134217729.0; // 2^27 + 1
    const double rSplit = Splitter * r, rHigh = rSplit - (rSplit - r), rRest = r - rHigh;
    const double r2Low = ((rHigh * rHigh - r2) + 2 * rHigh * rRest) + rRest * rRest;
    // Taylor series after their first terms, to r^19 and r^18 (|r| <= pi/4 leaves below
    // 2^-60), each in two chains of r^4 that the processor works on side by side.
    static constexpr double Sine[] = {-1.0 / 6,
                                      1.0 / 120,
                                      -1.0 / 5040,
                                      1.0 / 362880,
                                      -1.0 / 39916800,
                                      1.0 / 6227020800,
                                      -1.0 / 1307674368000,
                                      1.0 / 355687428096000,
                                      -1.0 / 121645100408832000,
                                      0.0};
    static constexpr double Cosine[] = {1.0 / 24,
                                        -1.0 / 720,
                                        1.0 / 40320,
                                        -1.0 / 3628800,
                                        1.0 / 479001600,
                                        -1.0 / 87178291200,
                                        1.0 / 20922789888000,
                                        -1.0 / 6402373705728000,
                                        1.0 / 2432902008176640000,
                                        0.0};
    double sEven = 0, sOdd = 0, cEven = 0, cOdd = 0;
    for (int n = 8; n >= 0; n -= 2) {
        sEven = sEven * r4 + Sine[n];
        sOdd = sOdd * r4 + Sine[n + 1];
        cEven = cEven * r4 + Cosine[n];
        cOdd = cOdd * r4 + Cosine[n + 1];
    }
    // sin(r + rLow) = sin r + rLow cos r and cos(r + rLow) = cos r - rLow sin r, to 2^-100;
    // the first terms added last, so they round once.
    const double sTail = r * r2 * (sEven + r2 * sOdd) + rLow;
    const double s = r + sTail, sRest = sTail - (s - r);
    const double half = 0.5 * r2, c0 = 1 - half, cRest = (1 - c0) - half;
    const double cTail = cRest + (r4 * (cEven + r2 * cOdd) - 0.5 * r2Low - rLow * r);
    const double c = c0 + cTail, cLeft = cTail - (c - c0);
    switch (static_cast<long long>(k) & 3) {
    case 0:
        return {s, sRest, c, cLeft};
    case 1:
        return {c, cLeft, -s, -sRest};
    case 2:
        return {-s, -sRest, -c, -cLeft};
    default:
        return {-c, -cLeft, s, sRest};
    }
}

} // namespace

void plainSinCos(double radians, double &sine, double &cosine)
{
    const SineCosineParts parts = sinCosParts(radians);
    sine = parts.sine;
    cosine = parts.cosine;
}

double plainTan(double radians)
{
    // s / c, and the remainder s - q c (exact by Dekker's product) over c.
    const SineCosineParts p = sinCosParts(radians);
    const double q = p.sine / p.cosine;
    const dd::Pair qc = dd::twoProduct(q, p.cosine);
    return q + (((p.sine - qc.hi) - qc.lo) + p.sineRest - q * p.cosineRest) / p.cosine;
}

namespace {

// atan(j / 16), j = 0 .. 16, from Euler's series sum of 2^2n (n!)^2 / (2n + 1)! x^(2n + 1) /
// (1 + x^2)^(n + 1), whose terms fall by x^2 / (1 + x^2) <= 1/2 a step.
constexpr int AtanSteps = 16;
constexpr std::array<dd::Pair, AtanSteps + 1> AtanTable = [] {
    std::array<dd::Pair, AtanSteps + 1> table{};
    for (int j = 1; j <= AtanSteps; ++j) {
        const dd::Pair x{double(j) / AtanSteps};
        const dd::Pair y = x * x / (x * x + 1.0); // the ratio of terms but for the factors
        dd::Pair term = x / (x * x + 1.0), sum = term;
        for (int n = 1; n < 130; ++n) {
            term = term * y * dd::Pair{double(2 * n)} / dd::Pair{double(2 * n + 1)};
            sum = sum + term;
        }
        table[std::size_t(j)] = sum;
    }
    return table;
}();

} // namespace

double plainAtan(double x)
{
    if (x != x || x == 0)
        return x;
    const bool negative = x < 0;
    double z = negative ? -x : x, zRest = 0;
    const bool inverted = z > 1;
    if (inverted) { // atan z = pi/2 - atan(1/z)
        if (z > 0x1p60)
            return negative ? -0x1.921fb54442d18p+0 : 0x1.921fb54442d18p+0;
        const double inverse = 1 / z;
        const dd::Pair product = dd::twoProduct(inverse, z);
        zRest = ((1 - product.hi) - product.lo) / z;
        z = inverse;
    }
    // atan z = atan c + atan t, c = j / 16 the nearest, t = (z - c) / (1 + z c), |t| <= 1/32.
    const int j = int(z * AtanSteps + 0.5);
    const double c = double(j) / AtanSteps;
    const double n = z - c; // exact: c is within a factor of 2 of z, or 0
    const dd::Pair zc = dd::twoProduct(z, c);
    const dd::Pair d = dd::twoSum(1, zc.hi);
    const double dLow = d.lo + zc.lo + zRest * c;
    const double t = (n + zRest) / d.hi;
    const dd::Pair td = dd::twoProduct(t, d.hi);
    const double tRest = (((n - td.hi) - td.lo) + zRest - t * dLow) / d.hi;
    // atan t = t + t^3 P(t^2), to t^15 / 15.
    const double t2 = t * t;
    const double p =
        -1.0 / 3 +
        t2 * (1.0 / 5 +
              t2 * (-1.0 / 7 + t2 * (1.0 / 9 + t2 * (-1.0 / 11 + t2 * (1.0 / 13 - t2 / 15)))));
    const dd::Pair a = AtanTable[std::size_t(j)];
    dd::Pair sum = dd::twoSum(a.hi, t);
    sum.lo += a.lo + (t * t2 * p + tRest);
    if (inverted) { // pi/2 less the sum, as a pair
        const dd::Pair halfPi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
        const dd::Pair difference = dd::twoSum(halfPi.hi, -sum.hi);
        sum = {difference.hi, difference.lo + (halfPi.lo - sum.lo)};
    }
    const double result = sum.hi + sum.lo;
    return negative ? -result : result;
}

namespace {

// e^r for r = x - k ln 2, carried as r + rRest, |r| <= 0.35: plainExp's and its lanes' one
// reduction and series, in doubles or vectors of them.
template <class T> T expOfReduced(T x, T k)
{
    constexpr double Ln2High = 0x1.62e42feep-1, Ln2Low = 0x1.a39ef35793c76p-33;
    const T high = x - k * Ln2High, low = k * Ln2Low; // the first exact
    const T r = high - low, rRest = (high - r) - low;
    // e^r - 1 - r = r^2 (1/2 + r/6 + ...), to r^14 / 14!.
    T series = T{};
    static constexpr double InverseFactorials[] = {
        1.0 / 87178291200, 1.0 / 6227020800, 1.0 / 479001600, 1.0 / 39916800, 1.0 / 3628800,
        1.0 / 362880,      1.0 / 40320,      1.0 / 5040,      1.0 / 720,      1.0 / 120,
        1.0 / 24,          1.0 / 6,          1.0 / 2};
    for (const double term : InverseFactorials)
        series = series * r + term;
    return 1 + (r + (r * r * series + rRest * (1 + r)));
}

} // namespace

double plainExp(double x)
{
    if (x != x)
        return x;
    if (x > 709.8)
        return x * 0x1p1023; // infinity
    if (x < -745.2)
        return 0;
    // e^x = 2^k e^r.
    const double k = double(static_cast<long long>(x * 1.4426950408889634 + (x < 0 ? -0.5 : 0.5)));
    const double e = expOfReduced(x, k);
    // 2^k in two steps, so that neither overflows nor falls below the least normal double
    // before the product does.
    const int whole = int(k), first = whole / 2;
    const auto power = [](int n) { return bitCast<double>(std::uint64_t(n + 1023) << 52); };
    return e * power(first) * power(whole - first);
}

namespace {

using Doubles = double __attribute__((vector_size(16)));
using Longs = std::int64_t __attribute__((vector_size(16)));

Doubles select(Longs mask, Doubles yes, Doubles no)
{
    return reinterpret_cast<Doubles>((reinterpret_cast<Longs>(yes) & mask) |
                                     (reinterpret_cast<Longs>(no) & ~mask));
}

// plainExp in two lanes, step for step.
Doubles plainExpLanes(Doubles given)
{
    const Longs nan = reinterpret_cast<Longs>(given != given);
    const Longs above = reinterpret_cast<Longs>(given > 709.8);
    const Longs below = reinterpret_cast<Longs>(given < -745.2);
    // The lanes plainExp answers before it reduces are worked out on 0, and replaced after.
    const Doubles x = select(nan | above | below, Doubles{}, given);
    const Longs negative = reinterpret_cast<Longs>(x < 0);
    const Doubles half = 0.5 - __builtin_convertvector(negative & 1, Doubles);
    const Longs whole = __builtin_convertvector(x * 1.4426950408889634 + half, Longs);
    const Doubles e = expOfReduced(x, __builtin_convertvector(whole, Doubles));
    const Longs first = whole / 2, second = whole - first;
    Doubles exp = e * reinterpret_cast<Doubles>((first + 1023) << 52) *
                  reinterpret_cast<Doubles>((second + 1023) << 52);
    exp = select(below, Doubles{}, exp);
    exp = select(above, given * 0x1p1023, exp);
    return select(nan, given, exp);
}

} // namespace

void plainExp4(const double (&in)[4], double (&result)[4])
{
    Doubles low, high;
    std::memcpy(&low, in, sizeof low);
    std::memcpy(&high, in + 2, sizeof high);
    low = plainExpLanes(low);
    high = plainExpLanes(high);
    std::memcpy(result, &low, sizeof low);
    std::memcpy(result + 2, &high, sizeof high);
}

} // namespace glass
