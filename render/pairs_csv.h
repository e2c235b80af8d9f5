#pragma once

#include "pattern/geometry/grid_size.h"

#include <string>

namespace glass {

struct PatternStore;

// The cells of the grid in drawing order (columns outer, rows inner) as CSV with the header
// i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2, and with `withStyles` also
// shown,role,level1,level2 (1 or 0, signal or noise, the grey levels of the partner and the dot
// end); without pairs, their columns are empty. Saved like a picture: the earlier file is
// replaced only once this one is complete.
void savePairsCsv(const PatternStore &store, GridSize grid, bool withPairs, bool withStyles,
                  const std::string &fileName);

} // namespace glass
