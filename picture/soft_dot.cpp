#include "picture/soft_dot.h"

#include "base/bit_cast.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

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

// The standard normal distribution's share below t, by straight lines between its values every
// 1/1024 over [-6, 6] (within 3e-8 of it), 0 and 1 beyond: a Gaussian's pixels take a difference
// of two, an error function's cost without calling one for each pixel edge.
constexpr int NormalSteps = 1024, NormalFar = 6;

// The table, in plain double arithmetic that rounds alike on every machine, without the C
// library: at t = j / 1024, erf(x) for x = |t| / sqrt 2 is 2 / sqrt(pi) e^(-x^2) times the sum of
// 2^n x^(2n+1) / (1 3 5 ... (2n+1)), whose terms are all positive; x^2 = j^2 / 2^21 exactly, and
// e^(-x^2) = e^(-1)^i e^(-f) for its whole part i and the rest f, e^(-f) from its series.
std::vector<double> normalTable()
{
    constexpr double TwoOverRootPi = 1.1283791670955126, OverE = 0.36787944117144233;
    const auto exponentialOfMinus = [](double y) {
        const double whole = std::floor(y), rest = y - whole;
        double result = 0, term = 1;
        for (int n = 1; n < 30; ++n) {
            result += term;
            term *= -rest / n;
        }
        for (int i = 0; i < int(whole); ++i)
            result *= OverE;
        return result;
    };
    std::vector<double> table(std::size_t(2 * NormalFar * NormalSteps) + 2);
    for (std::size_t k = 0; k < table.size(); ++k) {
        const auto j = std::int64_t(k) - NormalFar * NormalSteps;
        const double x2 = std::ldexp(double(j * j), -21), x = std::sqrt(x2);
        double sum = 0;
        double part = x;
        for (int n = 0; part > sum * 1e-18 || n == 0; ++n) {
            sum += part;
            part *= 2 * x2 / (2 * n + 3);
        }
        const double erf = std::min(1.0, TwoOverRootPi * exponentialOfMinus(x2) * sum);
        table[k] = j >= 0 ? 0.5 + 0.5 * erf : 0.5 - 0.5 * erf;
    }
    return table;
}

double normalBelow(double t)
{
    static const std::vector<double> table = normalTable();
    const double at = (t + NormalFar) * NormalSteps;
    if (!(at > 0))
        return 0;
    if (at >= 2 * NormalFar * NormalSteps)
        return 1;
    const auto k = std::size_t(at);
    const double f = at - double(k);
    return table[k] + f * (table[k + 1] - table[k]);
}

} // namespace

double SoftDot::normalShareBelow(double t)
{
    return normalBelow(t);
}

double discAreaInBox(double r, double left, double top, double right, double bottom)
{
    if (right <= left || bottom <= top || r <= 0)
        return 0;
    return discBelow(r, right, bottom) - discBelow(r, left, bottom) - discBelow(r, right, top) +
           discBelow(r, left, top);
}

// Tables for dots up to this many pixels across; wider dots take each weight from the
// distribution itself (they are few on any canvas).
constexpr int MostTabledSpan = 128;

SoftDot::SoftDot(DotShape shape, double size, double sigma)
    : m_shape(shape), m_half(size / 2), m_sigma(sigma),
      m_reach(shape == DotShape::Gaussian || shape == DotShape::Gabor ? 4 * sigma
              : shape == DotShape::Dog                                ? 6 * DogSurround * sigma
              : shape == DotShape::Round                              ? size / 2
                                         : size / 2 * std::numbers::sqrt2)
{
    if (shape != DotShape::Gaussian || !(sigma > 0) || 8 * sigma + 2 > MostTabledSpan)
        return;
    m_span = int(std::ceil(8 * sigma)) + 2;
    auto weights = std::make_shared<std::vector<double>>(
        std::size_t(WeightRows + 1) * std::size_t(m_span) + 2 * TableSpare);
    const double scale = sigma * std::sqrt(2 * std::numbers::pi), inverse = 1 / sigma;
    for (int row = 0; row <= WeightRows; ++row) {
        // Pixel k of the dot spans [k - 4 sigma - u, k + 1 - 4 sigma - u) about its centre.
        const double u = double(row) / WeightRows;
        double below = normalBelow((-4 * sigma - u) * inverse);
        for (int k = 0; k < m_span; ++k) {
            const double above = normalBelow((k + 1 - 4 * sigma - u) * inverse);
            (*weights)[TableSpare + std::size_t(row) * std::size_t(m_span) + std::size_t(k)] =
                scale * (above - below);
            below = above;
        }
    }
    m_weights = std::move(weights);
}

void SoftDot::gaussianAlong(double at, int first, int skip, int count, float *out) const
{
    if (m_weights) {
        const TableRead table = readTable(at);
        const double *low = table.low + skip;
        const double *high = low + m_span;
        for (int i = 0; i < count; ++i)
            out[i] = float(low[i] + table.f * (high[i] - low[i]));
        return;
    }
    // Each pixel's integral along the axis: sigma sqrt(2 pi) times the normal distribution's
    // share between its edges, so the weights sum to the Gaussian's whole integral.
    const double scale = m_sigma * std::sqrt(2 * std::numbers::pi), inverse = 1 / m_sigma;
    double below = normalBelow((first + skip - at) * inverse);
    for (int i = 0; i < count; ++i) {
        const double above = normalBelow((first + skip + i + 1 - at) * inverse);
        out[i] = float(scale * (above - below));
        below = above;
    }
}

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
    gaussianAlong(x, firstX, factors.left - firstX, columns, across);
    gaussianAlong(y, firstY, factors.top - firstY, rows, down);
    // Within 4 sigma of the centre, by each pixel's nearest point. Non-negative floats order as
    // their bits do, so the test is an integer comparison, which vectorises without a branch (a
    // float comparison could trap, so the compiler keeps it a branch).
    const float limit = farSquared();
    const auto gap = [](double from, int pixel) { // to the pixel's nearest point along an axis
        return std::max({0.0, pixel - from, from - (pixel + 1)});
    };
    for (int i = 0; i < columns; ++i) {
        const double dx = gap(x, factors.left + i);
        squares[i] = bitCast<std::int32_t>(float(dx * dx));
    }
    for (int j = 0; j < rows; ++j) {
        const double dy = gap(y, factors.top + j);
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
