#pragma once

#include "pattern/settings/display.h"
#include "pattern/settings/settings.h"

#include <optional>
#include <string>

namespace glass {

// A paragraph for a paper's methods section that reports the stimulus the settings draw: the
// program and version, the geometry, canvas, dipoles and their density, distance, dots, flow,
// coherence, noise and levels, in degrees of visual angle where a display is given, then every
// setting that differs from its default with its unit. The same text from every front end.
std::string methodsParagraph(const Settings &settings, const std::optional<Display> &display,
                             int frames = 1, int fps = 0);

} // namespace glass
