#pragma once

#include "base/stop_flag.h"
#include "pattern/drawing/spiral_pattern.h"

#include <cstdint>

namespace glass {

struct Settings;
struct PatternStore;
class Raster;
class GreyField;

// A whole drawing of a field's seed, as the renderer and the module make it: in pixel geometry
// the random dot field, then its pairs unless the field alone is asked for; in subpixel geometry
// the dipoles drawn on `field` and rounded into `picture`.
void drawPattern(const Settings &settings, PatternStore &store, Raster &picture,
                 GreyField &field, std::uint64_t fieldSeed, PairStorage storage,
                 const StopFlag &stop = StopFlag::never());

} // namespace glass
