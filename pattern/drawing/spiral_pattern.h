#pragma once

#include "base/stop_flag.h"
#include "pattern/settings/setting_table.h"

namespace glass {

struct Settings;
class Raster;
struct PatternStore;

// Whether a drawing leaves its pairs' ends in the store (PairX1 .. PairY2). Where nothing reads
// them afterwards, a drawing may draw them as they are worked out instead, which spares the
// memory and the time of storing them; it says in LastDrawing.pairsStored whether it did.
enum class PairStorage { Kept, Optional };

// "draw spiral": clears the picture, then pairs every stored dot of the grid the fields give now
// with its partner on the ray from the centre, turns the pair by phi, stores both ends (unless
// `storage` lets it draw them as they are worked out) and draws them as two dots or as a line,
// by the type. The steps run in a fixed order, so an error leaves exactly what the steps before
// it did.
// A stop request ends it early with Stopped, the picture part drawn.
void drawSpiral(const Settings &settings, PatternStore &store, Raster &picture,
                PairStorage storage = PairStorage::Kept, const StopFlag &stop = StopFlag::never());

} // namespace glass
