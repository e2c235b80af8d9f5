#pragma once

#include "base/user_error.h"

#include <cstdint>

namespace glass {

// A block size of 0, which would divide the canvas by zero.
class ZeroBlockSize : public UserError
{
public:
    using UserError::UserError;
};

// The cells an action visits: columns 0..columns-1 by rows 0..rows-1 (none when either is <= 0).
struct GridSize {
    static constexpr int MaxSide = 4096;
    int columns = 0;
    int rows = 0;
    bool isEmpty() const { return columns <= 0 || rows <= 0; }
};

// columns = width div blockX, then rows = height div blockY, truncating towards zero.
// A block size of 0 throws ZeroBlockSize naming it; more than MaxSide columns or rows throws a
// message naming the fields. `names` are the canvas width, canvas height, block size x and block
// size y as the messages call them: the window's field labels unless given.
struct GridNames {
    const char *width = "canvas width";
    const char *height = "canvas height";
    const char *blockX = "block size x";
    const char *blockY = "block size y";
};
GridSize gridSize(std::int32_t width, std::int32_t height, std::int32_t blockX, std::int32_t blockY,
                  const GridNames &names = {});

} // namespace glass
