#pragma once

#include "pattern/settings/monitor_colours.h"
#include "picture/colour_picture.h"
#include "picture/grey_field.h"

#include <cstdint>

namespace glass {

// A colour drawing's dots are drawn once, as signs: 0 the background, +1 a light dot's full
// contrast, -1 a dark dot's, blended as grey levels are. Each channel is then the background
// plus the sign times the colour's contrast in linear levels (blending is linear in the levels,
// so every channel blends as a grey drawing would), clipped to the monitor's range and written
// through the channel's gamma. Returns the pixels clipped in any channel.
std::int64_t paintColours(const GreyField &signs, const MonitorColours &monitor,
                          ColourPicture &picture);

} // namespace glass
