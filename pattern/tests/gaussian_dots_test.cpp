// Gaussian dots blended straight from their table, in lanes of each width this processor has,
// against the dots' factors blended pixel by pixel: the same bits for every dot, wherever it
// falls on the band and however the canvas's edges cut it.

#include "pattern/drawing/dot_blending.h"
#include "pattern/drawing/gaussian_dots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace glass;

namespace {

// A field of uneven levels, so blending over it depends on each pixel's own level.
GreyField unevenField(int width, int height)
{
    GreyField field(width, height, 0);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            field.row(y)[x] = float(std::uniform_real_distribution<double>(0, 255)(random));
    return field;
}

// Dots anywhere on the band and beyond its edges by up to their reach, at any level; many fall
// on each other, in the order they come.
std::vector<BandDot> dotsAround(int width, int top, int bottom, double reach, int count)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(-reach, width + reach), y(top - reach, bottom + reach);
    std::vector<BandDot> dots(static_cast<std::size_t>(count));
    for (BandDot &dot : dots) {
        dot.at = {x(random), y(random)};
        dot.level = std::uint8_t(random() % 256);
    }
    // Centres on whole pixels and halves, where a dot's first pixel is decided by a rounding.
    dots[0].at = {3, double(top)};
    dots[1].at = {width - 0.5, bottom - 0.5};
    dots[2].at = {0, top + 4.5};
    return dots;
}

TEST(GaussianDots, EveryWidthBlendsAsTheFactorsDo)
{
    const int top = 16, bottom = 61;
    for (const double sigma : {0.3, 0.7, 1.0, 1.2, 1.9, 2.3, 5.0, 15.5}) {
        const SoftDot dot(DotShape::Gaussian, 2 * sigma, sigma);
        ASSERT_TRUE(dot.hasTable()) << sigma;
        for (const int width : {203, 64, 7}) { // rows unaligned, aligned, and narrower than a dot
            const std::vector<BandDot> dots = dotsAround(width, top, bottom, dot.reach(), 600);
            for (const Blend blend : {Blend::Over, Blend::Add}) {
                for (const double gamma : {1.0, 2.2}) {
                    const Luminance luminance(gamma);
                    const float background = luminance.of(128);
                    GreyField expected = unevenField(width, 80);
                    if (blend == Blend::Add)
                        drawDots<Blend::Add>(dots, dot, luminance, background, top, bottom,
                                             expected);
                    else
                        drawDots<Blend::Over>(dots, dot, luminance, background, top, bottom,
                                              expected);
                    for (int lanes = 4; lanes <= gaussianLaneWidth(); lanes *= 2) {
                        GreyField field = unevenField(width, 80);
                        drawGaussianDots(lanes, blend, dots, dot, luminance, background, top,
                                         bottom, field);
                        const std::string where = "sigma " + std::to_string(sigma) + ", width " +
                                                  std::to_string(width) + ", " +
                                                  std::to_string(lanes) + " lanes, blend " +
                                                  BlendNames[int(blend)];
                        bool changed = false;
                        for (int y = 0; y < 80; ++y) {
                            ASSERT_EQ(std::memcmp(field.row(y), expected.row(y),
                                                  sizeof(float) * std::size_t(width)),
                                      0)
                                << where << ", row " << y;
                            changed |= std::memcmp(field.row(y), unevenField(width, 80).row(y),
                                                   sizeof(float) * std::size_t(width)) != 0;
                        }
                        EXPECT_TRUE(changed) << where; // the dots were drawn at all
                    }
                }
            }
        }
    }
}

} // namespace
