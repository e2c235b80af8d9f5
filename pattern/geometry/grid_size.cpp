/*
 * Counts the whole blocks that fit on the canvas each way and turns unusable sizes into errors
 * that name the field.
 */
#include "pattern/geometry/grid_size.h"

#include "base/user_error.h"

#include <string>

namespace glass {

static std::int64_t divide(std::int32_t dividend, std::int32_t divisor, const char *name)
{
    if (divisor == 0)
        throw ZeroBlockSize(std::string(name) + " must not be 0");
    return std::int64_t{dividend} / divisor; // 64 bits: -2147483648 div -1 does not trap
}

static int checkedCount(std::int64_t count, const char *what, const char *canvasField,
                        const char *blockField)
{
    // Only the upper limit is checked: zero and negative counts pass and make the grid empty. The
    // lowest quotient, -2147483648, still fits an int.
    if (count > GridSize::MaxSide)
        throw UserError("Too many " + std::string(what) + ": " + canvasField + " div " +
                        blockField + " is " + std::to_string(count) + ", and at most " +
                        std::to_string(GridSize::MaxSide) + " fit. Use a larger " + blockField +
                        ".");
    return int(count);
}

GridSize gridSize(std::int32_t width, std::int32_t height, std::int32_t blockX, std::int32_t blockY,
                  const GridNames &names)
{
    // Both divisions come before either limit check, so a block size of 0 in y is reported even
    // when there are too many columns.
    const std::int64_t columns = divide(width, blockX, names.blockX);
    const std::int64_t rows = divide(height, blockY, names.blockY);
    return {checkedCount(columns, "columns", names.width, names.blockX),
            checkedCount(rows, "rows", names.height, names.blockY)};
}

} // namespace glass
