#include "base/plain_math.h"

#include <cmath>

namespace glass {

double plainLog(double x)
{
    int exponent = 0;
    double m = std::frexp(x, &exponent); // x = m 2^e, 0.5 <= m < 1: exact
    if (m < 0.7071067811865476) {        // m in [sqrt(1/2), sqrt(2)): t below 0.172
        m *= 2;
        --exponent;
    }
    // log m = 2 atanh t, t = (m - 1) / (m + 1): t^2 below 0.03, so 12 terms reach 2^-53.
    const double t = (m - 1) / (m + 1), t2 = t * t;
    double sum = 0;
    for (int k = 23; k >= 1; k -= 2)
        sum = sum * t2 + 1.0 / k;
    // ln 2 in two parts, the first exact times any exponent of a double.
    constexpr double Ln2High = 0.693147180369123816490, Ln2Low = 1.90821492927058770002e-10;
    return exponent * Ln2High + (2 * t * sum + exponent * Ln2Low);
}

void plainSinCos(double radians, double &sine, double &cosine)
{
    // To a quarter turn about 0: r = x - k pi/2, pi/2 in three parts for large k.
    constexpr double HalfPi1 = 1.57079632673412561417, HalfPi2 = 6.07710050650619224932e-11,
                     HalfPi3 = 2.02226624879595063154e-21;
    const double k = std::nearbyint(radians / 1.5707963267948966);
    const double r = ((radians - k * HalfPi1) - k * HalfPi2) - k * HalfPi3;
    const double r2 = r * r;
    // Taylor series to r^19 and r^18: |r| <= pi/4 leaves below 2^-60.
    double s = 0, c = 0;
    for (int n = 19; n >= 3; n -= 2) {
        s = (s + 1) * (-r2 / (double(n) * (n - 1)));
        c = (c + 1) * (-r2 / (double(n - 1) * (n - 2)));
    }
    s = r * (1 + s);
    c = 1 + c;
    switch (static_cast<long long>(k) & 3) {
    case 0: sine = s; cosine = c; break;
    case 1: sine = c; cosine = -s; break;
    case 2: sine = -s; cosine = -c; break;
    default: sine = -c; cosine = s; break;
    }
}

} // namespace glass
