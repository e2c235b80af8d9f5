#pragma once

#include "base/exact_math.h"
#include "base/plain_math.h"
#include "pattern/drawing/band_sort.h"
#include "pattern/drawing/envelope.h"
#include "pattern/settings/stimulus.h"
#include "picture/grey_field.h"
#include "picture/soft_dot.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

namespace glass {

// Grey levels as luminance, on the same scale: 255 (v / 255)^gamma, and back. A linear display
// keeps the levels as they are.
class Luminance
{
public:
    explicit Luminance(double gamma) : m_gamma(gamma), m_linear(gamma == 1)
    {
        for (int v = 0; v < 256; ++v)
            m_of[std::size_t(v)] = m_linear ? float(v) : float(255 * exact::pow(v / 255.0, gamma));
    }
    // A colour drawing's signs: a dark dot's level 0 is -1, a light dot's 255 is +1, and the
    // background's is 0, kept linear.
    static Luminance signs()
    {
        Luminance signs(1);
        signs.m_of.fill(0);
        signs.m_of[0] = -1;
        signs.m_of[255] = 1;
        return signs;
    }
    bool isLinear() const { return m_linear; }
    float of(int level) const { return m_of[std::size_t(level)]; }
    float grey(float luminance) const
    {
        // Per pixel: the fast functions, whose few units in a double's last place are far
        // below a float's.
        return luminance > 0 ? float(255 * plainExp(plainLog(double(luminance) / 255) / m_gamma))
                             : 0.0F;
    }

private:
    double m_gamma;
    bool m_linear;
    std::array<float, 256> m_of{};
};

// The dots of a band's rows [top, bottom), in luminance. Over: v <- v + a (L - v), paint on
// paint; add: v <- v + a (L - B), so the mean does not depend on where the dots lie.
template <Blend blend>
void blendRow(float *__restrict row, const float *__restrict weights, int columns, float level,
              float background)
{
    for (int i = 0; i < columns; ++i)
        row[i] += weights[i] * (blend == Blend::Add ? level - background : level - row[i]);
}

// A row of a separable dot: its weights as cover gives them, made and blended in one pass, four
// pixels at a time where the row has room for the factors' padding (whose weights are 0, which
// leaves a pixel as it is), one by one at the canvas's right edge.
template <Blend blend>
void blendSeparableRow(float *__restrict row, int room, const SoftDot::Factors &factors, int j,
                       float level, float background)
{
    const float *__restrict across = factors.across.data();
    const std::int32_t *__restrict squares = factors.squares.data();
    const float down = factors.down[std::size_t(j)];
    const std::int32_t reach = factors.reach[std::size_t(j)];
    const int padded = factors.paddedColumns();
    if (padded <= room) {
        using Floats = float __attribute__((vector_size(16)));
        using Ints = std::int32_t __attribute__((vector_size(16)));
        const auto load = [](const auto *from, auto lanes) {
            std::memcpy(&lanes, from, sizeof lanes);
            return lanes;
        };
        const Floats downs = Floats{} + down, levels = Floats{} + level;
        const Ints reaches = Ints{} + reach;
        for (int i = 0; i < padded; i += 4) {
            const Ints keep = load(squares + i, Ints{}) <= reaches; // all bits or none
            const Floats weight = reinterpret_cast<Floats>(
                reinterpret_cast<Ints>(load(across + i, Floats{}) * downs) & keep);
            const Floats old = load(row + i, Floats{});
            const Floats blended =
                old + weight * (blend == Blend::Add ? levels - background : levels - old);
            std::memcpy(row + i, &blended, sizeof blended);
        }
        return;
    }
    for (int i = 0; i < factors.columns; ++i) {
        const std::int32_t keep = -std::int32_t(squares[i] <= reach); // all bits or none
        const float weight = bitCast<float>(bitCast<std::int32_t>(across[i] * down) & keep);
        row[i] += weight * (blend == Blend::Add ? level - background : level - row[i]);
    }
}

template <Blend blend>
void drawDots(std::span<const BandDot> ends, const SoftDot &dot, const Luminance &luminance,
              float background, int top, int bottom, GreyField &field)
{
    if (dot.isSeparable()) {
        SoftDot::Factors factors = dot.factorsFor(field.width(), bottom - top);
        for (const BandDot &end : ends) {
            const float level = luminance.of(end.level);
            dot.separate(end.at.x, end.at.y, {0, top, field.width(), bottom}, factors);
            for (int j = 0; j < factors.rows; ++j)
                blendSeparableRow<blend>(field.row(factors.top + j) + factors.left,
                                         field.width() - factors.left, factors, j, level,
                                         background);
        }
        return;
    }
    SoftDot::Patch patch;
    for (const BandDot &end : ends) {
        const float level = luminance.of(end.level);
        dot.cover(end.at.x, end.at.y, patch);
        const int x0 = std::max(patch.left, 0);
        const int x1 = std::min(patch.left + patch.columns, field.width());
        const int y0 = std::max(patch.top, top);
        const int y1 = std::min(patch.top + patch.rows, bottom);
        for (int y = y0; y < y1; ++y)
            blendRow<blend>(field.row(y) + x0,
                            patch.weights.data() + std::ptrdiff_t(y - patch.top) * patch.columns +
                                (x0 - patch.left),
                            x1 - x0, level, background);
    }
}

// A band made ready to show: added levels clipped to 0..255 (counting the pixels clipped where
// anything shows), then the envelope, so a pixel's contrast is the envelope's share of what it
// shows unfaded, then the luminance written as grey levels. Returns the pixels clipped.
std::int64_t finishBand(GreyField &field, int top, int bottom, const Envelope &envelope, bool clip,
                        const Luminance &luminance, float background, float greyBackground);

} // namespace glass
