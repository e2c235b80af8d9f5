#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace glass {

// Gaussian dots are drawn by the subpixel geometry alone; the stamps here are squares and discs.
// Gabor dots are a Gaussian times a carrier, DoG dots a balanced difference of Gaussians; both
// carry signed contrast about the background.
enum class DotShape { Square, Round, Gaussian, Gabor, Dog };

// The pixels one dot of a size and shape sets, as a span of columns per row of its s x s square.
// A round dot keeps the pixels whose centres lie in the square's inscribed circle:
// (2px + 1 - 2x - s)^2 + (2py + 1 - 2y - s)^2 <= s^2 for the dot at (x, y).
class DotStamp
{
public:
    DotStamp(std::int32_t size, DotShape shape);

    std::int32_t size() const { return m_size; }
    DotShape shape() const { return m_shape; }

    // Columns [first, second) of row r (0 <= r < size), as offsets from the dot's left edge.
    std::pair<std::int64_t, std::int64_t> span(std::int64_t row) const
    {
        if (m_shape == DotShape::Square)
            return {0, m_size};
        if (std::size_t(row) < m_spans.size())
            return m_spans[std::size_t(row)];
        return roundSpan(row);
    }

private:
    std::pair<std::int64_t, std::int64_t> roundSpan(std::int64_t row) const;

    std::int32_t m_size;
    DotShape m_shape;
    // Rows of small round dots, worked out once; huge ones are worked out per visible row.
    std::vector<std::pair<std::int64_t, std::int64_t>> m_spans;
};

} // namespace glass
