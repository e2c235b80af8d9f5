#pragma once

#include "base/bit_cast.h"
#include "picture/dot_stamp.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace glass {

// A dot centred on a real point. Squares (axis-aligned, side `size`) and discs (diameter `size`)
// give each pixel the area of the dot inside it; a Gaussian gives each pixel the integral of
// exp(-r^2 / 2 sigma^2) over its area, so its light does not depend on where it falls in a pixel,
// 0 for pixels wholly beyond 4 sigma. Pixel (i, j) covers [i, i + 1) x [j, j + 1).
// How Gaussian dots weigh pixels, as the metadata states it.
inline constexpr const char *GaussianDotRule =
    "each pixel takes sigma sqrt(2 pi) (P(b) - P(a)) along each axis, the integral of "
    "exp(-r^2 / 2 sigma^2) over its area, with a and b its edges less the centre over sigma and P "
    "the normal distribution function; 0 for pixels wholly beyond 4 sigma of the centre. Up to "
    "8 sigma + 2 = 128 pixels across, the weights along an axis come from a table of the pixels "
    "from the first, floor(c - 4 sigma), for u = (c - 4 sigma) - floor(c - 4 sigma) at every "
    "1/1024, read by a straight line in u; wider dots read P itself. P is tabulated every 1/1024 "
    "over [-6, 6] and read by straight lines, 0 and 1 beyond, worked out in plain double "
    "arithmetic: at t = j / 1024, erf(x) for x = |t| / sqrt 2 is 2 / sqrt(pi) e^(-x^2) times the "
    "sum of 2^n x^(2n+1) / (1 3 5 ... (2n+1)), e^(-x^2) = e^(-1)^i e^(-f) for the whole part i "
    "of x^2 and the rest f, e^(-f) from 29 terms of its series; P(t) = (1 + erf) / 2 for t >= 0, "
    "(1 - erf) / 2 below";

// A DoG dot's surround, in centre sigmas.
inline constexpr double DogSurround = 1.6;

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
        std::vector<double> across, down; // scratch: the disc's sums
    };
    void cover(double x, double y, Patch &patch) const;

    // Squares and Gaussians as a factor across times one down: pixel (left + i, top + j) weighs
    // across[i] * down[j], or 0 where squares[i] > reach[j] (a Gaussian's pixels wholly beyond 4
    // sigma, squared distances as float bits). cover's weights, without writing a patch, and only
    // those of the pixels in a box: a drawing's band, so a large dot costs no more than the pixels
    // it sets. Sized once for the box (factorsFor), so a dot allocates nothing.
    struct Box {
        int left, top, right, bottom; // [left, right) x [top, bottom)
    };
    struct Factors {
        int left = 0;
        int top = 0;
        int columns = 0;
        int rows = 0;
        std::vector<float> across, down;
        std::vector<std::int32_t> squares, reach;

        // The columns rounded up to whole fours; the factors beyond the columns weigh 0.
        int paddedColumns() const { return (columns + 3) / 4 * 4; }
        float weight(int i, int j) const
        {
            const auto n = std::size_t(i), m = std::size_t(j);
            const std::int32_t keep = -std::int32_t(squares[n] <= reach[m]); // all bits or none
            return bitCast<float>(bitCast<std::int32_t>(across[n] * down[m]) & keep);
        }
    };
    bool isSeparable() const { return m_shape != DotShape::Round && !isSigned(); }
    // Gabor and DoG dots: contrast of either sign about the background, sampled at pixel centres
    // within their reach (signed_dots.h draws them).
    bool isSigned() const { return m_shape == DotShape::Gabor || m_shape == DotShape::Dog; }
    DotShape shape() const { return m_shape; }
    double sigma() const { return m_sigma; }
    Factors factorsFor(int columns, int rows) const;
    // Only where isSeparable, into factors from factorsFor with the box's size or more.
    void separate(double x, double y, Box box, Factors &factors) const;

    // The standard normal distribution's share below t, as Gaussian dots read it.
    static double normalShareBelow(double t);

    // A tabled Gaussian's weights along an axis for a centre at `at`: pixel first + k, k from 0
    // to last - first, weighs float(low[k] + f (low[k + span] - low[k])), in doubles. The table
    // runs on before its first row and past its last, so lanes may read a few weights either side
    // of a dot's.
    struct TableRead {
        int first, last;
        const double *low;
        double f;
    };
    bool hasTable() const { return m_weights != nullptr; }
    int span() const { return m_span; }
    TableRead readTable(double at) const
    {
        const int first = firstPixel(at);
        const double u = std::clamp((at - 4 * m_sigma) - first, 0.0, 1.0) * WeightRows;
        const int row = std::min(int(u), WeightRows - 1);
        return {first, lastPixel(at),
                m_weights->data() + TableSpare + std::size_t(row) * std::size_t(m_span), u - row};
    }
    // Pixels whose nearest point is further than 4 sigma from a Gaussian's centre weigh 0: its
    // squared reach, as a float.
    float farSquared() const { return float(16 * m_sigma * m_sigma); }
    static constexpr int TableSpare = 32; // doubles before the first row and past the last

private:
    // The pixels [first, last] a dot centred at `at` touches along an axis: those its box
    // overlaps, a Gaussian's box reaching 4 sigma.
    int firstPixel(double at) const
    {
        return m_shape == DotShape::Gaussian ? floorOf(at - 4 * m_sigma) : ceilOf(at - m_half - 1);
    }
    int lastPixel(double at) const
    {
        return m_shape == DotShape::Gaussian ? ceilOf(at + 4 * m_sigma) - 1 : floorOf(at + m_half);
    }
    // floor and ceil for values well inside int's range, without the library calls that
    // baseline x86-64 makes of std::floor and std::ceil.
    static int floorOf(double value)
    {
        const int whole = int(value);
        return whole - (value < whole ? 1 : 0);
    }
    static int ceilOf(double value)
    {
        const int whole = int(value);
        return whole + (value > whole ? 1 : 0);
    }

    // A Gaussian's weights along an axis for the pixels [first + skip, first + skip + count), by
    // where its reach begins in its first pixel: from the table where there is one.
    void gaussianAlong(double at, int first, int skip, int count, float *weights) const;

    DotShape m_shape;
    double m_half;  // half the size
    double m_sigma; // Gaussian dots
    double m_reach;
    // Rows of a Gaussian's table of weights: the first pixel's share of the reach in 1/1024ths.
    static constexpr int WeightRows = 1024;
    // Gaussian dots: the weights of the pixels from the first, for each 1/1024 of a pixel where
    // the reach may begin in it (rows 0 to 1024, m_span weights a row), so a dot's weights are a
    // straight line between two rows; none for dots too wide for a table.
    std::shared_ptr<const std::vector<double>> m_weights;
    int m_span = 0;
};

// The area of the disc of radius r about the origin inside the box [left, right) x [top, bottom).
double discAreaInBox(double r, double left, double top, double right, double bottom);

// Gabor and DoG dots, as the metadata states their rules (pattern/drawing/signed_dots.h draws
// them).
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
