#include "pattern/drawing/spiral_pattern.h"

#include "base/split_among_cores.h"
#include "pattern/drawing/coherence.h"
#include "pattern/drawing/pair_drawing.h"
#include "pattern/drawing/polarity.h"
#include "pattern/geometry/aperture.h"
#include "pattern/geometry/flow.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/geometry/pair_turn.h"
#include "pattern/settings/setting_table.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace glass {

namespace {

template <class Visit> void forEachCell(GridSize grid, Visit visit)
{
    for (int i = 0; i < grid.columns; ++i)
        for (int j = 0; j < grid.rows; ++j)
            visit(i, j);
}

void storePair(PatternStore &store, int i, int j, PairTurn::Ends ends)
{
    store.PairX1(i, j) = ends.partnerEnd.x;
    store.PairY1(i, j) = ends.partnerEnd.y;
    store.PairX2(i, j) = ends.dotEnd.x;
    store.PairY2(i, j) = ends.dotEnd.y;
}

// Marks the cells whose dots the aperture shows; returns how many it shows.
std::int64_t markShownCells(PatternStore &store, GridSize grid, const Aperture &aperture)
{
    std::int64_t shown = 0;
    forEachCell(grid, [&](int i, int j) {
        const bool inside = aperture.shows({store.DotX(i, j), store.DotY(i, j)});
        store.PairStyles(i, j) = {inside, false, 0, 0};
        shown += inside ? 1 : 0;
    });
    return shown;
}

void chooseNoiseCells(PatternStore &store, GridSize grid, Selection noise)
{
    forEachCell(grid, [&](int i, int j) {
        PairStyle &style = store.PairStyles(i, j);
        style.noise = style.shown && noise.next();
    });
}

void placeNoisePairs(PatternStore &store, GridSize grid, Noise noise, double distance,
                     const Raster &picture, RandomSource &choices, const StopFlag &stop)
{
    if (noise == Noise::Dots) {
        forEachCell(grid, [&](int i, int j) {
            if (!store.PairStyles(i, j).noise)
                return;
            const Point dot{store.DotX(i, j), store.DotY(i, j)};
            const Candidate partner =
                noisePartner(noise, dot, distance, picture.width(), picture.height(), choices);
            storePair(store, i, j, {{std::int32_t(partner.x), std::int32_t(partner.y)}, dot});
        });
        return;
    }
    // The directions drawn in order, then their exact cosines and sines, the costly part, column
    // by column on every core.
    std::vector<std::size_t> firsts(std::size_t(std::max(grid.columns, 0)) + 1);
    std::vector<double> angles;
    for (int i = 0; i < grid.columns; ++i) {
        firsts[std::size_t(i)] = angles.size();
        for (int j = 0; j < grid.rows; ++j)
            if (store.PairStyles(i, j).noise)
                angles.push_back(noiseAngle(choices));
    }
    firsts.back() = angles.size();
    splitAmongCores(grid.columns, 64 * angles.size(), [&](int first, int last) {
        for (int i = first; i < last && !stop.requested(); ++i) {
            std::size_t n = firsts[std::size_t(i)];
            for (int j = 0; j < grid.rows; ++j) {
                if (!store.PairStyles(i, j).noise)
                    continue;
                const Point dot{store.DotX(i, j), store.DotY(i, j)};
                const Candidate partner = partnerAt(dot, distance, angles[n++]);
                storePair(store, i, j, {{std::int32_t(partner.x), std::int32_t(partner.y)}, dot});
            }
        }
    });
}

// The signal pairs of cells (i, first) to (i, last - 1), worked out together from their dots.
void signalPairs(const PatternStore &store, Flow flow, const PairTurn &turn, Point centre,
                 double distance, int i, int first, int last, PairTurn::Ends *ends)
{
    constexpr int Chunk = 64;
    Candidate partners[Chunk];
    for (int j = first; j < last; j += Chunk) {
        const auto count = std::size_t(std::min(Chunk, last - j));
        const std::int32_t *xs = &store.DotX(i, j);
        const std::int32_t *ys = &store.DotY(i, j);
        flowPartners(flow, xs, ys, count, centre, distance, partners);
        turn.applyAll(xs, ys, partners, count, ends + (j - first));
    }
    // The next column's dots come next; columns lie too far apart for the processor to guess.
    if (i + 1 < store.DotX.columns())
        for (int j = first; j < last; j += 16) {
            __builtin_prefetch(&store.DotX(i + 1, j));
            __builtin_prefetch(&store.DotY(i + 1, j));
        }
}

// A signal pair depends on nothing but its own cell, so the cores share them.
void placeSignalPairs(PatternStore &store, GridSize grid, const ColumnOfPairs &pairs,
                      const StopFlag &stop)
{
    const auto cells = std::size_t(grid.columns) * std::size_t(grid.rows);
    splitAmongCores(grid.columns, cells, [&](int first, int last) {
        std::vector<PairTurn::Ends> ends(std::size_t(grid.rows));
        for (int i = first; i < last && !stop.requested(); ++i) {
            pairs(i, 0, grid.rows, ends.data()); // noise cells' too, then left unused
            for (int j = 0; j < grid.rows; ++j)
                if (!store.PairStyles(i, j).noise)
                    storePair(store, i, j, ends[std::size_t(j)]);
        }
    });
}

void levelCells(PatternStore &store, GridSize grid, const Stimulus &stimulus, RandomSource &choices,
                std::int64_t shown)
{
    if (PolarityLevels::isOneLevel(stimulus)) {
        // Every end takes the one level, which no choice could change: the cores share the cells.
        const std::uint8_t level = PolarityLevels::fieldLevel(stimulus);
        const auto cells = std::size_t(grid.columns) * std::size_t(grid.rows);
        return splitAmongCores(grid.columns, cells, [&](int first, int last) {
            for (int i = first; i < last; ++i)
                for (int j = 0; j < grid.rows; ++j)
                    if (PairStyle &style = store.PairStyles(i, j); style.shown)
                        style.level1 = style.level2 = level;
        });
    }
    assignLevels(stimulus, choices, shown, [&](auto give) {
        forEachCell(grid, [&](int i, int j) {
            if (PairStyle &style = store.PairStyles(i, j); style.shown)
                give(style.level1, style.level2);
        });
    });
}

} // namespace

