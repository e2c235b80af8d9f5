/*
 * Puts one dot at a random place in each block of a grid centred on the canvas, keeps its position
 * in the store and paints it black on white. Block, dot and canvas sizes come from the settings,
 * and the canvas sides are checked before the picture is resized. The positions in the store then
 * feed the deferred painting when heavily overlapping dots are drawn in one go.
 */
#include "random_dot_field.h"

#include "grid_size.h"
#include "pattern_store.h"
#include "random_source.h"
#include "raster.h"
#include "settings.h"
#include "user_error.h"

#include <string>

static void checkCanvasSide(std::int32_t side, const char *field)
{
    if (side < 1 || side > Raster::MaxSide)
        throw UserError(std::string(field) + " must be from 1 to " +
                        std::to_string(Raster::MaxSide) + " pixels, not " + std::to_string(side) +
                        ".");
}

void drawRandomDots(const Settings &settings, PatternStore &store, Raster &picture,
                    std::uint64_t seed)
{
    RandomSource random(seed);
    picture.setPenColour(Colour::White);
    picture.setBrushColour(Colour::White);
    const std::int32_t blockX = readWholeNumber(settings, Field::BlockSizeX);
    const std::int32_t blockY = readWholeNumber(settings, Field::BlockSizeY);
    const std::int32_t dotSize = readWholeNumber(settings, Field::DotSize);
    picture.clear(picture.width(), picture.height());
    picture.setPenColour(Colour::Black);
    const std::int32_t width = readWholeNumber(settings, Field::CanvasWidth);
    const std::int32_t height = readWholeNumber(settings, Field::CanvasHeight);
    checkCanvasSide(width, "canvas width");
    checkCanvasSide(height, "canvas height");
    picture.setSize(width, height);
    const GridSize grid = gridSize(width, height, blockX, blockY);
    store.CenterX = width / 2;
    store.CenterY = height / 2;
    picture.setBrushColour(Colour::Black);
    if (grid.isEmpty())
        return;

    store.DotX.ensure(grid.columns, grid.rows);
    store.DotY.ensure(grid.columns, grid.rows);
    const int halfColumns = grid.columns / 2;
    const int halfRows = grid.rows / 2;
    // Both factors are widened before multiplying, so the product is not worked out in int.
    const auto count = std::size_t(grid.columns) * std::size_t(grid.rows);
    // All dots are black, so drawing them at once, when they overlap heavily, shows the same.
    const bool drawAtOnce = picture.dotsOverlapHeavily(count, dotSize);
    for (int i = 0; i < grid.columns; ++i) {
        for (int j = 0; j < grid.rows; ++j) {
            // The horizontal offset is drawn before the vertical one, column by column. Swapping
            // the draws or the loops would give another field for the same seed.
            const std::int32_t rx = random.next(blockX);
            const std::int32_t ry = random.next(blockY);
            // With CenterX 50, halfColumns 5 and blockX 10, column 0 starts at 0, and rx = 3 puts
            // the dot at x = 3.
            const std::int32_t x = store.CenterX + (i - halfColumns) * blockX + rx;
            const std::int32_t y = store.CenterY + (j - halfRows) * blockY + ry;
            store.DotX(i, j) = x;
            store.DotY(i, j) = y;
            if (!drawAtOnce)
                picture.dot(x, y, dotSize);
        }
    }
    if (drawAtOnce)
        picture.fillSquares(count, dotSize, [&](std::size_t n) {
            // Undoes the column-by-column count: with 4 rows, n = 9 is column 2, row 1.
            const auto i = int(n / std::size_t(grid.rows));
            const auto j = int(n % std::size_t(grid.rows));
            return Point{store.DotX(i, j), store.DotY(i, j)};
        });
}
