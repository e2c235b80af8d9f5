#pragma once

#include "picture/dot_stamp.h"

#include <cstdint>
#include <vector>

namespace glass {

// A dot centred on a real point. Squares (axis-aligned, side `size`) and discs (diameter `size`)
// give each pixel the area of the dot inside it; a Gaussian gives exp(-r^2 / 2 sigma^2) at the
// pixel's centre, 0 beyond 4 sigma. Pixel (i, j) covers [i, i + 1) x [j, j + 1).
class SoftDot
{
public:
    SoftDot(DotShape shape, double size, double sigma);

    // The distance from the centre beyond which the dot sets no pixel.
    double reach() const { return m_reach; }

    // The weights of the pixels [left, left + columns) x [top, top + rows) around (x, y), row by
    // row, each from 0 to 1.
    struct Patch {
        int left = 0;
        int top = 0;
        int columns = 0;
        int rows = 0;
        std::vector<float> weights;
        std::vector<double> across, down; // scratch: separable factors, or the disc's sums
        std::vector<float> factors;       // scratch: the factors across, as floats
        std::vector<std::int32_t> squares; // scratch: squared distances across, as float bits
    };
    void cover(double x, double y, Patch &patch) const;

private:
    DotShape m_shape;
    double m_half;  // half the size
    double m_sigma;        // Gaussian dots
    double m_gaussianStep; // exp(-2 / (2 sigma^2)), the ratio of the ratios of neighbours
    double m_reach;
};

// The area of the disc of radius r about the origin inside the box [left, right) x [top, bottom).
double discAreaInBox(double r, double left, double top, double right, double bottom);

} // namespace glass
