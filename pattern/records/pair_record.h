#pragma once

#include "pattern/geometry/dipoles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glass {

struct PatternStore;

// One pair of a drawing, as its tables list it.
struct PairRow {
    std::int32_t i = 0; // the cell it belongs to
    std::int32_t j = 0;
    Position dot;       // the field's dot, or the dipole's midpoint
    Position end1;      // the partner end, or midpoint + d/2 u
    Position end2;      // the dot end, or midpoint - d/2 u
    bool shown = false; // any of its dots
    bool noise = false;
    std::uint8_t level1 = 0;
    std::uint8_t level2 = 0;
    std::uint8_t shownEnds = 0; // dipoles: bit 0 end 1 shown, bit 1 end 2
    std::int32_t layer = 0;     // of a drawing of layers
    double phase1 = 0;          // Gabor dots' carrier phases at ends 1 and 2, in degrees
    double phase2 = 0;
};

// The pairs of the last drawing of a store, whichever geometry drew them: the cells of its grid
// in drawing order (columns outer, rows inner), or its dipoles. What lists or counts pairs (the
// pairs table, the module's pairs(), the counts) reads them here.
class PairRecord
{
public:
    explicit PairRecord(const PatternStore &store);

    std::size_t size() const { return m_size; }
    // Pairs were drawn over the field, not the field alone; without, only i, j and the dot hold.
    bool hasPairs() const { return m_hasPairs; }
    // Positions on the pixel grid, which the tables list as whole numbers.
    bool wholePositions() const { return !m_dipoles; }
    // Orientation noise was drawn: the tables list each dipole's realised orientation.
    bool hasOrientations() const { return m_orientations; }
    // Drawn in layers: the tables list each pair's layer.
    bool hasLayers() const { return !m_layerStarts.empty(); }
    // Gabor dots of random phases: the tables list each pair's two dots' phases (a fixed phase
    // where a layer gives one, 0 for other dots).
    bool hasPhases() const { return m_phases; }
    // Ends hold only where the drawing kept them (a drawing may draw pairs without storing them);
    // roles, whether shown, and levels always hold.
    bool endsKept() const { return m_endsKept; }

    // Every row, in order.
    template <class Visit> void forEach(Visit visit) const
    {
        if (m_dipoles)
            for (std::size_t n = 0, layer = 0; n < m_size; ++n) {
                while (layer + 1 < m_layerStarts.size() && n >= m_layerStarts[layer + 1])
                    ++layer;
                PairRow row = dipoleRow(n);
                row.layer = std::int32_t(layer);
                if (m_phases)
                    phasesOf(row, layer, n);
                visit(row);
            }
        else
            for (int i = 0; i < m_columns; ++i)
                for (int j = 0; j < m_rows; ++j)
                    visit(cellRow(i, j));
    }

    // Adds what drawingCounts() counts of the pairs, read without the positions their rows carry.
    void countInto(struct DrawingCounts &counts, bool anyLight, std::int32_t light) const;
    // The same of dipoles [first, last) alone.
    void countInto(struct DrawingCounts &counts, bool anyLight, std::int32_t light,
                   std::size_t first, std::size_t last) const;

private:
    PairRow dipoleRow(std::size_t n) const;
    void phasesOf(PairRow &row, std::size_t layer, std::size_t n) const;
    PairRow cellRow(int i, int j) const;

    const PatternStore &m_store;
    bool m_dipoles = false;
    bool m_hasPairs = false;
    bool m_endsKept = false;
    bool m_orientations = false;
    bool m_phases = false;
    int m_columns = 0;
    int m_rows = 0;
    std::size_t m_size = 0;
    std::vector<std::size_t> m_layerStarts; // each layer's first dipole
};

// The pairs table's columns, listed once for the CSV, the module's dict and the help: the cell
// and its dot, the ends where pairs were drawn, the style where a stimulus setting is given, and
// the realised orientation where orientation noise was drawn.
enum class PairColumns { Cell, Ends, Style, Orientation, Layer, Phase };
struct PairColumn {
    const char *name;
    PairColumns group;
};
inline constexpr PairColumn PairTableColumns[] = {
    {"i", PairColumns::Cell},
    {"j", PairColumns::Cell},
    {"dot_x", PairColumns::Cell},
    {"dot_y", PairColumns::Cell},
    {"pair_x1", PairColumns::Ends},
    {"pair_y1", PairColumns::Ends},
    {"pair_x2", PairColumns::Ends},
    {"pair_y2", PairColumns::Ends},
    {"shown", PairColumns::Style},
    {"role", PairColumns::Style},
    {"level1", PairColumns::Style},
    {"level2", PairColumns::Style},
    {"orientation", PairColumns::Orientation},
    {"layer", PairColumns::Layer},
    {"phase1", PairColumns::Phase},
    {"phase2", PairColumns::Phase},
};
// "i,j,dot_x,dot_y": the names of a group's columns, separated by commas.
std::string pairColumnNames(PairColumns group);

// The direction from end 2 to end 1 in degrees, counter-clockwise on the screen, in (-180, 180].
double orientationOf(const PairRow &pair);

// What a drawing realised: its cells, the pairs it drew (any of whose dots is shown), those that
// follow the flow, those whose first end is light, and the dipoles' dots shown.
struct DrawingCounts {
    std::int64_t cells = 0;
    std::int64_t pairsDrawn = 0;
    std::int64_t signalPairs = 0;
    std::int64_t lightPairs = 0;
    std::int64_t dotsShown = 0;
};
DrawingCounts drawingCounts(const PatternStore &store);
// A drawing of layers: the counts of each layer, each by its own levels (cells: its dipoles).
std::vector<DrawingCounts> layerCounts(const PatternStore &store);

// What a drawing of pairs shows none of, which the front ends say: any pair (the picture is the
// background alone), or with a signal region and some coherence, any signal pair.
enum class Missing { Nothing, Pairs, Signal };
Missing missingFrom(const PatternStore &store, const DrawingCounts &counts);

} // namespace glass
