/*
 * Unsigned products wrap modulo 2^64, and the odd multipliers keep a seed's different frames above
 * 0 apart.
 */
#include "pattern/random/frame_seed.h"

namespace glass {

std::uint64_t frameSeed(std::uint64_t seed, std::int64_t frame)
{
    if (frame == 0)
        return seed;
    std::uint64_t z = seed + std::uint64_t(frame) * 0x9e3779b97f4a7c15u;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

} // namespace glass
