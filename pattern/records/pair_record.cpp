/*
 * Reads the last drawing of a store back as rows and counts, and tells what it shows none of. A
 * PairRecord settles at construction whether the pairs are dipoles or grid cells and which columns
 * hold; its forEach then builds rows through dipoleRow and phasesOf, or through cellRow, while
 * countInto tallies the same pairs without rows. drawingCounts sums layerCounts for a drawing of
 * layers, and missingFrom judges the counts. The record refers to the store instead of copying it,
 * so the store must outlive it and a new drawing needs a new record.
 */
#include "pattern/records/pair_record.h"
#include "base/exact_math.h"

#include "pattern/geometry/signal_region.h"
#include "pattern/random/carrier_phase.h"
#include "pattern/store/pattern_store.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace glass {

PairRecord::PairRecord(const PatternStore &store) : m_store(store)
{
    const DrawingRecord &drawn = store.LastDrawing;
    m_hasPairs = drawn.hasPairs;
    m_endsKept = drawn.hasPairs && drawn.pairsStored;
    // Real points keep their pairs as a list of dipoles; cells whose point did not fit hold none.
    m_dipoles = drawn.dipoles;
    m_orientations = m_dipoles && drawn.settings.stimulus.jitter > 0;
    const auto randomPhases = [](const Stimulus &stimulus) {
        return stimulus.dotShape == DotShape::Gabor && !stimulus.carrierPhase;
    };
    m_phases = m_dipoles && randomPhases(drawn.settings.stimulus);
    for (const LayerRecord &layer : store.Layers) {
        // A single layer with jitter or random phases is enough to turn the flag on for the whole
        // table, even where the drawing's own settings leave it off.
        m_orientations = m_orientations || layer.settings.stimulus.jitter > 0;
        m_phases = m_phases || randomPhases(layer.settings.stimulus);
        // forEach moves on a layer once n reaches the next start, so the starts must ascend: with
        // starts 0 and 100, dipole 99 is in layer 0 and dipole 100 in layer 1.
        m_layerStarts.push_back(layer.first);
    }
    m_columns = drawn.columns;
    m_rows = drawn.rows;
    // Both factors are widened before the product, which could overflow int on a large grid.
    m_size = m_dipoles ? store.Dipoles.size() : std::size_t(m_columns) * std::size_t(m_rows);
}

PairRow PairRecord::dipoleRow(std::size_t n) const
{
    const Dipole &dipole = m_store.Dipoles[n];
    return {dipole.i,        dipole.j,      dipole.middle,
            dipole.end1,     dipole.end2,   dipole.shownEnds != 0,
            dipole.noise,    dipole.level1, dipole.level2,
            dipole.shownEnds};
}

// Works the phases out again from the seed, as the dipoles' rows carry none; for dots other than
// Gabor they stay 0.
void PairRecord::phasesOf(PairRow &row, std::size_t layer, std::size_t n) const
{
    const bool layered = !m_store.Layers.empty();
    const Settings &settings =
        layered ? m_store.Layers[layer].settings : m_store.LastDrawing.settings;
    const Stimulus &stimulus = settings.stimulus;
    if (stimulus.dotShape != DotShape::Gabor)
        return;
    if (stimulus.carrierPhase) {
        row.phase1 = row.phase2 = *stimulus.carrierPhase;
        return;
    }
    const std::uint64_t seed = layered ? m_store.Layers[layer].seed : m_store.LastDrawing.seed;
    // Random phases are numbered within the layer: dipole 130 of a layer that starts at 100 is
    // number 30.
    const std::size_t local = layered ? n - m_store.Layers[layer].first : n;
    constexpr double Degrees = 180 / std::numbers::pi;
    row.phase1 = randomPhase(seed, local, 0) * Degrees;
    // End 2 takes the phase of the group's last dot: with groupDots 4, the row lists dots 0 and 3.
    row.phase2 = randomPhase(seed, local, stimulus.groupDots - 1) * Degrees;
}

// Adds to what counts already holds. Grid cells leave dotsShown as it was; only dipoles record
// which ends are shown.
void PairRecord::countInto(DrawingCounts &counts, bool anyLight, std::int32_t light) const
{
    auto count = [&](bool shown, bool noise, std::uint8_t level1) {
        counts.pairsDrawn += shown;
        counts.signalPairs += shown && !noise;
        counts.lightPairs += shown && anyLight && level1 == light;
    };
    if (m_dipoles) {
        countInto(counts, anyLight, light, 0, m_store.Dipoles.size());
        return;
    }
    for (int i = 0; i < m_columns; ++i)
        for (int j = 0; j < m_rows; ++j) {
            const PairStyle &style = m_store.PairStyles(i, j);
            count(style.shown, style.noise, style.level1);
        }
}

