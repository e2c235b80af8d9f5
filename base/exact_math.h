#pragma once

// Transcendental functions correctly rounded: each is worked out to about 100 bits in pairs of
// doubles, from additions, multiplications and divisions alone, and rounded once. The C
// library's results differ in the last bit between builds for different processors; these are
// the same bits on every machine, and an end that falls on a pixel's edge falls alike.
// A value whose 100 bits cannot tell which way it rounds (none is known) would take the pair's
// nearest double. sin, cos and tan reduce exactly for |x| below 2^20 pi/2; beyond, to about
// 2^-100 of x.

#include "base/double_double.h"

namespace glass::exact {

double sin(double x);
double cos(double x);
void sinCos(double x, double &sine, double &cosine);
double tan(double x);
double atan(double x);
double atan2(double y, double x);
double exp(double x);
double log(double x);
double pow(double x, double y); // x > 0

// sin and cos of a pair of doubles, as pairs: about 100 bits, for rounding to other formats.
void sinCos(dd::Pair x, dd::Pair &sine, dd::Pair &cosine);

} // namespace glass::exact
