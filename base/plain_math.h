#pragma once

namespace glass {

// The natural logarithm, sine and cosine from plain arithmetic (additions, multiplications,
// divisions), which rounds alike on every machine, where libm's builds for different processors
// may differ in the last bit. Good to a few units in the last place.
double plainLog(double x); // x > 0 and normal
void plainSinCos(double radians, double &sine, double &cosine);

} // namespace glass
