#pragma once

namespace glass {

// The widest lanes of doubles this processor runs, for working out many dots at once: 8 in
// AVX-512, 4 in AVX2, or 0 for none.
int laneWidth();

} // namespace glass
