#include "pattern/records/pair_record.h"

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
    // Subpixel geometry keeps its pairs as a list of dipoles; cells whose point did not fit hold
    // none.
    m_dipoles = drawn.hasPairs && drawn.settings.stimulus.geometry == Geometry::Subpixel;
    m_orientations = m_dipoles && drawn.settings.stimulus.jitter > 0;
    m_columns = drawn.columns;
    m_rows = drawn.rows;
    m_size = m_dipoles ? store.Dipoles.size() : std::size_t(m_columns) * std::size_t(m_rows);
}

PairRow PairRecord::dipoleRow(std::size_t n) const
{
    const Dipole &dipole = m_store.Dipoles[n];
    return {dipole.i,
            dipole.j,
            dipole.middle,
            dipole.end1,
            dipole.end2,
            dipole.shownEnds != 0,
            dipole.noise,
            dipole.level1,
            dipole.level2,
            dipole.shownEnds};
}

PairRow PairRecord::cellRow(int i, int j) const
{
    const PatternStore &s = m_store;
    PairRow row;
    row.i = i;
    row.j = j;
    row.dot = {double(s.DotX(i, j)), double(s.DotY(i, j))};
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
    return std::atan2(-(pair.end1.y - pair.end2.y), pair.end1.x - pair.end2.x) * 180 /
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
    const bool anyLight = stimulus.polarity != Polarity::Dark;
    pairs.forEach([&](const PairRow &pair) {
        counts.pairsDrawn += pair.shown;
        counts.signalPairs += pair.shown && !pair.noise;
        counts.lightPairs += pair.shown && anyLight && pair.level1 == stimulus.light;
        counts.dotsShown += std::popcount(unsigned(pair.shownEnds));
    });
    return counts;
}

} // namespace glass
