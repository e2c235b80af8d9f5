/*
 * Draws many equal squares in one top-to-bottom sweep instead of one by one, and estimates when
 * that pays. fillSquares sorts the clipped squares by the row where they enter and the row where
 * they leave, then keeps a running count of cover per column, so each pixel is written at most
 * once however many squares overlap there.
 */
#include "picture/raster.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace glass {

bool Raster::dotsOverlapHeavily(std::size_t count, std::int32_t size) const
{
    if (size <= 0)
        return false;
    // True once the squares' summed area exceeds four pictures: on 100 x 100 with size 20, 101
    // dots pass and 100 do not. Doubles keep the products from overflowing.
    const double area = double(std::min(size, m_width)) * double(std::min(size, m_height));
    return double(count) * area > 4.0 * double(m_width) * double(m_height);
}

namespace {

// A square clipped to the picture: columns [x0, x1), rows [y0, y1).
struct Clipped {
    std::int64_t x0, x1, y0, y1;
    bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
};

Clipped clip(Point corner, std::int32_t size, int width, int height)
{
    return {std::max<std::int64_t>(corner.x, 0),
            std::min<std::int64_t>(std::int64_t{corner.x} + size, width),
            std::max<std::int64_t>(corner.y, 0),
            std::min<std::int64_t>(std::int64_t{corner.y} + size, height)};
}

// The squares in the order of a row of each, by counting: order[first[r] .. first[r + 1]) are
// those whose row is r.
struct RowOrder {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> order;
};

// A counting sort; a negative row leaves the square out. Rows 0 to height are accepted, hence
// height + 2 entries. Rows 0, 2, 2 with height 3 give first = 0, 1, 1, 3, 3, so row 2 owns order[1
// .. 3). rowOf runs twice per square and must answer alike both times.
template <class RowOf> RowOrder orderByRow(std::size_t count, int height, RowOf rowOf)
{
    RowOrder rows{std::vector<std::uint32_t>(std::size_t(height) + 2, 0), {}};
    for (std::size_t i = 0; i < count; ++i)
        if (const std::int64_t row = rowOf(i); row >= 0)
            ++rows.first[std::size_t(row) + 1];
    for (std::size_t r = 1; r < rows.first.size(); ++r)
        rows.first[r] += rows.first[r - 1];
    rows.order.resize(rows.first.back());
    std::vector<std::uint32_t> next(rows.first.begin(), rows.first.end() - 1);
    for (std::size_t i = 0; i < count; ++i)
        if (const std::int64_t row = rowOf(i); row >= 0)
            rows.order[next[std::size_t(row)]++] = std::uint32_t(i);
    return rows;
}

} // namespace

void Raster::fillSquares(std::size_t count, std::int32_t size,
                         const std::function<Point(std::size_t)> &corner)
{
    assert(m_pen == m_brush && count <= UINT32_MAX);
    if (size <= 0)
        return;
    auto clipped = [&](std::size_t i) { return clip(corner(i), size, m_width, m_height); };
    // Each square enters the sweep at its first row and leaves it after its last.
    const RowOrder enters = orderByRow(count, m_height, [&](std::size_t i) {
        const Clipped c = clipped(i);
        return c.isEmpty() ? -1 : c.y0;
    });
    const RowOrder leaves = orderByRow(count, m_height, [&](std::size_t i) {
        const Clipped c = clipped(i);
        // y1 is exclusive, so it can equal the height; the sweep never reaches that row.
        return c.isEmpty() ? -1 : c.y1;
    });

    // How many squares cover each column of the row being swept, kept as differences.
    std::vector<std::int32_t> change(std::size_t(m_width) + 1, 0);
    // A square over columns [2, 5) adds delta at 2 and takes it away at 5, so the running sum
    // changes for columns 2 to 4 only. x1 may equal the width, hence the extra entry in change.
    auto update = [&](const RowOrder &rows, int row, std::int32_t delta) {
        for (auto k = rows.first[std::size_t(row)]; k < rows.first[std::size_t(row) + 1]; ++k) {
            const Clipped c = clipped(rows.order[k]);
            change[std::size_t(c.x0)] += delta;
            change[std::size_t(c.x1)] -= delta;
        }
    };
    const auto brush = std::uint8_t(m_brush);
    std::size_t active = 0;
    for (int y = 0; y < m_height; ++y) {
        update(leaves, y, -1);
        update(enters, y, +1);
        active += enters.first[std::size_t(y) + 1] - enters.first[std::size_t(y)];
        active -= leaves.first[std::size_t(y) + 1] - leaves.first[std::size_t(y)];
        // With no square active the differences are all zero, so the row needs no scan.
        if (active == 0)
            continue;
        std::uint8_t *pixels = m_pixels.get() + rowOffset(y);
        std::int32_t cover = 0;
        for (int x = 0; x < m_width; ++x) {
            cover += change[std::size_t(x)];
            if (cover > 0)
                pixels[x] = brush;
        }
    }
}

} // namespace glass
