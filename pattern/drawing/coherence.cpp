#include "pattern/drawing/coherence.h"
#include "base/exact_math.h"

#include "pattern/geometry/pixel_rounding.h"

#include <cmath>
#include <numbers>

namespace glass {

std::int64_t signalCount(std::int64_t shown, std::int32_t coherence)
{
    const std::int64_t scaled = shown * coherence;
    std::int64_t count = scaled / 100;
    const std::int64_t remainder = scaled % 100;
    if (remainder > 50 || (remainder == 50 && count % 2 != 0))
        ++count;
    return count;
}

double noiseAngle(RandomSource &random)
{
    return 2 * std::numbers::pi * random.fraction();
}

Candidate partnerAt(Point dot, double distance, double angle)
{
    // Double precision: the direction is random, and the extended functions cost ten times more.
    // Its cosine and sine are the nearest doubles, so an end falls alike on every machine.
    double sine = 0, cosine = 0;
    exact::sinCos(angle, sine, cosine);
    const auto d = static_cast<Extended>(distance);
    return {toPixel(dot.x + d * cosine), toPixel(dot.y - d * sine)};
}

Candidate noisePartner(Noise noise, Point dot, double distance, int width, int height,
                       RandomSource &random)
{
    if (noise == Noise::Dots) {
        const std::int32_t x = random.next(width);
        return {x, random.next(height)};
    }
    return partnerAt(dot, distance, noiseAngle(random));
}

} // namespace glass
