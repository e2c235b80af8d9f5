// Dots that cover pixels in part: their ink, where it lies, and the exact share of a pixel.

#include "picture/soft_dot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace glass;

namespace {

struct Moments {
    double ink = 0;
    double x = 0; // centroid, by pixel centres
    double y = 0;
    double farthest = 0; // of a pixel centre with ink, from the dot's centre
};

Moments momentsOf(const SoftDot &dot, double x, double y)
{
    SoftDot::Patch patch;
    dot.cover(x, y, patch);
    Moments m;
    for (int j = 0; j < patch.rows; ++j)
        for (int i = 0; i < patch.columns; ++i) {
            const double w = patch.weights[std::size_t(j * patch.columns + i)];
            EXPECT_GE(w, 0);
            EXPECT_LE(w, 1);
            const double cx = patch.left + i + 0.5, cy = patch.top + j + 0.5;
            m.ink += w;
            m.x += w * cx;
            m.y += w * cy;
            if (w > 0)
                m.farthest = std::max(m.farthest, std::hypot(cx - x, cy - y));
        }
    m.x /= m.ink;
    m.y /= m.ink;
    return m;
}

TEST(SoftDot, InkIsTheDotsAreaAndItsCentroidIsItsCentre)
{
    struct Case {
        DotShape shape;
        double size, sigma, area, tolerance;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        // Weights are floats: exact areas within their rounding.
        {DotShape::Square, 2, 0, 4, 1e-6},
        {DotShape::Square, 3.3, 0, 3.3 * 3.3, 1e-5},
        {DotShape::Round, 2, 0, pi, 1e-6},
        {DotShape::Round, 5.5, 0, pi * 5.5 * 5.5 / 4, 1e-5},
        {DotShape::Gaussian, 2, 1, 2 * pi, 0.01 * 2 * pi},
        {DotShape::Gaussian, 0, 1.7, 2 * pi * 1.7 * 1.7, 0.01 * 2 * pi * 1.7 * 1.7},
    };
    const double offsets[][2] = {{100, 100}, {100.5, 100.5}, {100.25, 99.9}, {57.123, 31.77}};
    for (const Case &c : cases) {
        const SoftDot dot(c.shape, c.size, c.sigma);
        for (const auto &at : offsets) {
            const Moments m = momentsOf(dot, at[0], at[1]);
            EXPECT_NEAR(m.ink, c.area, c.tolerance) << int(c.shape) << " " << c.size;
            EXPECT_NEAR(m.x, at[0], 0.05);
            EXPECT_NEAR(m.y, at[1], 0.05);
            // No ink beyond the reach, by more than a pixel's half diagonal.
            EXPECT_LE(m.farthest, dot.reach() + std::numbers::sqrt2 / 2);
        }
    }
}

// Sampled at pixel centres, a dot of sigma 0.5 gave 2.9 % more or less light by where it fell in
// a pixel; integrated over each pixel's area, its light is the Gaussian's whole integral.
TEST(SoftDot, AGaussiansLightDoesNotDependOnWhereItFallsInAPixel)
{
    const double pi = std::numbers::pi;
    for (const double sigma : {0.3, 0.5, 0.8, 1.3, 20.0}) { // the last without a table
        const SoftDot dot(DotShape::Gaussian, 0, sigma);
        double least = 1e9, most = 0;
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b) {
                const double ink = momentsOf(dot, 40 + a / 20.0, 70 + b / 20.0).ink;
                least = std::min(least, ink);
                most = std::max(most, ink);
            }
        EXPECT_LT(most / least - 1, 0.005) << sigma;
        EXPECT_NEAR(most, 2 * pi * sigma * sigma, 0.005 * 2 * pi * sigma * sigma) << sigma;
    }
}

// Each pixel of a Gaussian dot weighs the integral of exp(-r^2 / 2 sigma^2) over its area, as
// the error function gives it independently; pixels wholly beyond 4 sigma weigh nothing.
TEST(SoftDot, AGaussianPixelWeighsItsIntegral)
{
    const auto share = [](double t) { return 0.5 * std::erfc(-t / std::numbers::sqrt2); };
    for (const double sigma : {0.5, 1.3, 20.0})
        for (const auto &at : {std::pair{40.0, 70.0}, std::pair{40.37, 70.91}, {12.999, 5.5}}) {
            const SoftDot dot(DotShape::Gaussian, 0, sigma);
            SoftDot::Patch patch;
            dot.cover(at.first, at.second, patch);
            double worst = 0, dropped = 0;
            for (int j = 0; j < patch.rows; ++j)
                for (int i = 0; i < patch.columns; ++i) {
                    const double x = patch.left + i - at.first, y = patch.top + j - at.second;
                    const double integral = 2 * std::numbers::pi * sigma * sigma *
                                            (share((x + 1) / sigma) - share(x / sigma)) *
                                            (share((y + 1) / sigma) - share(y / sigma));
                    const double w = patch.weights[std::size_t(j * patch.columns + i)];
                    if (w > 0)
                        worst = std::max(worst, std::abs(w - integral));
                    else
                        dropped = std::max(dropped, integral);
                }
            EXPECT_LT(worst, 2e-6) << sigma;     // weights are at most 1
            EXPECT_LT(dropped, 3.5e-4) << sigma; // e^-8 of the peak, the tail beyond 4 sigma
        }
}

