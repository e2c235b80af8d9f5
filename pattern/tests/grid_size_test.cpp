/*
 * Checks how a canvas divides into blocks: the quotients, the block sizes refused and the limit of
 * 4096 columns or rows. Quotients are read straight from gridSize, while messageOf turns a refusal
 * into its text so that the wording itself can be compared. Many cases sit where integer division
 * is delicate: negative sizes, quotients of 0 and the least 32-bit number.
 */
#include "base/user_error.h"
#include "pattern/geometry/grid_size.h"

#include <gtest/gtest.h>

#include <limits>

using namespace glass;

namespace {

// Only a UserError is caught, so any other exception fails the calling test; "no error" stands for
// a call that returned.
std::string messageOf(std::int32_t w, std::int32_t h, std::int32_t bx, std::int32_t by)
{
    try {
        gridSize(w, h, bx, by);
    } catch (const UserError &error) {
        return error.what();
    }
    return "no error";
}

TEST(GridSize, DividesTruncatingTowardsZero)
{
    struct Case {
        std::int32_t w, h, bx, by;
        int columns, rows;
    };
    // -605 / 10 gives -60, where rounding down would give -61; 600 / 7 gives 85.
    const Case cases[] = {
        {600, 600, 10, 10, 60, 60},
        {605, 599, 10, 10, 60, 59},
        {5, 5, 10, 10, 0, 0},
        {600, 600, -10, 10, -60, 60},
        {-605, 600, 10, 7, -60, 85},
        {16384, 16384, 4, 4, 4096, 4096},
        {std::numeric_limits<std::int32_t>::min(), 1, std::numeric_limits<std::int32_t>::min(), 1,
         1, 1},
    };
    for (const Case &c : cases) {
        const GridSize grid = gridSize(c.w, c.h, c.bx, c.by);
        EXPECT_EQ(grid.columns, c.columns) << c.w << "/" << c.bx;
        EXPECT_EQ(grid.rows, c.rows) << c.h << "/" << c.by;
    }
    // -60 columns count as empty just as 0 rows do.
    EXPECT_TRUE(gridSize(600, 600, -10, 10).isEmpty());
    EXPECT_TRUE(gridSize(600, 5, 10, 10).isEmpty());
}

TEST(GridSize, ABlockSizeOfZeroIsRefusedByName)
{
    EXPECT_EQ(messageOf(600, 600, 0, 10), "block size x must not be 0");
    EXPECT_EQ(messageOf(600, 600, 10, 0), "block size y must not be 0");
    // The division comes before the limit.
    EXPECT_EQ(messageOf(600, 600, 1, 0), "block size y must not be 0");
    EXPECT_THROW(gridSize(600, 600, 0, 10), ZeroBlockSize);
}

TEST(GridSize, MoreThan4096ColumnsOrRowsAreRefusedByName)
{
    EXPECT_EQ(messageOf(16384, 600, 3, 10),
              "Too many columns: canvas width div block size x is 5461, and at most 4096 fit. "
              "Use a larger block size x.");
    EXPECT_EQ(messageOf(600, 5000, 10, 1),
              "Too many rows: canvas height div block size y is 5000, and at most 4096 fit. "
              "Use a larger block size y.");
    // 2147483648 is one more than a 32-bit int holds, so the quotient has to be formed in a wider
    // type.
    EXPECT_EQ(messageOf(std::numeric_limits<std::int32_t>::min(), 600, -1, 10),
              "Too many columns: canvas width div block size x is 2147483648, and at most 4096 "
              "fit. Use a larger block size x.");
}

} // namespace
