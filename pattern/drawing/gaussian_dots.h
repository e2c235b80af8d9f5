#pragma once

#include "pattern/drawing/band_sort.h"
#include "pattern/drawing/dot_blending.h"
#include "pattern/settings/stimulus.h"
#include "picture/grey_field.h"
#include "picture/soft_dot.h"

#include <span>

namespace glass {

// The widest lanes of floats the Gaussian dots are blended in here: 8 with AVX2, else 4.
int gaussianLaneWidth();

// A band's tabled Gaussian dots blended into its rows [top, bottom), in lanes of `width` floats
// (4, or 8 up to gaussianLaneWidth()): the weights and levels of drawDots, bit for bit, on any
// width, made for each dot straight from the table rather than through its factors.
void drawGaussianDots(int width, Blend blend, std::span<const BandDot> ends, const SoftDot &dot,
                      const Luminance &luminance, float background, int top, int bottom,
                      GreyField &field);

} // namespace glass
