#pragma once

#include <string>

namespace glass {

class PairRecord;

// The pairs as CSV with the header i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2, and with
// `withStyles` also shown,role,level1,level2 (1 or 0, signal or noise, the grey levels of the
// two ends); without pairs, their columns are empty. Positions on the pixel grid are whole
// numbers, real ones the shortest decimals that read back to the same doubles. Saved like a
// picture: the earlier file is replaced only once this one is complete.
void savePairsCsv(const PairRecord &pairs, bool withStyles, const std::string &fileName);

} // namespace glass
