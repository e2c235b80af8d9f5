/*
 * Puts the two ends of each shown grid cell onto the raster, as dots or as a line between them,
 * choosing a route that spreads the work without changing the picture. Square dots in one level
 * that overlap heavily go through a single fillSquares sweep; other pairs in one level are split
 * into bands of grid rows; dots in several levels are split by picture rows; lines in several
 * levels are drawn in order on one thread. Cells are numbered i * rows + j throughout. The drawing
 * functions do not call checkDotWork themselves, so a caller has to bound the work beforehand.
 */
#include "pattern/drawing/pair_drawing.h"

#include "base/split_among_cores.h"
#include "base/user_error.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace glass {

// The estimate is the count times the dot's bounding square, each side cut to the picture, in
// double so the product cannot overflow an integer. On a 1000 by 1000 picture a dot of size 2000
// counts as 1000000 pixels, so 4294 dots pass and 4295 throw.
void checkDotWork(std::size_t count, const DotStamp &stamp, bool oneLevel, const Raster &picture)
{
    if (stamp.size() <= 0 || (oneLevel && stamp.shape() == DotShape::Square))
        return;
    const double area = double(std::min(stamp.size(), picture.width())) *
                        double(std::min(stamp.size(), picture.height()));
    if (double(count) * area > 0x1p32)
        throw UserError(
            named("dot_size") + " " + std::to_string(stamp.size()) +
            " is too large for this grid: its " + std::to_string(count) +
            (stamp.shape() == DotShape::Round ? " round dots" : " dots in several levels") +
            " would set more than 4294967296 pixels; use a smaller dot size");
}

namespace {

// The stop flag is asked once per column, so a column once begun is visited to its end.
template <class Visit>
void forEachShownCell(const PatternStore &store, GridSize grid, const StopFlag &stop, Visit visit)
{
    for (int i = 0; i < grid.columns && !stop.requested(); ++i)
        for (int j = 0; j < grid.rows; ++j)
            if (store.PairStyles(i, j).shown)
                visit(i, j);
}

// The rows [top, bottom) a pair's pixels lie in.
struct RowSpan {
    std::int64_t top;
    std::int64_t bottom;
};

// Works in 64 bits so that adding the reach to a coordinate near the 32-bit limit cannot overflow.
// Ends at rows 10 and 14 give [10, 19) for dots of size 5 and [10, 15) for a line.
RowSpan rowsOf(const PairTurn::Ends &ends, int type, std::int32_t dotSize)
{
    const std::int64_t y1 = ends.partnerEnd.y;
    const std::int64_t y2 = ends.dotEnd.y;
    const std::int64_t reach = type == 0 ? std::max(dotSize, 1) : 1;
    return {std::min(y1, y2), std::max(y1, y2) + reach};
}

// Square dots in one level that overlap heavily are drawn in one sweep.
bool drawnInOneSweep(int type, const DotStamp &stamp, std::size_t cells, const Raster &picture)
{
    // Both ends of hidden cells count too, so the choice depends on the grid and not on how many
    // pairs show.
    return type == 0 && stamp.shape() == DotShape::Square &&
           picture.dotsOverlapHeavily(2 * cells, stamp.size());
}

// `end(cell, partner)` is the partner end or the dot end of the pair of cell i * rows + j.
void drawInOneSweep(const PatternStore &store, GridSize grid, const DotStamp &stamp,
                    Raster &picture, const std::function<Point(std::size_t, bool)> &end)
{
    constexpr Point Hidden{std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::min()}; // clipped away
    const auto cells = std::size_t(grid.columns) * std::size_t(grid.rows);
    picture.fillSquares(2 * cells, stamp.size(), [&](std::size_t n) {
        // Even n is the partner end and odd n the dot end of cell n / 2. With 10 rows, n = 47 is
        // the dot end of cell 23, which is column 2, row 3.
        const std::size_t cell = n / 2;
        const auto i = int(cell / std::size_t(grid.rows));
        const auto j = int(cell % std::size_t(grid.rows));
        return store.PairStyles(i, j).shown ? end(cell, n % 2 == 0) : Hidden;
    });
}

// The returned function keeps a reference to the store, so the store must outlive it.
ColumnOfPairs storedPairs(const PatternStore &store)
{
    return [&store](int i, int first, int last, PairTurn::Ends *ends) {
        for (int j = first; j < last; ++j)
            *ends++ = {{store.PairX1(i, j), store.PairY1(i, j)},
                       {store.PairX2(i, j), store.PairY2(i, j)}};
        if (i + 1 < store.PairX1.columns()) // the next column comes next, too far off to guess
            for (int j = first; j < last; j += 16)
                for (const Grid *grid :
                     {&store.PairX1, &store.PairY1, &store.PairX2, &store.PairY2})
                    __builtin_prefetch(&(*grid)(i + 1, j));
    };
}

} // namespace

