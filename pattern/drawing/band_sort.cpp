#include "pattern/drawing/band_sort.h"

#include "base/split_among_cores.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace glass {

void EndsByBand::sort(const DipoleList &dipoles, int dots, double reach, int height,
                      const DipoleRegion &reached)
{
    const int bands = (height + BandRows - 1) / BandRows;
    const auto bandsOf = [&](Position at) {
        // Truncation is floor here where it matters: a dot above the canvas starts at row 0
        // either way, and a row either way is spare.
        const int top = std::clamp(int(at.y - reach) - 2, 0, height - 1);
        const int bottom = std::clamp(int(at.y + reach) + 1, 0, height - 1);
        return std::pair{top / BandRows, bottom / BandRows};
    };
    // Dots laid beyond the edges that cannot reach a pixel shown are left out.
    const auto draws = [&](Position at) { return reached.contains(at); };
    constexpr std::uint16_t None = 0xffff;
    // The dipoles in shares, one a core: each share's dots are counted and placed by its core,
    // and a band takes the shares' dots in turn, so the order is the dipoles' on any number.
    const std::size_t count = dipoles.size(), group = std::size_t(dots);
    const auto shares = int(std::clamp<std::size_t>(count / 4096, 1, coreCount()));
    const auto share = [&](int k) { return count * std::size_t(k) / std::size_t(shares); };
    // Each share's counts on cache lines of their own, which the other cores do not write.
    const std::size_t stride = (std::size_t(bands) + 15) / 16 * 16;
    const auto row = [&](int k) { return m_next.data() + std::size_t(k) * stride; };
    m_next.assign(std::size_t(shares) * stride, 0);
    m_reaches.resize(group * count);
    const std::size_t work = 16 * group * count;
    splitAmongCores(shares, work, [&](int firstShare, int lastShare) {
        for (int k = firstShare; k < lastShare; ++k) {
            std::uint32_t *taken = row(k);
            auto *reaches = m_reaches.data() + share(k) * group;
            for (std::size_t n = share(k); n < share(k + 1); ++n)
                for (int j = 0; j < dots; ++j, ++reaches) {
                    const Position at = dotOf(dipoles[n], j, dots);
                    // A dot across the signal region's edge belongs to the other side's field.
                    if (!draws(at) || (dipoles[n].acrossSignalEdge >> j & 1)) {
                        *reaches = {None, None};
                        continue;
                    }
                    const auto [first, last] = bandsOf(at);
                    *reaches = {std::uint16_t(first), std::uint16_t(last)};
                    for (int band = first; band <= last; ++band)
                        ++taken[band];
                }
        }
    });
    // Counts become places: band by band, share by share.
    m_first.assign(std::size_t(bands) + 1, 0);
    std::uint32_t place = 0;
    for (int band = 0; band < bands; ++band) {
        m_first[std::size_t(band)] = place;
        for (int k = 0; k < shares; ++k)
            place += std::exchange(row(k)[band], place);
    }
    m_first.back() = place;
    if (place > m_capacity) {
        m_capacity = place;
        m_ends = std::make_unique<BandDot[]>(m_capacity);
    }
    splitAmongCores(shares, work, [&](int firstShare, int lastShare) {
        for (int k = firstShare; k < lastShare; ++k) {
            std::uint32_t *next = row(k);
            const auto *reaches = m_reaches.data() + share(k) * group;
            for (std::size_t n = share(k); n < share(k + 1); ++n)
                for (int j = 0; j < dots; ++j, ++reaches) {
                    if (reaches->first == None)
                        continue;
                    const Dipole &dipole = dipoles[n];
                    // A group's dots take the pair's levels in turn: opposite polarity
                    // alternates.
                    const BandDot dot{dotOf(dipole, j, dots),
                                      j % 2 == 0 ? dipole.level1 : dipole.level2, std::uint8_t(j),
                                      std::uint32_t(n)};
                    for (int band = reaches->first; band <= reaches->second; ++band)
                        m_ends[next[band]++] = dot;
                }
        }
    });
}

} // namespace glass
