#pragma once

#include "base/stop_flag.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/geometry/pair_turn.h"
#include "pattern/settings/setting_table.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace glass {

class DotStamp;
class Raster;
struct PatternStore;

// Refuses dots whose one-by-one drawing would cost beyond all bounds: `count` round dots of this
// size, or dots in several levels, that would set more than 2^32 pixels. Square dots in one level
// are drawn in one sweep instead, at any size.
void checkDotWork(std::size_t count, const DotStamp &stamp, bool oneLevel, const Raster &picture);

// Draws the stored pairs of the shown cells of the grid, by the type (0 dots, 1 lines, any other
// nothing), each end in its stored level: as if pair after pair in cell order (columns outer,
// rows inner), partner end then dot end, so a later pair covers an earlier one. `oneLevel` is
// the level of every end when they share one, which frees the order.
// At a stop request it ends early, leaving the picture part drawn.
void drawStoredPairs(const PatternStore &store, GridSize grid, int type, const DotStamp &stamp,
                     std::optional<std::uint8_t> oneLevel, Raster &picture,
                     const StopFlag &stop = StopFlag::never());

// Fills ends[0 .. last - first) with the turned ends of the pairs of cells (i, first) to
// (i, last - 1), partner end first.
using ColumnOfPairs = std::function<void(int i, int first, int last, PairTurn::Ends *ends)>;

// Draws the pairs of the shown cells of the grid, by the type, every end in `level`: what
// drawStoredPairs draws when the pairs are stored and share one level, with their ends taken
// from `pairs` instead, so they need not be stored.
void drawPairsInOneLevel(const PatternStore &store, GridSize grid, int type, const DotStamp &stamp,
                         std::uint8_t level, const ColumnOfPairs &pairs, Raster &picture,
                         const StopFlag &stop = StopFlag::never());

} // namespace glass
