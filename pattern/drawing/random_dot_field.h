#pragma once

#include "base/stop_flag.h"
#include "pattern/settings/setting_table.h"

#include <cstdint>

namespace glass {

struct Settings;
class Raster;
struct PatternStore;

// "draw RD": clears the picture, sizes it to the canvas and lays one random black dot in each
// block of the grid, recording the dots and the canvas centre in the store. The steps run in a
// fixed order, so an error leaves exactly what the steps before it did.
// `drawDots` false lays and stores the field without drawing its dots, for a drawing that clears
// them away at once.
// A stop request ends it early with Stopped.
void drawRandomDots(const Settings &settings, PatternStore &store, Raster &picture,
                    std::uint64_t seed, bool drawDots = true,
                    const StopFlag &stop = StopFlag::never());

} // namespace glass