// Every choice after the field comes from the choices generator of the field's seed, consumed
// in this order, each step over the cells in drawing order:
//   1. which shown cells are noise (a Selection of shown - signal of the shown cells);
//   2. the partner of each noise pair (noisePartner);
//   3. the levels of the shown pairs (PolarityLevels).
// Nothing here depends on phi or the flow, so changing them keeps the noise; the signal pairs are
// those every cell gets at coherence 100.
void drawSpiral(const Settings &settings, PatternStore &store, Raster &picture, PairStorage storage,
                const StopFlag &stop)
{
    const Stimulus stimulus = settings.stimulus;
    const int type = settings.type;
    checkStimulus(settings);
    picture.setPenColour(grey(stimulus.background));
    picture.setBrushColour(grey(stimulus.background));
    picture.clear(picture.width(), picture.height());
    // Pixel geometry holds whole numbers only (the setting table's rules).
    const auto dotSize = std::int32_t(settings.dotSize);
    const std::int32_t blockX = settings.blockX;
    const std::int32_t blockY = settings.blockY;
    const std::int32_t width = settings.width;
    const std::int32_t height = settings.height;
    const GridSize grid = gridSize(width, height, blockX, blockY);
    const auto distanceField = std::int32_t(settings.distance);
    const auto distance = static_cast<double>(distanceField);
    const auto phi = std::int32_t(settings.phi);
    const PairTurn turn(phi);
    Stimulus recorded = stimulus;
    // As the field was laid.
    recorded.placement = store.LastDrawing.settings.stimulus.placement;
    Settings read = settings;
    read.stimulus = recorded;
    read.randomDotsOnly = false;
    store.LastDrawing = {.hasPairs = true,
                         .seed = store.Seed,
                         .settings = read,
                         .columns = std::max(grid.columns, 0),
                         .rows = std::max(grid.rows, 0)};
    if (grid.isEmpty())
        return;

    // The grid comes from the fields as they are now and may reach beyond the stored field.
    for (Grid *g : {&store.DotX, &store.DotY})
        g->ensure(grid.columns, grid.rows);
    store.PairStyles.ensure(grid.columns, grid.rows);
    const Point centre{std::int32_t(stimulus.centreX.value_or(store.CenterX)),
                       std::int32_t(stimulus.centreY.value_or(store.CenterY))};
    const std::int64_t shown = markShownCells(store, grid, Aperture(stimulus, centre));
    const DotStamp stamp(dotSize, stimulus.dotShape);
    const bool oneLevel = PolarityLevels::isOneLevel(stimulus);
    // Every cell counts, shown or not: a limit that hung on the seed could refuse a batch after
    // some of its drawings were written.
    if (type == 0)
        checkDotWork(2 * std::size_t(grid.columns) * std::size_t(grid.rows), stamp, oneLevel,
                     picture);
    const std::int64_t noise = shown - signalCount(shown, stimulus.coherence);
    // Signal pairs in one level can be drawn as they are worked out, when nothing needs them
    // stored; the cores draw bands of grid rows, which few pairs of a grid reach across.
    const bool stored = storage == PairStorage::Kept || noise > 0 || !oneLevel ||
                        placementOf(recorded) != Placement::JitteredGrid;
    store.LastDrawing.pairsStored = stored;
    if (stored)
        for (Grid *g : {&store.PairX1, &store.PairY1, &store.PairX2, &store.PairY2})
            g->ensure(grid.columns, grid.rows);

    RandomSource choices = RandomSource::forChoices(store.Seed);
    if (noise > 0) { // else every cell is left a signal cell and no choice is drawn
        chooseNoiseCells(store, grid, Selection(choices, noise, shown));
        placeNoisePairs(store, grid, stimulus.noise, distance, picture, choices, stop);
        throwIfStopped(stop);
    }
    const ColumnOfPairs signal = [&](int i, int first, int last, PairTurn::Ends *ends) {
        signalPairs(store, stimulus.flow, turn, centre, distance, i, first, last, ends);
    };
    if (stored)
        placeSignalPairs(store, grid, signal, stop);
    throwIfStopped(stop);
    levelCells(store, grid, stimulus, choices, shown);
    if (stored)
        drawStoredPairs(store, grid, type, stamp,
                        oneLevel ? std::optional(PolarityLevels::fieldLevel(stimulus))
                                 : std::nullopt,
                        picture, stop);
    else
        drawPairsInOneLevel(store, grid, type, stamp, PolarityLevels::fieldLevel(stimulus), signal,
                            picture, stop);
    throwIfStopped(stop);
}

} // namespace glass
