/*
 * Lays one random dot for each cell of the grid and leaves in the store what later steps build on:
 * the dots, the canvas centre, the seed and a record of the drawing. The picture is cleared, sized
 * and checked first, then the store is filled column by column, with the dots drawn along the way,
 * in one sweep at the end, or not at all. The order of the random draws fixes the result for a
 * seed, so it must not change.
 */
#include "pattern/drawing/random_dot_field.h"

#include "base/user_error.h"
#include "pattern/drawing/pair_drawing.h"
#include "pattern/drawing/polarity.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/random/random_source.h"
#include "pattern/settings/setting_table.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"

#include <algorithm>
#include <string>

namespace glass {

static void checkCanvasSide(std::int32_t side, const char *field)
{
    if (side < 1 || side > Raster::MaxSide)
        throw UserError(std::string(field) + " must be from 1 to " +
                        std::to_string(Raster::MaxSide) + " pixels, not " + std::to_string(side) +
                        ".");
}

void drawRandomDots(const Settings &settings, PatternStore &store, Raster &picture,
                    std::uint64_t seed, bool drawDots, const StopFlag &stop)
{
    const Stimulus stimulus = settings.stimulus;
    checkStimulus(settings);
    const Colour background = grey(stimulus.background);
    const Colour level = grey(PolarityLevels::fieldLevel(stimulus));
    RandomSource random(seed);
    picture.setPenColour(background);
    picture.setBrushColour(background);
    const std::int32_t blockX = settings.blockX;
    const std::int32_t blockY = settings.blockY;
    const auto dotSize = std::int32_t(settings.dotSize);
    // Clearing comes before the canvas sides are checked, so a refused size leaves the picture
    // blank at its old size.
    picture.clear(picture.width(), picture.height());
    picture.setPenColour(level);
    const std::int32_t width = settings.width;
    const std::int32_t height = settings.height;
    checkCanvasSide(width, "canvas width");
    checkCanvasSide(height, "canvas height");
    picture.setSize(width, height, background);
    const GridSize grid = gridSize(width, height, blockX, blockY);
    const auto count = grid.isEmpty() ? 0 : std::size_t(grid.columns) * std::size_t(grid.rows);
    const DotStamp stamp(dotSize, stimulus.dotShape);
    // Has to follow setSize, because the estimate cuts the dot to the picture's new sides.
    checkDotWork(count, stamp, true, picture);
    store.CenterX = width / 2;
    store.CenterY = height / 2;
    store.Seed = seed;
    // Holds the values as this drawing used them: a dot size of 3.7 is recorded as 3, after the
    // cast above.
    Settings read;
    read.blockX = blockX;
    read.blockY = blockY;
    read.dotSize = double(dotSize);
    read.width = width;
    read.height = height;
    read.type = settings.type;
    read.stimulus = stimulus;
    read.randomDotsOnly = true;
    // Recorded before the return for an empty grid, so such a drawing still leaves a record, with
    // negative counts raised to 0.
    store.LastDrawing = {.seed = seed,
                         .settings = read,
                         .columns = std::max(grid.columns, 0),
                         .rows = std::max(grid.rows, 0)};
    picture.setBrushColour(level);
    if (grid.isEmpty())
        return;

    store.DotX.ensure(grid.columns, grid.rows);
    store.DotY.ensure(grid.columns, grid.rows);
    const int halfColumns = grid.columns / 2;
    const int halfRows = grid.rows / 2;
    const bool uniform = placementOf(stimulus) == Placement::Uniform;
    // All dots have one level, so drawing them at once, when they overlap heavily, shows the same.
    const bool drawAtOnce = drawDots && stimulus.dotShape == DotShape::Square &&
                            picture.dotsOverlapHeavily(count, dotSize);
    const bool drawEach = drawDots && !drawAtOnce;
    // Uniform dots range over the whole canvas and need no shift afterwards; the others range over
    // one block.
    const RandomSource::Bound across(uniform ? width : blockX);
    const RandomSource::Bound down(uniform ? height : blockY);
    for (int i = 0; i < grid.columns; ++i) {
        throwIfStopped(stop);
        // Each dot draws its x, then its y; a grid's dot lies that far into its block.
        random.nextPairs(across, down, &store.DotX(i, 0), &store.DotY(i, 0),
                         std::size_t(grid.rows));
        for (int j = 0; j < grid.rows && !uniform; ++j) {
            // With a centre of 200, 20 columns and blocks of 20, column 0 starts at 200 + (0 - 10)
            // * 20 = 0, so a draw of 7 lands at x = 7.
            store.DotX(i, j) += store.CenterX + (i - halfColumns) * blockX;
            store.DotY(i, j) += store.CenterY + (j - halfRows) * blockY;
        }
        for (int j = 0; j < grid.rows && drawEach; ++j)
            picture.stamp(store.DotX(i, j), store.DotY(i, j), stamp);
    }
    // Reads the dots back from the store, so it can run only once the loop has placed them all.
    if (drawAtOnce)
        picture.fillSquares(count, dotSize, [&](std::size_t n) {
            const auto i = int(n / std::size_t(grid.rows));
            const auto j = int(n % std::size_t(grid.rows));
            return Point{store.DotX(i, j), store.DotY(i, j)};
        });
}

} // namespace glass
