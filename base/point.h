#pragma once

#include <cstdint>

// A pixel's coordinates: (0, 0) the top-left pixel, y growing downwards.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};
