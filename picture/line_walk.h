#pragma once

#include "picture/raster.h"

#include <cstdint>
#include <cstdlib>

namespace glass {

__extension__ using LineInt128 = __int128;

// Visits, in order from `from`, the pixels inside [0, width) x [0, height) of the one-pixel
// line from `from` to `to`, the end pixel excluded. Pixel t of the unclipped line lies t steps
// along the major axis and round(t * minor / major) along the minor one, halves rounded away
// from `from`. Clipping picks the visible range of t directly, so a line whose ends lie far
// outside costs only the pixels it shows.
template <class Plot> void walkClippedLine(Point from, Point to, int width, int height, Plot plot)
{
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    if (major == 0 || width <= 0 || height <= 0)
        return;
    const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const std::int64_t majorStart = xMajor ? from.x : from.y;
    const std::int64_t minorStart = xMajor ? from.y : from.x;
    const std::int64_t majorLimit = xMajor ? width : height;
    const std::int64_t minorLimit = xMajor ? height : width;

    // Visible steps along the major axis.
    std::int64_t first = 0;
    std::int64_t last = major; // exclusive
    if (majorStep > 0) {
        first = std::max(first, -majorStart);
        last = std::min(last, majorLimit - majorStart);
    } else {
        first = std::max(first, majorStart - majorLimit + 1);
        last = std::min(last, majorStart + 1);
    }
    if (first >= last)
        return;

    // Minor offsets the picture can show; the offset grows with t, so each bound is one search.
    const std::int64_t lowOffset = minorStep > 0 ? -minorStart : minorStart - minorLimit + 1;
    const std::int64_t highOffset = minorStep > 0 ? minorLimit - 1 - minorStart : minorStart;
    const LineInt128 twiceMajor = LineInt128{2} * major;
    auto offsetAt = [&](std::int64_t t) {
        return std::int64_t((LineInt128{2} * t * minor + major) / twiceMajor);
    };
    auto firstStepWithOffsetAbove = [&](std::int64_t bound, std::int64_t lo, std::int64_t hi) {
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (offsetAt(mid) > bound)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    if (lowOffset > 0)
        first = firstStepWithOffsetAbove(lowOffset - 1, first, last);
    if (highOffset < minor)
        last = firstStepWithOffsetAbove(highOffset, first, last);
    if (first >= last)
        return;

    std::int64_t offset = 0;
    std::int64_t remainder = major;
    if (first > 0) {
        const LineInt128 numerator = LineInt128{2} * first * minor + major;
        offset = std::int64_t(numerator / twiceMajor);
        remainder = std::int64_t(numerator % twiceMajor);
    }
    const std::int64_t remainderLimit = 2 * major;
    for (std::int64_t t = first; t < last; ++t) {
        const auto a = int(majorStart + majorStep * t);
        const auto b = int(minorStart + minorStep * offset);
        if (xMajor)
            plot(a, b);
        else
            plot(b, a);
        remainder += 2 * minor;
        if (remainder >= remainderLimit) {
            remainder -= remainderLimit;
            ++offset;
        }
    }
}

} // namespace glass
