#pragma once

#include "pattern/settings/stimulus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glass {

// What a drawing reads, as numbers and choices, already checked against the setting table.
struct Settings {
    std::int32_t blockX = 10;
    std::int32_t blockY = 10;
    // Whole in pixel geometry; decimals in subpixel geometry.
    double distance = 10.0;
    double phi = 70.0;
    double dotSize = 2.0;
    std::int32_t width = 600;
    std::int32_t height = 600;
    int type = 0; // 0 = dots, 1 = lines
    Stimulus stimulus;
    bool randomDotsOnly = false; // the field alone, without pairs

    friend bool operator==(const Settings &, const Settings &) = default;
};

// A signed 32-bit whole number: optional surrounding blanks, an optional sign, decimal digits;
// nothing for anything else or a value out of range.
std::optional<std::int32_t> toWholeNumber(std::string_view text);
// A finite decimal number with optional blanks around it and an optional sign, an exponent
// allowed ("12.5", " +2.5 ", "1e3"), or nothing: how every front end reads a number.
std::optional<double> toDecimalNumber(std::string_view text);
// The message of the renderer and the stimulus settings for a text that is not a whole number:
// "'<text>' is not a whole number from -2147483648 to 2147483647".
std::string notWholeNumber(std::string_view text);

} // namespace glass
