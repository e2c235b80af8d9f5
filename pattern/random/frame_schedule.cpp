/*
 * Finds a frame's pattern without keeping state: a shuffled pass's order is rebuilt from the seed
 * on each call, so frames can be asked for in any order.
 */
#include "pattern/random/frame_schedule.h"

#include "pattern/random/frame_seed.h"
#include "pattern/random/random_source.h"

#include <numeric>
#include <utility>
#include <vector>

namespace glass {

namespace {

constexpr std::uint64_t OrderTag = 0x6f72646572; // "order"

} // namespace

std::int64_t patternOf(const FrameSchedule &schedule, std::uint64_t seed, std::int64_t frame)
{
    const std::int64_t shown = frame / schedule.framesPerPattern;
    if (!schedule.uniquePatterns)
        return shown;
    const std::int64_t unique = *schedule.uniquePatterns;
    // With 2 frames per pattern and 3 patterns, frame 9 is showing 4: place 1 of pass 1.
    const std::int64_t place = shown % unique;
    if (schedule.order == PatternOrder::Cycle)
        return place;
    // frameSeed mixes for every pass, as pass q is its frame q + 1.
    RandomSource random{frameSeed(seed ^ OrderTag, shown / unique + 1)};
    std::vector<std::int32_t> order(static_cast<std::size_t>(unique));
    std::iota(order.begin(), order.end(), 0);
    // The draw includes i itself, so a pattern may stay in place.
    for (std::int32_t i = std::int32_t(unique) - 1; i > 0; --i)
        std::swap(order[std::size_t(i)], order[std::size_t(random.next(i + 1))]);
    return order[std::size_t(place)];
}

} // namespace glass
