/*
 * Checks the memory behind a drawing's coordinates. The first two tests cover the grids of a
 * store, which start as 101 by 101 zeros and keep their cells when they grow. The last goes down
 * to the buffer class and asks the kernel which pages are mapped while a block lives and after it
 * is destroyed.
 */
#include "pattern/store/pattern_store.h"

#include "base/zeroed_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <sys/mman.h>

using namespace glass;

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
    // The value i * 1000 + j differs for every cell, as j stays below 1000: (2, 5) holds 2005. A
    // growth that changed the layout without moving the cells would therefore show.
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

// Whether the page at `address` is mapped into this process.
bool mapped(std::uintptr_t address)
{
    unsigned char resident = 0;
    // mincore needs a page-aligned start, hence the rounding down, and it fails for an unmapped
    // page, so the return value answers and the residency byte is ignored.
    return mincore(reinterpret_cast<void *>(address / 4096 * 4096), 1, &resident) == 0;
}

TEST(ZeroedBuffer, LargeBlocksOfAnySizeAreZeroWritableAndGiveBackEveryPage)
{
    // Sizes about a huge page and not whole pages, where the block is cut out of a larger span.
    constexpr std::size_t HugePage = std::size_t{2} << 20;
    for (const std::size_t size :
         {HugePage, HugePage + 1, (std::size_t{5} << 20) + 4095, (std::size_t{3} << 20) + 123}) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0; // past the last whole page of the block
        {
            // The inner scope destroys the buffer before the last two checks, which expect its
            // pages to be gone.
            ZeroedBuffer buffer(size);
            auto *bytes = static_cast<unsigned char *>(buffer.data());
            start = reinterpret_cast<std::uintptr_t>(bytes);
            end = start + (size + 4095) / 4096 * 4096;
            EXPECT_EQ(start % HugePage, 0u) << size;
            EXPECT_EQ(bytes[0] + bytes[size / 2] + bytes[size - 1], 0) << size;
            bytes[size - 1] = 7;
            EXPECT_EQ(bytes[size - 1], 7);
            EXPECT_FALSE(mapped(end)) << "the span cut away after a block of " << size;
        }
        EXPECT_FALSE(mapped(start)) << size;
        EXPECT_FALSE(mapped(end - 1)) << size;
    }
}

} // namespace
