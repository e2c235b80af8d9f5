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

// What std::seed_seq(seeds).generate() puts in a state of the twister's size, by the standard's
// own steps, but with indices that wrap by a comparison where the library divides: its 3,700
// divisions cost more than drawing a small picture's field.
void generateSeedSequence(std::span<const std::uint32_t> seeds,
                          std::array<std::uint32_t, MersenneTwister::StateSize> &state)
{
    constexpr std::size_t n = MersenneTwister::StateSize;
    constexpr std::size_t t = 11; // for n >= 623
    constexpr std::size_t p = (n - t) / 2;
    constexpr std::size_t q = p + t;
    const std::size_t s = seeds.size();
    const std::size_t m = std::max(s + 1, n);
    auto mixed = [](std::uint32_t x) { return x ^ (x >> 27); };
    state.fill(0x8b8b8b8bu);
    std::uint32_t *b = state.data();
    // k mod n, (k + p) mod n, (k + q) mod n and (k - 1) mod n, moved on together.
    std::size_t at = 0, atP = p, atQ = q, before = n - 1;
    auto step = [&] {
        before = at;
        at = at + 1 == n ? 0 : at + 1;
        atP = atP + 1 == n ? 0 : atP + 1;
        atQ = atQ + 1 == n ? 0 : atQ + 1;
    };
    for (std::size_t k = 0; k < m; ++k, step()) {
        const std::uint32_t r1 = 1664525u * mixed(b[at] ^ b[atP] ^ b[before]);
        const std::uint32_t r2 = r1 + (k == 0   ? std::uint32_t(s)
                                       : k <= s ? std::uint32_t(at) + seeds[k - 1]
                                                : std::uint32_t(at));
        b[atP] += r1;
        b[atQ] += r2;
        b[at] = r2;
    }
    for (std::size_t k = m; k < m + n; ++k, step()) {
        const std::uint32_t r3 = 1566083941u * mixed(b[at] + b[atP] + b[before]);
        const std::uint32_t r4 = r3 - std::uint32_t(at);
        b[atP] ^= r3;
        b[atQ] ^= r4;
        b[at] = r4;
    }
}

} // namespace

MersenneTwister::MersenneTwister(std::span<const std::uint32_t> seeds)
{
    generateSeedSequence(seeds, m_state);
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