void PairRecord::countInto(DrawingCounts &counts, bool anyLight, std::int32_t light,
                           std::size_t first, std::size_t last) const
{
    for (std::size_t n = first; n < last; ++n) {
        const Dipole &dipole = m_store.Dipoles[n];
        const bool shown = dipole.shownEnds != 0;
        counts.pairsDrawn += shown;
        counts.signalPairs += shown && !dipole.noise;
        counts.lightPairs += shown && anyLight && dipole.level1 == light;
        // One bit per shown end: shownEnds 3 adds two dots but one pair, while 1 or 2 adds one of
        // each.
        counts.dotsShown += std::popcount(unsigned(dipole.shownEnds));
    }
}

PairRow PairRecord::cellRow(int i, int j) const
{
    const PatternStore &s = m_store;
    PairRow row;
    row.i = i;
    row.j = j;
    row.dot = {double(s.DotX(i, j)), double(s.DotY(i, j))};
    // Without pairs the style is not read, and the row keeps its defaults beyond i, j and the dot.
    if (!m_hasPairs)
        return row;
    if (m_endsKept) {
        row.end1 = {double(s.PairX1(i, j)), double(s.PairY1(i, j))};
        row.end2 = {double(s.PairX2(i, j)), double(s.PairY2(i, j))};
    }
    const PairStyle &style = s.PairStyles(i, j);
    row.shown = style.shown;
    row.noise = style.noise;
    row.level1 = style.level1;
    row.level2 = style.level2;
    return row;
}

double orientationOf(const PairRow &pair)
{
    // y grows downwards on the screen, hence the minus: end 1 at (1, -1) and end 2 at (0, 0) give
    // atan2(1, 1), or 45 degrees.
    return exact::atan2(-(pair.end1.y - pair.end2.y), pair.end1.x - pair.end2.x) * 180 /
           std::numbers::pi;
}

DrawingCounts drawingCounts(const PatternStore &store)
{
    const DrawingRecord &drawn = store.LastDrawing;
    const Stimulus &stimulus = drawn.settings.stimulus;
    DrawingCounts counts;
    counts.cells = std::int64_t(drawn.columns) * drawn.rows;
    const PairRecord pairs(store);
    if (!pairs.hasPairs())
        return counts;
    // Layers may differ in polarity and light level, so each is counted by its own settings before
    // the sums are taken.
    if (!store.Layers.empty()) {
        for (const DrawingCounts &layer : layerCounts(store)) {
            counts.pairsDrawn += layer.pairsDrawn;
            counts.signalPairs += layer.signalPairs;
            counts.lightPairs += layer.lightPairs;
            counts.dotsShown += layer.dotsShown;
        }
        return counts;
    }
    // With dark polarity no pair counts as light, even if its level1 happens to equal the light
    // setting.
    const bool anyLight = stimulus.polarity != Polarity::Dark;
    pairs.countInto(counts, anyLight, stimulus.light);
    return counts;
}

std::vector<DrawingCounts> layerCounts(const PatternStore &store)
{
    const PairRecord pairs(store);
    std::vector<DrawingCounts> layers;
    for (const LayerRecord &layer : store.Layers) {
        DrawingCounts counts;
        counts.cells = std::int64_t(layer.dipoles);
        const Stimulus &stimulus = layer.settings.stimulus;
        pairs.countInto(counts, stimulus.polarity != Polarity::Dark, stimulus.light, layer.first,
                        layer.first + layer.dipoles);
        layers.push_back(counts);
    }
    return layers;
}

std::string pairColumnNames(PairColumns group)
{
    std::string names;
    for (const PairColumn &column : PairTableColumns)
        if (column.group == group)
            names += (names.empty() ? "" : ",") + std::string(column.name);
    return names;
}

Missing missingFrom(const PatternStore &store, const DrawingCounts &counts)
{
    if (!store.LastDrawing.hasPairs)
        return Missing::Nothing;
    // Tested before the signal, since a drawing without shown pairs has no signal pairs either.
    if (counts.pairsDrawn == 0)
        return Missing::Pairs;
    const Stimulus &stimulus = store.LastDrawing.settings.stimulus;
    // Zero signal pairs are expected at coherence 0, and without a signal region they are not
    // reported.
    const bool signal = stimulus.coherence > 0 && counts.signalPairs == 0;
    return signal && hasSignalRegion(stimulus) ? Missing::Signal : Missing::Nothing;
}

} // namespace glass
