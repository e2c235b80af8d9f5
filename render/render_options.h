#pragma once

#include "settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What one run of the renderer draws and writes, as given on its command line.
struct RenderOptions {
    TextSettings settings; // the window's settings, its defaults where not given
    std::string angleList = defaultText(Field::Phi); // as given
    std::vector<std::int32_t> angles;                // phi, one drawing each
    std::optional<std::vector<std::uint64_t>> seeds; // none given: one seed from the clock
    std::string output;                              // BMP name; {phi} and {seed} are replaced
    std::string pairs;                               // CSV name, likewise
    bool randomDotsOnly = false;
    bool help = false;
};

// Throws UsageError naming the bad option or value; says nothing of what is to be written.
RenderOptions parseRenderOptions(const std::vector<std::string> &arguments);

std::string renderHelp();
