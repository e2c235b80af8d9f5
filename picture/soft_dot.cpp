#include "picture/soft_dot.h"

#include "base/bit_cast.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace glass {

namespace {

// The area of the disc of radius r about the origin where X <= x and Y <= y: the integral over
// X of the chord's part below y, in closed form.
double discBelow(double r, double x, double y)
{
    const double xc = std::min(x, r);
    if (xc <= -r || y <= -r)
        return 0;
    // Integral of sqrt(r^2 - X^2) from a to b.
    const auto chord = [r](double a, double b) {
        const auto antiderivative = [r](double t) {
            t = std::clamp(t, -r, r);
            return 0.5 * (t * std::sqrt(std::max(0.0, r * r - t * t)) + r * r * std::asin(t / r));
        };
        return b > a ? antiderivative(b) - antiderivative(a) : 0.0;
    };
    if (y >= r)
        return 2 * chord(-r, xc);
    const double xs = std::sqrt(r * r - y * y); // where the chord's top meets y
    // |X| <= xs: from the bottom of the chord up to y.
    double area = std::max(0.0, std::min(xs, xc) + xs) * y + chord(-xs, std::min(xs, xc));
    if (y > 0) // beyond xs the whole chord lies below y
        area += 2 * (chord(-r, std::min(-xs, xc)) + chord(xs, xc));
    return area;
}

} // namespace

double discAreaInBox(double r, double left, double top, double right, double bottom)
{
    if (right <= left || bottom <= top || r <= 0)
        return 0;
    return discBelow(r, right, bottom) - discBelow(r, left, bottom) - discBelow(r, right, top) +
           discBelow(r, left, top);
}

SoftDot::SoftDot(DotShape shape, double size, double sigma)
    : m_shape(shape), m_half(size / 2), m_sigma(sigma),
      m_gaussianStep(std::exp(-1 / (sigma * sigma))),
      m_reach(shape == DotShape::Gaussian ? 4 * sigma
              : shape == DotShape::Round  ? size / 2
                                          : size / 2 * std::numbers::sqrt2)
{}

SoftDot::Factors SoftDot::factorsFor(int columns, int rows) const
{
    // The widest span of pixels first..last wherever the centre lies, and a spare.
    const double extent = m_shape == DotShape::Gaussian ? 4 * m_sigma : m_half;
    const double side = std::ceil(2 * extent) + 3;
    const auto most = [side](int count) {
        return std::size_t(std::clamp(side, 0.0, double(count)));
    };
    Factors factors;
    // Across, room for the padding to whole fours.
    factors.across.resize(most(columns) + 3);
    factors.squares.resize(most(columns) + 3);
    factors.down.resize(most(rows));
    factors.reach.resize(most(rows));
    return factors;
}

