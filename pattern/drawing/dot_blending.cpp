/*
 * Turns a band's blended luminances into the values shown, in place and row by row, writing only
 * rows [top, bottom) of the field.
 */
#include "pattern/drawing/dot_blending.h"

#include <algorithm>

namespace glass {

std::int64_t finishBand(GreyField &field, int top, int bottom, const Envelope &envelope, bool clip,
                        const Luminance &luminance, float background, float greyBackground)
{
    std::int64_t clipped = 0;
    for (int y = top; y < bottom; ++y) {
        float *row = field.row(y);
        if (envelope.isFlat()) {
            if (clip) {
                // Without a branch, so the compiler takes the row a vector at a time.
                std::int32_t out = 0;
                for (int x = 0; x < field.width(); ++x) {
                    const float v = row[x];
                    // Each comparison gives 0 or 1 and both cannot hold, so a pixel adds at most
                    // 1.
                    out += std::int32_t(v < 0.0F) | std::int32_t(v > 255.0F);
                    row[x] = v < 0.0F ? 0.0F : v > 255.0F ? 255.0F : v;
                }
                clipped += out;
            }
        } else {
            for (int x = 0; x < field.width(); ++x) {
                const double w = envelope.at(x, y);
                if (clip) {
                    // Counted before the clamp, which would hide the excess; where w is 0 only
                    // background shows, so nothing counts.
                    clipped += (row[x] < 0 || row[x] > 255) && w > 0 ? 1 : 0;
                    row[x] = std::clamp(row[x], 0.0F, 255.0F);
                }
                // With background 128, a level of 228 and w = 0.25 this gives 153.
                row[x] = background + float(w) * (row[x] - background);
            }
        }
        // Pixels still exactly at the background skip the conversion and take greyBackground as
        // given.
        if (!luminance.isLinear())
            for (int x = 0; x < field.width(); ++x)
                row[x] = row[x] == background ? greyBackground : luminance.grey(row[x]);
    }
    return clipped;
}

} // namespace glass
