#pragma once

#include <cstdint>
#include <random>

// Uniform whole numbers from a generator whose sequence the language standard fixes, so a seed
// gives the same field on every machine.
class RandomSource
{
public:
    explicit RandomSource(std::uint64_t seed);

    // 0 <= r < n, for n >= 1, without modulo bias.
    std::int32_t next(std::int32_t n);

    // Milliseconds since the epoch: two draws in the same millisecond share a field.
    static std::uint64_t clockSeed();

private:
    std::mt19937 m_engine;
};
