#include "pattern/random/life_generator.h"

namespace glass {

namespace {

std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

} // namespace

LifeGenerator::LifeGenerator(std::uint64_t seed, std::uint64_t dipole, std::uint64_t generation)
    : m_state(mix(mix(mix(seed) ^ dipole) ^ generation))
{}

double LifeGenerator::fraction()
{
    m_state += 0x9e3779b97f4a7c15u;
    return double(mix(m_state) >> 11) * 0x1p-53;
}

std::int64_t generationOf(std::int64_t frame, std::int64_t dipole, std::int64_t lifetime)
{
    // floor((k + n mod L) / L) without forming k + n mod L, which overflows for frames near
    // 2^63; the same for every frame from 0.
    return frame / lifetime + (frame % lifetime + dipole % lifetime) / lifetime;
}

} // namespace glass
