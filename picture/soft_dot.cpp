#include "picture/soft_dot.h"

#include <algorithm>
#include <cmath>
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
            return 0.5 * (t * std::sqrt(std::max(0.0, r * r - t * t)) +
                          r * r * std::asin(t / r));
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

SoftDot::SoftDot(DotShape shape, double size, double sigma)
    : m_shape(shape), m_half(size / 2), m_sigma(sigma),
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
    const auto first = [&](double at) { return int(std::ceil(at - extent - shift - (gaussian ? 0 : 1))); };
    const auto last = [&](double at) { return int(std::floor(at + extent - shift)); };
    patch.left = first(x);
    patch.top = first(y);
    patch.columns = std::max(0, last(x) - patch.left + 1);
    patch.rows = std::max(0, last(y) - patch.top + 1);
    patch.weights.assign(std::size_t(patch.columns) * std::size_t(patch.rows), 0.0F);
    float *weight = patch.weights.data();

    if (m_shape == DotShape::Round) {
        const double r = m_half;
        std::vector<double> below(std::size_t(patch.columns + 1));
        std::vector<double> above(std::size_t(patch.columns + 1));
        for (int i = 0; i <= patch.columns; ++i)
            above[std::size_t(i)] = discBelow(r, patch.left + i - x, patch.top - y);
        for (int j = 0; j < patch.rows; ++j) {
            for (int i = 0; i <= patch.columns; ++i)
                below[std::size_t(i)] = discBelow(r, patch.left + i - x, patch.top + j + 1 - y);
            for (int i = 0; i < patch.columns; ++i, ++weight) {
                const auto n = std::size_t(i);
                *weight = float(std::clamp(
                    below[n + 1] - below[n] - above[n + 1] + above[n], 0.0, 1.0));
            }
            std::swap(above, below);
        }
        return;
    }
    // Squares and Gaussians are separable.
    const auto along = [&](double at, int start, int count, std::vector<double> &out) {
        out.resize(std::size_t(count));
        for (int n = 0; n < count; ++n) {
            const double low = start + n, high = low + 1;
            out[std::size_t(n)] =
                gaussian ? std::exp(-(low + 0.5 - at) * (low + 0.5 - at) / (2 * m_sigma * m_sigma))
                         : std::max(0.0, std::min(high, at + m_half) - std::max(low, at - m_half));
        }
    };
    thread_local std::vector<double> across, down;
    along(x, patch.left, patch.columns, across);
    along(y, patch.top, patch.rows, down);
    const double limit = 16 * m_sigma * m_sigma;
    for (int j = 0; j < patch.rows; ++j) {
        const double dy = patch.top + j + 0.5 - y;
        for (int i = 0; i < patch.columns; ++i, ++weight) {
            const double dx = patch.left + i + 0.5 - x;
            if (!gaussian || dx * dx + dy * dy <= limit)
                *weight = float(across[std::size_t(i)] * down[std::size_t(j)]);
        }
    }
}

} // namespace glass
