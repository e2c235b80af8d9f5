#include "pattern/random/mersenne_twister.h"

#include <algorithm>

namespace glass {

namespace {

constexpr int Shift = 397; // the word each new word takes its third part from

std::uint32_t twist(std::uint32_t word, std::uint32_t next, std::uint32_t far)
{
    const std::uint32_t y = (word & 0x80000000u) | (next & 0x7fffffffu);
    return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
}

} // namespace

MersenneTwister::MersenneTwister(std::seed_seq &seeds)
{
    seeds.generate(m_state.begin(), m_state.end());
    // As the standard engine does, a state whose significant bits are all zero is replaced.
    const bool allZero = (m_state[0] & 0x80000000u) == 0 &&
                         std::all_of(m_state.begin() + 1, m_state.end(),
                                     [](std::uint32_t word) { return word == 0; });
    if (allZero)
        m_state[0] = 0x80000000u;
}

void MersenneTwister::refill()
{
    std::uint32_t *x = m_state.data();
    // Each word depends on words at least 227 places away, so every loop vectorises.
    constexpr int Split = StateSize - Shift;
    for (int i = 0; i < Split; ++i)
        x[i] = twist(x[i], x[i + 1], x[i + Shift]);
    for (int i = Split; i < StateSize - 1; ++i)
        x[i] = twist(x[i], x[i + 1], x[i - Split]);
    x[StateSize - 1] = twist(x[StateSize - 1], x[0], x[Shift - 1]);
    for (int i = 0; i < StateSize; ++i) {
        std::uint32_t y = x[i];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        m_outputs[std::size_t(i)] = y;
    }
    m_next = 0;
}

} // namespace glass
