/*
 * Turns a field of signs into three-channel levels, row by row, and counts the pixels that had to
 * be clipped. Rows are shared among cores; each writes its own picture row and its own count, so
 * no locking is needed. When every gamma is 1 a branch-free loop does the work, otherwise each
 * channel goes through its gamma curve, and both loops must keep the same clipping rules.
 */
#include "pattern/drawing/colour_dots.h"

#include "base/plain_math.h"
#include "base/split_among_cores.h"

#include <numeric>
#include <vector>

namespace glass {

namespace {

struct Channel {
    float background, contrast;
    double gamma;

    // The grey level of linear level `linear`, 0..1.
    float level(float linear) const
    {
        if (gamma == 1)
            return 255 * linear;
        // Raises linear to 1/gamma by way of the logarithm: at gamma 2, 0.25 becomes 0.5, so
        // 127.5. Zero is answered apart, as it has no finite logarithm.
        return linear > 0 ? float(255 * plainExp(plainLog(double(linear)) / gamma)) : 0.0F;
    }
};

} // namespace

std::int64_t paintColours(const GreyField &signs, const MonitorColours &monitor,
                          ColourPicture &picture)
{
    const int width = signs.width(), height = signs.height();
    picture.reset(width, height);
    Channel channels[3];
    for (std::size_t c = 0; c < 3; ++c)
        channels[c] = {float(monitor.background[c]), float(monitor.contrast[c]), monitor.gamma[c]};
    const bool allLinear = monitor.gamma[0] == 1 && monitor.gamma[1] == 1 && monitor.gamma[2] == 1;
    // One count per row, added up after the split; a negative height gives no rows instead of a
    // huge size.
    std::vector<std::int64_t> clipped(std::size_t(std::max(height, 0)));
    splitAmongCores(height, std::size_t(width) * std::size_t(height) / 4, [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            const float *sign = signs.row(y);
            float *out = picture.row(y);
            std::int64_t outside = 0;
            if (allLinear) { // the same values as below, without a branch
                for (int x = 0; x < width; ++x, out += 3) {
                    const float s = sign[x];
                    std::int32_t cut = 0;
                    for (std::size_t c = 0; c < 3; ++c) {
                        const float value = channels[c].background + s * channels[c].contrast;
                        cut |= std::int32_t(value < -1e-6F) | std::int32_t(value > 1.000001F);
                        const float level = 255 * (value < 0.0F   ? 0.0F
                                                   : value > 1.0F ? 1.0F
                                                                  : value);
                        // The level is worked out even for a zero sign and then dropped, which
                        // keeps the loop free of branches.
                        out[c] = s == 0 ? monitor.backgroundLevel : level;
                    }
                    // A pixel counts once however many channels were cut, and a background pixel
                    // not at all.
                    outside += cut & std::int32_t(s != 0);
                }
                clipped[std::size_t(y)] = outside;
                continue;
            }
            for (int x = 0; x < width; ++x, out += 3) {
                const float s = sign[x];
                // The background as given, not through the gamma and back.
                if (s == 0) {
                    out[0] = out[1] = out[2] = monitor.backgroundLevel;
                    continue;
                }
                bool cut = false;
                for (std::size_t c = 0; c < 3; ++c) {
                    const float linear = channels[c].background + s * channels[c].contrast;
                    // A float's rounding of a sign is no clipping.
                    cut |= linear < -1e-6F || linear > 1.000001F;
                    // Clamped before the gamma: background 0.5 with contrast 0.6 gives 1.1 at sign
                    // 1, drawn as 255 and counted.
                    out[c] = channels[c].level(linear < 0.0F   ? 0.0F
                                               : linear > 1.0F ? 1.0F
                                                               : linear);
                }
                outside += cut ? 1 : 0;
            }
            clipped[std::size_t(y)] = outside;
        }
    });
    return std::accumulate(clipped.begin(), clipped.end(), std::int64_t{0});
}

} // namespace glass
