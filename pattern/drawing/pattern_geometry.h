#pragma once

#include "base/stop_flag.h"
#include "pattern/drawing/spiral_pattern.h"
#include "pattern/settings/settings.h"
#include "pattern/store/pattern_store.h"
#include "picture/grey_field.h"
#include "picture/raster.h"

#include <cstdint>

namespace glass {

// One geometry's way of drawing: the pixel grid's, or real points'. A drawing asks the one its
// settings choose (geometryOf) and nothing else asks which geometry draws: each records in the
// store how its pairs are kept, which the pairs table, the counts and the metadata read.
class PatternGeometry
{
public:
    virtual ~PatternGeometry() = default;

    // "draw spiral": the pairs of the field last laid in the store.
    virtual void drawPairs(const Settings &settings, PatternStore &store, Raster &picture,
                           GreyField &levels, PairStorage storage, const StopFlag &stop) const = 0;
    // Frame `frame` of the dynamic sequence of `seed`.
    virtual void draw(const Settings &settings, std::uint64_t seed, std::int64_t frame,
                      PatternStore &store, Raster &picture, GreyField &levels, PairStorage storage,
                      const StopFlag &stop) const = 0;
    // Refuses what drawing would refuse before it lays anything: the settings' ranges and rules,
    // the grid, and work beyond what a drawing can take, whatever the seed.
    virtual void check(const Settings &settings) const = 0;
    // Whether it draws in real grey levels, rounded into the picture afterwards.
    virtual bool drawsLevels() const = 0;
};

// The geometry the settings draw in.
const PatternGeometry &geometryOf(const Settings &settings);

} // namespace glass
