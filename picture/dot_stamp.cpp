#include "picture/dot_stamp.h"

#include <cmath>

namespace glass {

static constexpr std::int32_t CachedSize = 4096;

DotStamp::DotStamp(std::int32_t size, DotShape shape) : m_size(size), m_shape(shape)
{
    if (shape == DotShape::Round && size > 0 && size <= CachedSize)
        for (std::int32_t row = 0; row < size; ++row)
            m_spans.push_back(roundSpan(row));
}

// Largest q with q * q <= value, exactly.
static std::int64_t squareRootFloor(std::int64_t value)
{
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<long double>(value)));
    while (root * root > value)
        --root;
    while ((root + 1) * (root + 1) <= value)
        ++root;
    return root;
}

std::pair<std::int64_t, std::int64_t> DotStamp::roundSpan(std::int64_t row) const
{
    // Column t is in when |2t + 1 - s| <= q, q = floor(sqrt(s^2 - v^2)) with v = 2r + 1 - s:
    // s - 1 - q <= 2t <= s - 1 + q, halved inwards.
    const std::int64_t s = m_size;
    const std::int64_t v = 2 * row + 1 - s;
    const std::int64_t q = squareRootFloor(s * s - v * v);
    const std::int64_t low = s - 1 - q;
    const std::int64_t first = low <= 0 ? 0 : (low + 1) / 2;
    const std::int64_t last = (s - 1 + q) / 2; // inclusive
    return {first, last + 1};
}

} // namespace glass
