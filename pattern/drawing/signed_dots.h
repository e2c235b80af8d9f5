#pragma once

#include "pattern/drawing/band_sort.h"
#include "pattern/drawing/dot_blending.h"
#include "pattern/geometry/dipoles.h"
#include "pattern/random/carrier_phase.h"
#include "pattern/settings/stimulus.h"
#include "picture/grey_field.h"
#include "picture/soft_dot.h"

#include <cstdint>
#include <span>
#include <vector>

namespace glass {

// A Gabor dot's carrier: its wave numbers along x and y (2 pi / lambda times the unit normal to
// its stripes), their cosines and sines (a pixel's step), and its phase at the dot's centre in
// radians. One cache line each, which a band's dots fetch ahead of them.
struct alignas(64) Carrier {
    double waveX = 0, waveY = 0, phase = 0;
    double cosX = 1, sinX = 0, cosY = 1, sinY = 0;
};

// Each dot's carrier, dot j of dipole n at n * dots + j: its stripes along its dipole's own
// direction (end 2 to end 1) turned by the carrier's angle; its phase the one given, or drawn
// for each dot (see GaborDotRule in picture/soft_dot.h).
std::vector<Carrier> carriersOf(const DipoleList &dipoles, int dots, const Stimulus &stimulus,
                                double period, std::uint64_t seed);

// The Gabor or DoG dots of a band, added to its rows [top, bottom): each pixel centre within
// the dot's reach of its centre along both axes takes A w, A = the dot's level less the background
// in luminance, w as the rules below say. Whatever the blend, signed contrast adds.
void addSignedDots(std::span<const BandDot> ends, const SoftDot &dot,
                   std::span<const Carrier> carriers, int dots, const Luminance &luminance,
                   float background, int top, int bottom, GreyField &field);

} // namespace glass
