#pragma once

#include "pattern/drawing/band_sort.h"
#include "pattern/drawing/dot_blending.h"
#include "pattern/geometry/dipoles.h"
#include "pattern/settings/stimulus.h"
#include "picture/grey_field.h"
#include "picture/soft_dot.h"

#include <cstdint>
#include <span>
#include <vector>

namespace glass {

// A Gabor dot's carrier: its wave numbers along x and y (2 pi / lambda times the unit normal to
// its stripes), their cosines and sines (a pixel's step), and its phase at the dot's centre in
// radians.
struct Carrier {
    double waveX = 0, waveY = 0, phase = 0;
    double cosX = 1, sinX = 0, cosY = 1, sinY = 0;
};

// Each dot's carrier, dot j of dipole n at n * dots + j: its stripes along its dipole's own
// direction (end 2 to end 1) turned by the carrier's angle; its phase the one given, or drawn
// for each dot (see GaborDotRule).
std::vector<Carrier> carriersOf(const DipoleList &dipoles, int dots, const Stimulus &stimulus,
                                double period, std::uint64_t seed);

// A random carrier phase: dot j of dipole n, in the pairs table's order, of a layer laid from
// `seed`, in radians from 0 to 2 pi.
double randomPhase(std::uint64_t seed, std::size_t dipole, int dot);

// The Gabor or DoG dots of a band, added to its rows [top, bottom): each pixel centre within
// the dot's reach of its centre along both axes takes A w, A = the dot's level less the background
// in luminance, w as the rules below say. Whatever the blend, signed contrast adds.
void addSignedDots(std::span<const BandDot> ends, const SoftDot &dot,
                   std::span<const Carrier> carriers, int dots, const Luminance &luminance,
                   float background, int top, int bottom, GreyField &field);

inline constexpr const char *GaborDotRule =
    "each pixel centre p within 4 sigma of a dot's centre c along x and along y takes "
    "background + A exp(-|p - c|^2 "
    "/ 2 sigma^2) cos(2 pi s / lambda + phase), A the dot's level less the background (in "
    "luminance, added whatever the blend), lambda the carrier_period, s = (p - c) . n, n the unit "
    "normal to the stripes: the dipole's direction from end 2 to end 1 turned by carrier_angle + "
    "90 degrees; a random phase is 2 pi f, f the first fraction of SplitMix64 started at "
    "mix(mix(mix(field_seed ^ 0x7068617365) ^ n) ^ j) for dot j of dipole n in the pairs "
    "table's order, so a dipole keeps its phases through its lives";
inline constexpr const char *DogDotRule =
    "each pixel centre p within 9.6 sigma (6 surround sigmas) of a dot's centre c along x and "
    "along y takes background + A (exp(-r^2 / "
    "2 sigma^2) - exp(-r^2 / 2 (1.6 sigma)^2) / 1.6^2) / (1 - 1 / 1.6^2), r = |p - c|, A the "
    "dot's level less the background (in luminance, added whatever the blend): a peak of A and "
    "no net contrast";

} // namespace glass
