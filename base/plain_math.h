#pragma once

namespace glass {

// Fast functions for the loops over dots and pixels, from plain arithmetic (additions,
// multiplications, divisions), which rounds alike on every machine, where libm's builds for
// different processors may differ in the last bit. Within a unit in the last place; where a
// result must be the nearest double, exact_math.h.
double plainLog(double x);                                      // x > 0 and normal
void plainSinCos(double radians, double &sine, double &cosine); // |radians| below 2^20
double plainTan(double radians);                                // likewise
double plainAtan(double x);
double plainExp(double x);
// Four of plainExp at once, in vector lanes where the processor has them: the same bits.
void plainExp4(const double (&x)[4], double (&result)[4]);

} // namespace glass
