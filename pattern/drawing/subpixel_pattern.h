#pragma once

#include "base/stop_flag.h"
#include "pattern/settings/setting_table.h"

#include <cstdint>

namespace glass {

struct Settings;
struct PatternStore;
class GreyField;
class Raster;

// The pattern in subpixel geometry, from the field's seed: real midpoints (uniform, one a
// block's area or by the density; or a grid's, uniform in each block, the grid centred on the
// canvas) over the region the edge rule gives: wherever a dot may reach into the canvas and the
// aperture, each dot shown whose centre is inside and the picture cut at the edges pixel by
// pixel; or where both dots fit whole at any orientation. Signal dipoles of length d along the
// flow turned by phi, noise ones in a random direction (or, unpaired, with a random second end),
// laid again where a minimum separation asks; levels by the polarity; the dots drawn in the
// order of the pairs table on a field of the background's level, in luminance under a gamma.
// Leaves the dipoles in store.Dipoles.
// With `picture`, the levels are also rounded into it (as GreyField::roundInto does), band by
// band while they are in the cache. A stop request ends it early with Stopped.
// `seed` is the sequence's seed and `frame` the frame drawn: plain frames are laid from
// frameSeed(seed, frame), dipoles that live several frames from the seed and the frame. With
// layers, each layer is laid so from a seed of its own (layerSeed), its dots kept apart from the
// earlier layers' by its separation, and drawn over them; the dipoles are listed layer by layer
// and store.Layers says which are whose.
// Refuses, as drawSubpixelPattern would before drawing, settings whose dipoles or dots would be
// more work than a drawing can take: checks them without laying a dipole.
void checkSubpixelPattern(const Settings &settings);

void drawSubpixelPattern(const Settings &settings, PatternStore &store, GreyField &field,
                         std::uint64_t seed, const StopFlag &stop = StopFlag::never(),
                         Raster *picture = nullptr, std::int64_t frame = 0);

} // namespace glass
