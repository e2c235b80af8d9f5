#include "spiral_pattern.h"

#include "grid_size.h"
#include "pair_turn.h"
#include "partner_search.h"
#include "pattern_store.h"
#include "raster.h"
#include "settings.h"

#include <algorithm>

// Every pair is black on white, so the order they are drawn in does not show. Drawing them tile
// by tile keeps the rows a tile writes in the cache, where column by column a large picture
// would be written a few pixels per row across all its rows; dots that overlap heavily are
// drawn in one sweep.
static void drawStoredPairs(const PatternStore &store, GridSize grid, int type,
                            std::int32_t dotSize, Raster &picture)
{
    if (type != 0 && type != 1)
        return; // a type beyond "dots" and "lines" draws nothing
    const auto cells = std::size_t(grid.columns) * std::size_t(grid.rows);
    if (type == 0 && picture.dotsOverlapHeavily(2 * cells, dotSize)) {
        picture.fillSquares(2 * cells, dotSize, [&](std::size_t n) {
            const std::size_t cell = n / 2;
            const auto i = int(cell / std::size_t(grid.rows));
            const auto j = int(cell % std::size_t(grid.rows));
            return n % 2 == 0 ? Point{store.PairX1(i, j), store.PairY1(i, j)}
                              : Point{store.PairX2(i, j), store.PairY2(i, j)};
        });
        return;
    }
    constexpr int Tile = 32;
    for (int i0 = 0; i0 < grid.columns; i0 += Tile)
        for (int j0 = 0; j0 < grid.rows; j0 += Tile)
            for (int i = i0; i < std::min(i0 + Tile, grid.columns); ++i)
                for (int j = j0; j < std::min(j0 + Tile, grid.rows); ++j) {
                    const Point partnerEnd{store.PairX1(i, j), store.PairY1(i, j)};
                    const Point dotEnd{store.PairX2(i, j), store.PairY2(i, j)};
                    if (type == 0) {
                        picture.dot(partnerEnd.x, partnerEnd.y, dotSize);
                        picture.dot(dotEnd.x, dotEnd.y, dotSize);
                    } else {
                        picture.moveTo(dotEnd);
                        picture.lineTo(partnerEnd);
                    }
                }
}

void drawSpiral(const Settings &settings, PatternStore &store, Raster &picture)
{
    picture.setPenColour(Colour::White);
    picture.setBrushColour(Colour::White);
    picture.clear(picture.width(), picture.height());
    picture.setPenColour(Colour::Black);
    picture.setBrushColour(Colour::Black);
    const std::int32_t dotSize = readWholeNumber(settings, Field::DotSize);
    const std::int32_t blockX = readWholeNumber(settings, Field::BlockSizeX);
    const std::int32_t blockY = readWholeNumber(settings, Field::BlockSizeY);
    const std::int32_t width = readWholeNumber(settings, Field::CanvasWidth);
    const std::int32_t height = readWholeNumber(settings, Field::CanvasHeight);
    const GridSize grid = gridSize(width, height, blockX, blockY);
    const auto distance = static_cast<double>(readWholeNumber(settings, Field::Distance));
    const PairTurn turn(readWholeNumber(settings, Field::Phi));
    const int type = settings.typeIndex();
    if (grid.isEmpty())
        return;

    // The grid comes from the fields as they are now and may reach beyond the stored field.
    for (Grid *g :
         {&store.DotX, &store.DotY, &store.PairX1, &store.PairY1, &store.PairX2, &store.PairY2})
        g->ensure(grid.columns, grid.rows);
    const Point centre{store.CenterX, store.CenterY};
    for (int i = 0; i < grid.columns; ++i) {
        for (int j = 0; j < grid.rows; ++j) {
            const Point dot{store.DotX(i, j), store.DotY(i, j)};
            const PairTurn::Ends ends = turn.apply(dot, findPartner(dot, centre, distance));
            store.PairX1(i, j) = ends.partnerEnd.x;
            store.PairY1(i, j) = ends.partnerEnd.y;
            store.PairX2(i, j) = ends.dotEnd.x;
            store.PairY2(i, j) = ends.dotEnd.y;
        }
    }
    drawStoredPairs(store, grid, type, dotSize, picture);
}
