/*
 * Writes the recorded pairs as CSV rows through a buffer. The safe file writer hands over a byte
 * sink, the header and then each row are gathered as text, and full buffers go to the sink, with a
 * last flush for the remainder. The optional column groups are chosen by the same conditions in
 * the header and in the rows, and both must keep the same order.
 */
#include "plan/pairs_csv.h"

#include "base/user_error.h"
#include "pattern/records/pair_record.h"
#include "picture/safe_file.h"

#include <cassert>
#include <charconv>
#include <string>

namespace glass {

namespace {

// Gathers rows and hands them to the sink in large pieces. It holds the sink by reference, so the
// sink must outlive it, and it has no destructor that flushes: the caller does that.
class CsvWriter
{
public:
    // The limit is tested only at the end of a row, so the buffer gets room for a row that runs
    // past it.
    explicit CsvWriter(const ByteSink &sink) : m_sink(sink) { m_buffer.reserve(Capacity + 256); }

    void text(const char *text) { m_buffer += text; }
    void number(std::int64_t value)
    {
        // The longest 64-bit number, -9223372036854775808, takes 20 characters, so the conversion
        // always fits.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        m_buffer.append(digits, result.ptr);
    }
    // The shortest decimal that reads back to the same double.
    void decimal(double value)
    {
        // The shortest form of a double takes at most 24 characters, as -2.2250738585072014e-308
        // does.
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

void savePairsCsv(const PairRecord &pairs, bool withStyles, const std::string &fileName)
{
    // Rows with pairs read both ends, so a record that has pairs must have kept them.
    assert(!pairs.hasPairs() || pairs.size() == 0 || pairs.endsKept());
    writeFileSafely(fileName, [&](const ByteSink &sink) {
        CsvWriter csv(sink);
        std::string header =
            pairColumnNames(PairColumns::Cell) + "," + pairColumnNames(PairColumns::Ends);
        if (withStyles)
            header += "," + pairColumnNames(PairColumns::Style);
        if (pairs.hasOrientations())
            header += "," + pairColumnNames(PairColumns::Orientation);
        if (pairs.hasLayers())
            header += "," + pairColumnNames(PairColumns::Layer);
        if (pairs.hasPhases())
            header += "," + pairColumnNames(PairColumns::Phase);
        csv.text(header.c_str());
        csv.endRow();
        const bool whole = pairs.wholePositions();
        // Puts a comma before each coordinate, so it can follow any field and leaves none behind.
        auto position = [&](Position at) {
            csv.text(",");
            whole ? csv.number(std::int64_t(at.x)) : csv.decimal(at.x);
            csv.text(",");
            whole ? csv.number(std::int64_t(at.y)) : csv.decimal(at.y);
        };
        pairs.forEach([&](const PairRow &pair) {
            csv.number(pair.i);
            csv.text(",");
            csv.number(pair.j);
            position(pair.dot);
            if (!pairs.hasPairs()) {
                // One comma for each empty column: four for the two ends, and four more for shown,
                // role and the two levels.
                csv.text(withStyles ? ",,,,,,,," : ",,,,");
                return csv.endRow();
            }
            position(pair.end1);
            position(pair.end2);
            if (withStyles) {
                csv.text(pair.shown ? ",1," : ",0,");
                csv.text(pair.noise ? "noise," : "signal,");
                csv.number(pair.level1);
                csv.text(",");
                csv.number(pair.level2);
            }
            if (pairs.hasOrientations()) {
                csv.text(",");
                csv.decimal(orientationOf(pair));
            }
            if (pairs.hasLayers()) {
                csv.text(",");
                csv.number(pair.layer);
            }
            if (pairs.hasPhases()) {
                csv.text(",");
                csv.decimal(pair.phase1);
                csv.text(",");
                csv.decimal(pair.phase2);
            }
            csv.endRow();
        });
        // Sends the rows gathered since the last full buffer; a small file is written by this call
        // alone.
        csv.flush();
    });
}

} // namespace glass
