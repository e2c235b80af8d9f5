#include "pattern_store.h"

#include <gtest/gtest.h>

namespace {

TEST(PatternStore, StartsAllZeroWithRoomFor101By101)
{
    const PatternStore store;
    EXPECT_EQ(store.CenterX, 0);
    EXPECT_EQ(store.CenterY, 0);
    for (const Grid *grid :
         {&store.DotX, &store.DotY, &store.PairX1, &store.PairY1, &store.PairX2, &store.PairY2}) {
        EXPECT_EQ(grid->columns(), 101);
        EXPECT_EQ(grid->rows(), 101);
        EXPECT_EQ((*grid)(100, 100), 0);
        EXPECT_EQ((*grid)(0, 0), 0);
    }
}

TEST(PatternStore, GridGrowsKeepingEveryCellAndNeverShrinks)
{
    Grid grid;
    for (int i = 0; i < 101; ++i)
        for (int j = 0; j < 101; ++j)
            grid(i, j) = i * 1000 + j;
    grid.ensure(150, 120);
    grid.ensure(10, 10);
    EXPECT_EQ(grid.columns(), 150);
    EXPECT_EQ(grid.rows(), 120);
    for (int i = 0; i < 150; ++i)
        for (int j = 0; j < 120; ++j)
            ASSERT_EQ(grid(i, j), i < 101 && j < 101 ? i * 1000 + j : 0) << i << "," << j;
}

} // namespace