void SoftDot::separate(double x, double y, Box box, Factors &factors) const
{
    const int firstX = firstPixel(x), firstY = firstPixel(y);
    factors.left = std::max(firstX, box.left);
    factors.top = std::max(firstY, box.top);
    // In 64 bits: a dot far off the box would overflow the difference.
    const auto count = [](int first, std::int64_t last) {
        return int(std::max<std::int64_t>(0, last - first + 1));
    };
    const int columns = count(factors.left, std::min<std::int64_t>(lastPixel(x), box.right - 1));
    const int rows = count(factors.top, std::min<std::int64_t>(lastPixel(y), box.bottom - 1));
    factors.columns = columns;
    factors.rows = rows;
    float *__restrict across = factors.across.data();
    float *__restrict down = factors.down.data();
    std::int32_t *__restrict squares = factors.squares.data();
    std::int32_t *__restrict reach = factors.reach.data();
    for (int i = columns; i < factors.paddedColumns(); ++i) {
        across[i] = 0;
        squares[i] = 0;
    }
    if (m_shape == DotShape::Square) {
        const auto overlap = [this](double low, double at) {
            return std::max(0.0, std::min(low + 1, at + m_half) - std::max(low, at - m_half));
        };
        for (int i = 0; i < columns; ++i) {
            across[i] = float(overlap(factors.left + i, x));
            squares[i] = 0;
        }
        for (int j = 0; j < rows; ++j) {
            down[j] = float(overlap(factors.top + j, y));
            reach[j] = 0;
        }
        return;
    }
    if (columns == 0 || rows == 0)
        return;
    // exp(-(t + k)^2 s) for the pixels k = 0, 1, ... from the dot's first, by products: each
    // step multiplies by exp(-(2 (t + k) + 1) s), whose own steps multiply by exp(-2 s); three
    // exponentials an axis instead of one a pixel. Pixels before the box are stepped over. Both
    // axes in one loop where they can, so the two chains of products overlap.
    const double scale = 1 / (2 * m_sigma * m_sigma), step = m_gaussianStep;
    const double tx = firstX + 0.5 - x, ty = firstY + 0.5 - y;
    double valueX = std::exp(-tx * tx * scale), ratioX = std::exp(-(2 * tx + 1) * scale);
    double valueY = std::exp(-ty * ty * scale), ratioY = std::exp(-(2 * ty + 1) * scale);
    for (int k = firstX; k < factors.left; ++k) {
        valueX *= ratioX;
        ratioX *= step;
    }
    for (int k = firstY; k < factors.top; ++k) {
        valueY *= ratioY;
        ratioY *= step;
    }
    int k = 0;
    for (; k < std::min(columns, rows); ++k) {
        across[k] = float(valueX);
        down[k] = float(valueY);
        valueX *= ratioX;
        ratioX *= step;
        valueY *= ratioY;
        ratioY *= step;
    }
    for (int i = k; i < columns; ++i) {
        across[i] = float(valueX);
        valueX *= ratioX;
        ratioX *= step;
    }
    for (int j = k; j < rows; ++j) {
        down[j] = float(valueY);
        valueY *= ratioY;
        ratioY *= step;
    }
    // Within 4 sigma of the centre. Non-negative floats order as their bits do, so the test is
    // an integer comparison, which vectorises without a branch (a float comparison could trap,
    // so the compiler keeps it a branch).
    const auto limit = float(16 * m_sigma * m_sigma);
    for (int i = 0; i < columns; ++i) {
        const double dx = factors.left + i + 0.5 - x;
        squares[i] = bitCast<std::int32_t>(float(dx * dx));
    }
    for (int j = 0; j < rows; ++j) {
        const double dy = factors.top + j + 0.5 - y;
        // Negative room has the sign bit, below every square as an integer; + 0 makes a -0 the
        // +0 it compares as.
        reach[j] = bitCast<std::int32_t>(limit - float(dy * dy) + 0.0F);
    }
}

void SoftDot::cover(double x, double y, Patch &patch) const
{
    if (isSeparable()) {
        const int columns = std::max(0, lastPixel(x) - firstPixel(x) + 1);
        const int rows = std::max(0, lastPixel(y) - firstPixel(y) + 1);
        Factors factors = factorsFor(columns, rows);
        const Box whole{firstPixel(x), firstPixel(y), firstPixel(x) + columns,
                        firstPixel(y) + rows};
        separate(x, y, whole, factors);
        patch.left = factors.left;
        patch.top = factors.top;
        patch.columns = factors.columns;
        patch.rows = factors.rows;
        patch.weights.resize(std::size_t(patch.columns) * std::size_t(patch.rows));
        float *weight = patch.weights.data();
        for (int j = 0; j < patch.rows; ++j)
            for (int i = 0; i < patch.columns; ++i)
                *weight++ = factors.weight(i, j);
        return;
    }
    // Each pixel's share by inclusion and exclusion of the disc's area below its corners.
    patch.left = firstPixel(x);
    patch.top = firstPixel(y);
    patch.columns = std::max(0, lastPixel(x) - patch.left + 1);
    patch.rows = std::max(0, lastPixel(y) - patch.top + 1);
    patch.weights.resize(std::size_t(patch.columns) * std::size_t(patch.rows)); // all set below
    float *weight = patch.weights.data();
    std::vector<double> &above = patch.across, &below = patch.down;
    above.resize(std::size_t(patch.columns + 1));
    below.resize(above.size());
    const double r = m_half;
    for (int i = 0; i <= patch.columns; ++i)
        above[std::size_t(i)] = discBelow(r, patch.left + i - x, patch.top - y);
    for (int j = 0; j < patch.rows; ++j) {
        for (int i = 0; i <= patch.columns; ++i)
            below[std::size_t(i)] = discBelow(r, patch.left + i - x, patch.top + j + 1 - y);
        for (int i = 0; i < patch.columns; ++i, ++weight) {
            const auto n = std::size_t(i);
            *weight =
                float(std::clamp(below[n + 1] - below[n] - above[n + 1] + above[n], 0.0, 1.0));
        }
        std::swap(above, below);
    }
}

} // namespace glass
