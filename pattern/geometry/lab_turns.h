#pragma once

#include "base/soft_extended.h"

#include <cstdint>

namespace glass {

// Pixel geometry turns its pairs by the cosine and sine of phi worked out as the lab's build
// does (angle = phi * pi / 180 in the x87's extended precision, then glibc's cosl and sinl).
// Elsewhere they come from here, for |phi| up to MostLabPhi: the angle in software extended
// precision, its cosine and sine worked out to about 100 bits and rounded to 64, and where
// glibc's differ from that (a unit in the last place now and then) its own bits from a table.
inline constexpr std::int32_t MostLabPhi = 3600;

struct LabTurn {
    SoftExtended cosine, sine;
};

LabTurn labTurn(std::int32_t phiDegrees); // |phiDegrees| <= MostLabPhi

// The same without glibc's own bits: the nearest extended numbers.
LabTurn nearestTurn(std::int32_t phiDegrees);

} // namespace glass