// In one level the order the pairs are drawn in does not show. Each core takes a band of grid
// rows and draws the pairs that lie wholly in the band's share of the picture's rows, tile by
// tile, which keeps the rows a tile writes in the cache; the few that reach across a band's edge
// are drawn afterwards.
void drawPairsInOneLevel(const PatternStore &store, GridSize grid, int type, const DotStamp &stamp,
                         std::uint8_t level, const ColumnOfPairs &pairs, Raster &picture,
                         const StopFlag &stop)
{
    if (type != 0 && type != 1)
        return;
    const Colour colour = grey(level);
    // fillSquares is passed no colour, unlike stampRows and line below, so the picture's own
    // colours are set before the sweep.
    picture.setPenColour(colour);
    picture.setBrushColour(colour);
    const auto cells = std::size_t(grid.columns) * std::size_t(grid.rows);
    if (drawnInOneSweep(type, stamp, cells, picture)) {
        // The sweep asks for ends by square number while `pairs` delivers them by column, so they
        // are laid out first, column i starting at i * rows. Hidden cells are filled as well and
        // dropped in the sweep.
        std::vector<PairTurn::Ends> ends(cells);
        for (int i = 0; i < grid.columns; ++i)
            pairs(i, 0, grid.rows, ends.data() + std::size_t(i) * std::size_t(grid.rows));
        return drawInOneSweep(store, grid, stamp, picture, [&](std::size_t cell, bool partner) {
            return partner ? ends[cell].partnerEnd : ends[cell].dotEnd;
        });
    }
    // Clips to the whole picture, not to a band, so on several cores it may be given only pairs
    // already known to lie inside the caller's band.
    auto draw = [&](const PairTurn::Ends &ends) {
        if (type == 0) {
            picture.stampRows(ends.partnerEnd.x, ends.partnerEnd.y, stamp, colour, 0,
                              picture.height());
            picture.stampRows(ends.dotEnd.x, ends.dotEnd.y, stamp, colour, 0, picture.height());
        } else {
            picture.line(ends.dotEnd, ends.partnerEnd, colour);
        }
    };
    std::mutex crossingLock;
    // The cells, as i * rows + j, whose pairs reach beyond their band's rows.
    std::vector<std::uint32_t> crossing;
    const std::int64_t height = picture.height();
    splitAmongCores(grid.rows, cells, [&](int first, int last) {
        // Neighbouring bands compute their common edge from the same grid row, so their picture
        // rows neither overlap nor leave a gap. With 600 picture rows and 60 grid rows, grid rows
        // 15 to 30 own picture rows 150 to 300. The outer bands are open-ended, so pairs off the
        // top or bottom of the picture still have an owner.
        const std::int64_t top =
            first == 0 ? std::numeric_limits<std::int64_t>::min() : height * first / grid.rows;
        const std::int64_t bottom = last == grid.rows ? std::numeric_limits<std::int64_t>::max()
                                                      : height * last / grid.rows;
        // Collected per band without locking; the lock is then taken once, to append the list.
        std::vector<std::uint32_t> ownCrossing;
        constexpr int Tile = 32;
        PairTurn::Ends ends[Tile];
        for (int i0 = 0; i0 < grid.columns && !stop.requested(); i0 += Tile)
            for (int j0 = first; j0 < last; j0 += Tile)
                for (int i = i0; i < std::min(i0 + Tile, grid.columns); ++i) {
                    const int j1 = std::min(j0 + Tile, last);
                    // Several cores call `pairs` at the same time, so it must allow concurrent
                    // calls. It fills a run of at most 32 rows of one column, which is why the
                    // ends are indexed from j0.
                    pairs(i, j0, j1, ends);
                    if (i + 1 < store.PairStyles.columns()) // too far apart to be guessed
                        for (int j = j0; j < j1; j += 16)
                            __builtin_prefetch(&store.PairStyles(i + 1, j));
                    for (int j = j0; j < j1; ++j) {
                        if (!store.PairStyles(i, j).shown)
                            continue;
                        const PairTurn::Ends &pair = ends[j - j0];
                        const RowSpan rows = rowsOf(pair, type, stamp.size());
                        // This test keeps two cores from writing the same picture row: a pair that
                        // leaves the band by even one row is put off until the cores are done.
                        if (rows.top >= top && rows.bottom <= bottom)
                            draw(pair);
                        else
                            ownCrossing.push_back(std::uint32_t(i) * std::uint32_t(grid.rows) +
                                                  std::uint32_t(j));
                    }
                }
        const std::lock_guard lock(crossingLock);
        crossing.insert(crossing.end(), ownCrossing.begin(), ownCrossing.end());
    });
    // Runs on the calling thread after the bands. The order of the list depends on which core
    // finished first, which cannot show in one level. The list holds cell numbers alone, so the
    // ends are asked for again.
    for (const std::uint32_t cell : crossing) {
        if (stop.requested())
            return;
        const auto j = int(cell % std::uint32_t(grid.rows));
        PairTurn::Ends pair;
        pairs(int(cell / std::uint32_t(grid.rows)), j, j + 1, &pair);
        draw(pair);
    }
}

