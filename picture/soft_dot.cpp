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

// floor and ceil for values well inside int's range, without the library calls that baseline
// x86-64 makes of std::floor and std::ceil.
int floorOf(double value)
{
    const int whole = int(value);
    return whole - (value < whole ? 1 : 0);
}

int ceilOf(double value)
{
    const int whole = int(value);
    return whole + (value > whole ? 1 : 0);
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

void SoftDot::cover(double x, double y, Patch &patch) const
{
    const bool gaussian = m_shape == DotShape::Gaussian;
    // Squares and discs touch the pixels their box overlaps; a Gaussian those whose centres lie
    // within 4 sigma.
    const double extent = gaussian ? 4 * m_sigma : m_half;
    const double shift = gaussian ? 0.5 : 0.0;
    const auto first = [&](double at) { return ceilOf(at - extent - shift - (gaussian ? 0 : 1)); };
    const auto last = [&](double at) { return floorOf(at + extent - shift); };
    patch.left = first(x);
    patch.top = first(y);
    patch.columns = std::max(0, last(x) - patch.left + 1);
    patch.rows = std::max(0, last(y) - patch.top + 1);
    patch.weights.resize(std::size_t(patch.columns) * std::size_t(patch.rows)); // all set below
    float *weight = patch.weights.data();

    std::vector<double> &across = patch.across, &down = patch.down;
    across.resize(std::size_t(patch.columns + 1));
    down.resize(std::size_t(patch.rows + 1));
    if (m_shape == DotShape::Round) {
        // Each pixel's share by inclusion and exclusion of the disc's area below its corners.
        std::vector<double> &above = across, &below = down;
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
        return;
    }
    // Squares and Gaussians are separable.
    if (gaussian) {
        // exp(-(t + k)^2 s) by products: each step multiplies by exp(-(2 (t + k) + 1) s), whose
        // own steps multiply by exp(-2 s); three exponentials an axis instead of one a pixel.
        // Both axes in one loop, so the two chains of products overlap.
        const double scale = 1 / (2 * m_sigma * m_sigma), step = m_gaussianStep;
        const double tx = patch.left + 0.5 - x, ty = patch.top + 0.5 - y;
        double valueX = std::exp(-tx * tx * scale), ratioX = std::exp(-(2 * tx + 1) * scale);
        double valueY = std::exp(-ty * ty * scale), ratioY = std::exp(-(2 * ty + 1) * scale);
        const int steps = std::max(patch.columns, patch.rows);
        across.resize(std::size_t(steps));
        down.resize(std::size_t(steps));
        double *__restrict outX = across.data();
        double *__restrict outY = down.data();
        for (int k = 0; k < steps; ++k) {
            outX[k] = valueX;
            outY[k] = valueY;
            valueX *= ratioX;
            ratioX *= step;
            valueY *= ratioY;
            ratioY *= step;
        }
        // Within 4 sigma of the centre. Non-negative floats order as their bits do, so the test is
        // an integer comparison, which the loop makes four at a time without a branch (a float
        // comparison could trap, so the compiler keeps it a branch).
        const auto limit = float(16 * m_sigma * m_sigma);
        patch.factors.assign(across.begin(), across.begin() + patch.columns);
        patch.squares.resize(std::size_t(patch.columns));
        for (int i = 0; i < patch.columns; ++i) {
            const double dx = patch.left + i + 0.5 - x;
            patch.squares[std::size_t(i)] = bitCast<std::int32_t>(float(dx * dx));
        }
        const float *__restrict a = patch.factors.data();
        const std::int32_t *__restrict dx2 = patch.squares.data();
        float *__restrict out = weight;
        const int columns = patch.columns;
        for (int j = 0; j < patch.rows; ++j, out += columns) {
            const double dy = patch.top + j + 0.5 - y;
            const float room = limit - float(dy * dy), b = float(down[std::size_t(j)]);
            // Below every square when negative; + 0 makes a -0 the +0 it compares as.
            const std::int32_t reach = room < 0 ? -1 : bitCast<std::int32_t>(room + 0.0F);
            for (int i = 0; i < columns; ++i) {
                const std::int32_t keep = -std::int32_t(dx2[i] <= reach); // all bits or none
                out[i] = bitCast<float>(bitCast<std::int32_t>(a[i] * b) & keep);
            }
        }
        return;
    }
    const auto overlap = [this](double low, double at) {
        return std::max(0.0, std::min(low + 1, at + m_half) - std::max(low, at - m_half));
    };
    for (int i = 0; i < patch.columns; ++i)
        across[std::size_t(i)] = overlap(patch.left + i, x);
    for (int j = 0; j < patch.rows; ++j)
        down[std::size_t(j)] = overlap(patch.top + j, y);
    patch.factors.assign(across.begin(), across.begin() + patch.columns);
    const float *a = patch.factors.data();
    for (int j = 0; j < patch.rows; ++j, weight += patch.columns) {
        const auto b = float(down[std::size_t(j)]);
        for (int i = 0; i < patch.columns; ++i)
            weight[i] = a[i] * b;
    }
}

} // namespace glass