// Worked out without the C library, the normal distribution Gaussian dots read agrees with it.
TEST(SoftDot, TheNormalDistributionIsTheLibrarys)
{
    double worst = 0;
    for (int k = -700000; k <= 700000; ++k) {
        const double t = k * 1e-5 + 0.3e-5;
        worst = std::max(worst, std::abs(SoftDot::normalShareBelow(t) -
                                         0.5 * std::erfc(-t / std::numbers::sqrt2)));
    }
    EXPECT_LT(worst, 3.1e-8);
    // At the table's own points, to the last few bits.
    double atPoints = 0;
    for (int j = -6 * 1024 + 1; j < 6 * 1024; ++j) {
        const double t = j / 1024.0;
        atPoints = std::max(atPoints, std::abs(SoftDot::normalShareBelow(t) -
                                               0.5 * std::erfc(-t / std::numbers::sqrt2)));
    }
    EXPECT_LT(atPoints, 1e-14);
    EXPECT_EQ(SoftDot::normalShareBelow(-6.5), 0);
    EXPECT_EQ(SoftDot::normalShareBelow(6.5), 1);
    EXPECT_EQ(SoftDot::normalShareBelow(0), 0.5);
}

TEST(SoftDot, APixelTakesTheShareOfTheDiscInsideIt)
{
    SoftDot::Patch patch;
    auto weightAt = [&](int x, int y) {
        const int i = x - patch.left, j = y - patch.top;
        if (i < 0 || j < 0 || i >= patch.columns || j >= patch.rows)
            return 0.0;
        return double(patch.weights[std::size_t(j * patch.columns + i)]);
    };
    const double quarter = std::numbers::pi / 4;
    // A disc of diameter 1 in the middle of a pixel lies wholly in it.
    SoftDot(DotShape::Round, 1, 0).cover(10.5, 20.5, patch);
    EXPECT_NEAR(weightAt(10, 20), quarter, 1e-6);
    EXPECT_EQ(weightAt(9, 20) + weightAt(11, 20) + weightAt(10, 19) + weightAt(10, 21), 0);
    // A disc of diameter 2 on a pixel corner gives each of the four a quarter of itself.
    SoftDot(DotShape::Round, 2, 0).cover(10, 20, patch);
    for (const auto &[x, y] : {std::pair{9, 19}, {10, 19}, {9, 20}, {10, 20}})
        EXPECT_NEAR(weightAt(x, y), quarter, 1e-6);
    // A large disc fills the pixels well inside it and leaves those outside.
    SoftDot(DotShape::Round, 20, 0).cover(50, 50, patch);
    EXPECT_NEAR(weightAt(50, 50), 1, 1e-6);
    EXPECT_NEAR(weightAt(56, 56), 1, 1e-6);
    EXPECT_EQ(weightAt(58, 58), 0);
    // A square's share is the overlap of the intervals.
    SoftDot(DotShape::Square, 2, 0).cover(10.25, 20.5, patch);
    EXPECT_NEAR(weightAt(9, 19), 0.75 * 0.5, 1e-7);
    EXPECT_NEAR(weightAt(10, 20), 1, 1e-7);
    EXPECT_NEAR(weightAt(11, 21), 0.25 * 0.5, 1e-7);
}

// Drawing a dot band by band takes only the weights of the pixels in the band; a band that cuts
// the dot (and steps to its first row past the ones above) must give the whole dot's weights.
TEST(SoftDot, ABoxKeepsTheWeightsOfThePixelsInsideIt)
{
    const SoftDot dots[] = {SoftDot(DotShape::Square, 2.7, 0), SoftDot(DotShape::Gaussian, 0, 1),
                            SoftDot(DotShape::Gaussian, 0, 2.3)};
    const double centres[][2] = {{40, 30}, {40.37, 29.81}, {39.5, 30.5}};
    const SoftDot::Box boxes[] = {
        {0, 0, 100, 100}, {41, 0, 100, 100}, {0, 31, 100, 100}, {38, 27, 42, 33},
        {40, 30, 41, 31}, {0, 0, 39, 29},    {60, 0, 100, 100},
    };
    for (const SoftDot &dot : dots)
        for (const auto &at : centres) {
            SoftDot::Patch patch;
            dot.cover(at[0], at[1], patch);
            for (const SoftDot::Box &box : boxes) {
                SoftDot::Factors factors = dot.factorsFor(100, 100);
                dot.separate(at[0], at[1], box, factors);
                int kept = 0;
                for (int y = patch.top; y < patch.top + patch.rows; ++y)
                    for (int x = patch.left; x < patch.left + patch.columns; ++x) {
                        if (x < box.left || x >= box.right || y < box.top || y >= box.bottom)
                            continue;
                        ++kept;
                        const float whole = patch.weights[std::size_t(
                            (y - patch.top) * patch.columns + (x - patch.left))];
                        EXPECT_EQ(factors.weight(x - factors.left, y - factors.top), whole)
                            << at[0] << "," << at[1] << " pixel " << x << "," << y;
                    }
                EXPECT_EQ(factors.columns * factors.rows, kept) << box.left << "," << box.top;
            }
        }
}

} // namespace
