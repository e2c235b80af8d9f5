#pragma once

#include "pattern/geometry/dipoles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace glass {

// Rows of the field drawn together, while they are in the cache: a band of a 1920-pixel frame
// is 480 KiB. Fewer bands, fewer dots drawn into two.
inline constexpr int BandRows = 64;

// Each dot as a band draws it, kept beside the others of its band: the dipoles, laid in any
// order, are not read again while the bands are drawn.
struct BandDot {
    Position at;
    std::uint8_t level = 0;
    std::uint8_t dot = 0;     // its place in its group
    std::uint32_t dipole = 0; // its dipole's place in the list
};

// The dots that reach into each band, in drawing order (a group's dots in turn, end 1 first, of
// each dipole in turn): dot n of band b is ends[first[b] + n]. Its memory is the thread's, kept
// from one drawing to the next: fresh pages each frame cost more than sorting the dots.
class EndsByBand
{
public:
    void sort(const DipoleList &dipoles, int dots, double reach, int height,
              const DipoleRegion &reached);
    int bands() const { return int(m_first.size()) - 1; }
    std::span<const BandDot> band(int b) const
    {
        const auto n = std::size_t(b);
        return {m_ends.get() + m_first[n], m_first[n + 1] - m_first[n]};
    }
    std::size_t size() const { return m_first.empty() ? 0 : m_first.back(); }
    // Lets go of more memory than a moderate drawing takes.
    void trim()
    {
        if (m_capacity > (std::size_t(1) << 19))
            *this = {};
    }

private:
    std::vector<std::uint32_t> m_first;
    // Per share of the dipoles: how many dots each band takes from it, then where they go.
    std::vector<std::uint32_t> m_next;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> m_reaches; // each dot's bands
    std::unique_ptr<BandDot[]> m_ends;
    std::size_t m_capacity = 0;
};

} // namespace glass