void drawStoredPairs(const PatternStore &store, GridSize grid, int type, const DotStamp &stamp,
                     std::optional<std::uint8_t> oneLevel, Raster &picture, const StopFlag &stop)
{
    if (type != 0 && type != 1)
        return;
    // The stored ends can be looked up by cell in any order, so this sweep needs no copy of them.
    if (oneLevel &&
        drawnInOneSweep(type, stamp, std::size_t(grid.columns) * std::size_t(grid.rows), picture)) {
        picture.setPenColour(grey(*oneLevel));
        picture.setBrushColour(grey(*oneLevel));
        return drawInOneSweep(store, grid, stamp, picture, [&](std::size_t cell, bool partner) {
            const auto i = int(cell / std::size_t(grid.rows));
            const auto j = int(cell % std::size_t(grid.rows));
            return partner ? Point{store.PairX1(i, j), store.PairY1(i, j)}
                           : Point{store.PairX2(i, j), store.PairY2(i, j)};
        });
    }
    if (oneLevel)
        return drawPairsInOneLevel(store, grid, type, stamp, *oneLevel, storedPairs(store), picture,
                                   stop);
    if (type == 1)
        return forEachShownCell(store, grid, stop, [&](int i, int j) {
            // The whole line takes level1, the partner end's level. The pen's colour and position
            // are state of the picture, so these three calls must stay together on one thread.
            picture.setPenColour(grey(store.PairStyles(i, j).level1));
            picture.moveTo({store.PairX2(i, j), store.PairY2(i, j)});
            picture.lineTo({store.PairX1(i, j), store.PairY1(i, j)});
        });
    // Each core draws every end in cell order, clipped to rows of its own: every pixel is left
    // as drawing them all in order leaves it.
    const auto ends = 2 * std::size_t(grid.columns) * std::size_t(grid.rows);
    // Each band walks the whole grid and clips to [top, bottom), so a dot across an edge is drawn
    // in part by both neighbours, and no pixel has two writers.
    splitAmongCores(picture.height(), ends, [&](int top, int bottom) {
        forEachShownCell(store, grid, stop, [&](int i, int j) {
            const PairStyle style = store.PairStyles(i, j);
            picture.stampRows(store.PairX1(i, j), store.PairY1(i, j), stamp, grey(style.level1),
                              top, bottom);
            picture.stampRows(store.PairX2(i, j), store.PairY2(i, j), stamp, grey(style.level2),
                              top, bottom);
        });
    });
}

} // namespace glass
