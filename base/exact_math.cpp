#include "base/exact_math.h"

#include "base/double_double.h"

#include <array>
#include <cmath>
#include <limits>

namespace glass::exact {

namespace {

using dd::Pair;
using dd::twoProduct;

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// pi/2 in four parts, the first three of 33 bits so that k times each is exact for |k| < 2^20.
constexpr double HalfPi1 = 0x1.921fb544p+0, HalfPi2 = 0x1.0b4611a6p-34, HalfPi3 = 0x1.3198a2ep-69,
                 HalfPi4 = 0x1.b839a252049c1p-104;
constexpr Pair HalfPi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr Pair Pi{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
// ln 2 likewise, the first part of 32 bits.
constexpr double Ln2a = 0x1.62e42feep-1, Ln2b = 0x1.a39ef35793c76p-33, Ln2c = 0x1.cc01f97b57a08p-87;

// The nearest whole number, ties away from zero; exact for any double.
double nearestWhole(double x)
{
    constexpr double Big = 0x1p52;
    if (!(std::fabs(x) < Big))
        return x;
    const double whole = x < 0 ? -((-x + Big) - Big) : (x + Big) - Big; // to even on ties
    const double rest = x - whole;
    if (rest == 0.5)
        return whole + 1;
    if (rest == -0.5)
        return whole - 1;
    return whole;
}

constexpr Pair scaled(Pair a, double powerOfTwo)
{
    return {a.hi * powerOfTwo, a.lo * powerOfTwo};
}

// 1 / n! for n = 0 .. 31.
constexpr std::array<Pair, 32> InverseFactorials = [] {
    std::array<Pair, 32> table{};
    table[0] = {1, 0};
    for (int n = 1; n < 32; ++n)
        table[std::size_t(n)] = table[std::size_t(n - 1)] / Pair{double(n)};
    return table;
}();

constexpr Pair inverseFactorial(int n)
{
    return InverseFactorials[std::size_t(n)];
}

// sin and cos of j / 64, j = 0 .. 51, from their series.
struct SineCosine {
    Pair sine, cosine;
};
constexpr int TableSteps = 64, TableSize = 52;
constexpr std::array<SineCosine, TableSize> Table = [] {
    std::array<SineCosine, TableSize> table{};
    for (int j = 0; j < TableSize; ++j) {
        const Pair a{double(j) / TableSteps};
        const Pair a2 = a * a;
        Pair s{}, c{};
        for (int n = 15; n >= 0; --n) { // the series to a^31 and a^30
            const Pair sign{n % 2 ? -1.0 : 1.0};
            s = s * a2 + sign * inverseFactorial(2 * n + 1);
            c = c * a2 + sign * inverseFactorial(2 * n);
        }
        table[std::size_t(j)] = {s * a, c};
    }
    return table;
}();

// sin and cos of r, |r| a little over pi/4 at most.
SineCosine sinCosNear(Pair r)
{
    const double j = nearestWhole(r.hi * TableSteps);
    const Pair t = r - Pair{j / TableSteps};
    // |t| <= 1/128: u <= 2^-14, and the series' terms from u^3 on are below 2^-54 of the first.
    const Pair u = t * t;
    const double v = u.hi;
    const double sineRest =
        v * (-1.0 / 5040 + v * (1.0 / 362880 + v * (-1.0 / 39916800 + v * (1.0 / 6227020800))));
    const double cosineRest =
        v * (-1.0 / 720 + v * (1.0 / 40320 + v * (-1.0 / 3628800 + v * (1.0 / 479001600))));
    const Pair sineT =
        t * ((((Pair{sineRest} + inverseFactorial(5)) * u) - inverseFactorial(3)) * u + Pair{1});
    const Pair cosineT = (((Pair{cosineRest} + inverseFactorial(4)) * u) - Pair{0.5}) * u + Pair{1};
    const SineCosine &at = Table[std::size_t(std::fabs(j))];
    const Pair sineA = j < 0 ? -at.sine : at.sine;
    return {sineA * cosineT + at.cosine * sineT, at.cosine * cosineT - sineA * sineT};
}

// sin and cos of any finite x: x less k pi/2, then the quarter turn k names.
SineCosine sinCosPair(Pair x)
{
    if (std::fabs(x.hi) <= 0x1.921fb54442d18p-1)
        return sinCosNear(x);
    const double k = nearestWhole(x.hi * 0x1.45f306dc9c883p-1);
    const Pair r = x - twoProduct(k, HalfPi1) - twoProduct(k, HalfPi2) - twoProduct(k, HalfPi3) -
                   twoProduct(k, HalfPi4);
    const SineCosine near = sinCosNear(r);
    const double quarter = k - 4 * std::floor(k / 4); // exact: k is whole
    if (quarter == 0)
        return near;
    if (quarter == 1)
        return {near.cosine, -near.sine};
    if (quarter == 2)
        return {-near.sine, -near.cosine};
    return {-near.cosine, near.sine};
}

SineCosine sinCosPair(double x)
{
    return sinCosPair(Pair{x});
}

// atan z for 0 <= z <= 1: a guess y0 within 0.002 of it, then atan z = y0 + atan d with
// d = tan(atan z - y0) = (z cos y0 - sin y0) / (cos y0 + z sin y0), whose series is short.
Pair atanUnit(Pair z)
{
    const double h = z.hi;
    const double y0 = 0.7853981633974483 * h - h * (h - 1) * (0.2447 + 0.0663 * h);
    const SineCosine at = sinCosNear(Pair{y0});
    const Pair d = (z * at.cosine - at.sine) / (at.cosine + z * at.sine);
    const Pair d2 = d * d;
    Pair series{};
    for (int n = 9; n >= 0; --n) // to d^19 / 19, below 2^-110 of d for |d| < 0.01
        series = series * d2 + Pair{n % 2 ? -1.0 : 1.0} / Pair{double(2 * n + 1)};
    return Pair{y0} + d * series;
}

// atan of |a| / |b|, either of them larger.
Pair atanOfRatio(double a, double b)
{
    if (a <= b)
        return atanUnit(Pair{a} / Pair{b});
    return HalfPi - atanUnit(Pair{b} / Pair{a});
}

// log x = e ln 2 + log m, x = m 2^e with m in [sqrt(1/2), sqrt(2)), and log m = 2 atanh z for
// z = (m - 1) / (m + 1), |z| < 0.172.
Pair logPair(double x) // x > 0 and finite
{
    int e = 0;
    double m = std::frexp(x, &e); // exact: m in [1/2, 1)
    if (m < 0x1.6a09e667f3bcdp-1) {
        m *= 2;
        --e;
    }
    const Pair z = Pair{m - 1} / dd::twoSum(m, 1); // m - 1 is exact
    const Pair z2 = z * z;
    Pair series{};
    for (int n = 23; n >= 0; --n) // to z^47 / 47, below 2^-115 of z
        series = series * z2 + Pair{1} / Pair{double(2 * n + 1)};
    const double whole = e;
    return (Pair{whole * Ln2a} + twoProduct(whole, Ln2b) + twoProduct(whole, Ln2c)) +
           scaled(z * series, 2);
}

// e^a as a pair and a power of two: a less k ln 2, over 256, its series, squared eight times.
double expOf(Pair a)
{
    if (std::isnan(a.hi))
        return a.hi;
    if (a.hi > 709.8)
        return Infinity;
    if (a.hi < -745.2)
        return 0;
    const double k = nearestWhole(a.hi * 0x1.71547652b82fep+0);
    const Pair r = a - Pair{k * Ln2a} - twoProduct(k, Ln2b) - twoProduct(k, Ln2c);
    const Pair s = scaled(r, 0x1p-8); // |s| < 2^-9.5
    Pair m{};
    for (int n = 11; n >= 1; --n) // e^s - 1 to s^11 / 11!
        m = (m + inverseFactorial(n)) * s;
    for (int n = 0; n < 8; ++n)
        m = m * (m + Pair{2}); // (1 + m)^2 - 1
    // A result below the least normal double rounds twice, once here and once in the scaling.
    return std::ldexp(dd::rounded(m + Pair{1}), int(k));
}

} // namespace

void sinCos(dd::Pair x, dd::Pair &sine, dd::Pair &cosine)
{
    const SineCosine result = sinCosPair(x);
    sine = result.sine;
    cosine = result.cosine;
}

void sinCos(double x, double &sine, double &cosine)
{
    if (!std::isfinite(x)) {
        sine = cosine = NaN;
        return;
    }
    if (x == 0) {
        sine = x;
        cosine = 1;
        return;
    }
    const SineCosine result = sinCosPair(x);
    sine = dd::rounded(result.sine);
    cosine = dd::rounded(result.cosine);
}

double sin(double x)
{
    double sine = 0, cosine = 0;
    sinCos(x, sine, cosine);
    return sine;
}

double cos(double x)
{
    double sine = 0, cosine = 0;
    sinCos(x, sine, cosine);
    return cosine;
}

double tan(double x)
{
    if (!std::isfinite(x))
        return NaN;
    if (x == 0)
        return x;
    const SineCosine result = sinCosPair(x);
    return dd::rounded(result.sine / result.cosine);
}

double atan(double x)
{
    if (std::isnan(x) || x == 0)
        return x;
    const double a = std::fabs(x);
    const double magnitude = a == Infinity ? dd::rounded(HalfPi) : dd::rounded(atanOfRatio(a, 1));
    return x < 0 ? -magnitude : magnitude;
}

double atan2(double y, double x)
{
    if (std::isnan(x) || std::isnan(y))
        return NaN;
    const double ay = std::fabs(y), ax = std::fabs(x);
    Pair angle; // from the positive x axis, towards |y|
    if (ay == 0)
        angle = Pair{};
    else if (ax == 0)
        angle = HalfPi;
    else if (ax == Infinity)
        angle = ay == Infinity ? scaled(HalfPi, 0.5) : Pair{};
    else if (ay == Infinity)
        angle = HalfPi;
    else
        angle = atanOfRatio(ay, ax);
    if (std::signbit(x))
        angle = Pi - angle;
    const double magnitude = dd::rounded(angle);
    return std::signbit(y) ? -magnitude : magnitude;
}

double exp(double x)
{
    return expOf(Pair{x});
}

double log(double x)
{
    if (std::isnan(x) || x < 0)
        return NaN;
    if (x == 0)
        return -Infinity;
    if (x == Infinity)
        return x;
    return dd::rounded(logPair(x));
}

double pow(double x, double y)
{
    if (y == 0 || x == 1)
        return 1;
    if (std::isnan(x) || std::isnan(y) || x < 0)
        return NaN;
    if (x == 0)
        return y > 0 ? 0 : Infinity;
    if (x == Infinity)
        return y > 0 ? Infinity : 0;
    if (std::isinf(y))
        return (x > 1) == (y > 0) ? Infinity : 0;
    return expOf(logPair(x) * Pair{y});
}

} // namespace glass::exact
