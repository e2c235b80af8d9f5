/*
 * Writes the points and pairs of the last drawing in a pattern store as CSV, through a small
 * buffered writer that passes text to the sink in blocks of about 64 KiB. There are two layouts of
 * rows under one header: with pairs and subpixel geometry a row comes from a dipole and holds
 * decimals, otherwise a row comes from a grid cell and holds whole numbers. Both must end with a
 * flush, as the writer does not flush when it is destroyed.
 */
#include "render/pairs_csv.h"

#include "base/user_error.h"
#include "pattern/store/pattern_store.h"
#include "picture/safe_file.h"

#include <cassert>
#include <charconv>
#include <string>

namespace glass {

namespace {

class CsvWriter
{
public:
    // The sink is kept by reference and must outlive the writer. The 256 bytes beyond Capacity
    // leave room for the row that crosses the limit, so the buffer need not grow for it.
    explicit CsvWriter(const ByteSink &sink) : m_sink(sink) { m_buffer.reserve(Capacity + 256); }

    void text(const char *text) { m_buffer += text; }
    void number(std::int64_t value)
    {
        // The longest value, -9223372036854775808, takes 20 characters.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_buffer.append(digits, result.ptr);
    }
    // The shortest decimal that reads back to the same double.
    void decimal(double value)
    {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_buffer.append(digits, result.ptr);
    }
    void endRow()
    {
        m_buffer += '\n';
        if (m_buffer.size() >= Capacity)
            flush();
    }
    void flush()
    {
        m_sink(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr std::size_t Capacity = 1 << 16;
    const ByteSink &m_sink;
    std::string m_buffer;
};

} // namespace

void savePairsCsv(const PatternStore &store, GridSize grid, bool withPairs, bool withStyles,
                  const std::string &fileName)
{
    // The pair columns are read from the store, so the drawing must have kept its pairs; an empty
    // grid has none to read.
    assert(!withPairs || grid.isEmpty() || store.LastDrawing.pairsStored);
    writeFileSafely(fileName, [&](const ByteSink &sink) {
        CsvWriter csv(sink);
        csv.text("i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2");
        if (withStyles)
            csv.text(",shown,role,level1,level2");
        csv.endRow();
        if (withPairs && store.LastDrawing.settings.stimulus.get().geometry == Geometry::Subpixel) {
            // A row per dipole: cells whose point did not fit hold none.
            for (const Dipole &dipole : store.Dipoles) {
                csv.number(dipole.i);
                csv.text(",");
                csv.number(dipole.j);
                // This order fills dot_x and dot_y from the middle, then the columns of pair ends
                // 1 and 2.
                for (const Position &at : {dipole.middle, dipole.end1, dipole.end2}) {
                    csv.text(",");
                    csv.decimal(at.x);
                    csv.text(",");
                    csv.decimal(at.y);
                }
                if (withStyles) {
                    // The shown column is 1 for all dipoles, since the list holds no mark for
                    // hidden ones.
                    csv.text(dipole.noise ? ",1,noise," : ",1,signal,");
                    csv.number(dipole.level1);
                    csv.text(",");
                    csv.number(dipole.level2);
                }
                csv.endRow();
            }
            csv.flush();
            return;
        }
        for (int i = 0; i < grid.columns; ++i)
            for (int j = 0; j < grid.rows; ++j) {
                for (std::int64_t value :
                     {std::int64_t{i}, std::int64_t{j}, std::int64_t{store.DotX(i, j)},
                      std::int64_t{store.DotY(i, j)}}) {
                    csv.number(value);
                    csv.text(",");
                }
                if (withPairs) {
                    csv.number(store.PairX1(i, j));
                    csv.text(",");
                    csv.number(store.PairY1(i, j));
                    csv.text(",");
                    csv.number(store.PairX2(i, j));
                    csv.text(",");
                    csv.number(store.PairY2(i, j));
                } else {
                    // The row already ends in a comma, so three more make four empty columns:
                    // 3,4,120,88,,,,
                    csv.text(",,,");
                }
                if (withStyles && withPairs) {
                    const PairStyle &style = store.PairStyles(i, j);
                    // No comma follows the last pair value, so the style columns bring their own.
                    csv.text(style.shown ? ",1," : ",0,");
                    csv.text(style.noise ? "noise," : "signal,");
                    csv.number(style.level1);
                    csv.text(",");
                    csv.number(style.level2);
                } else if (withStyles) {
                    csv.text(",,,,");
                }
                csv.endRow();
            }
        // endRow passes on full buffers only; the rows since then go out here.
        csv.flush();
    });
}

} // namespace glass
