#pragma once

namespace glass {

// Marks the upper halves of the vector registers unused (vzeroupper) where the processor has AVX.
// On processors with AVX-512, glibc's string functions leave them in use; from then on every call
// from this baseline-compiled code into libm's AVX-coded exp or cos stalls (measured 30x slower
// per call). Loops that call libm for each dot or pixel clear them first.
void clearUpperVectorHalves();

} // namespace glass
