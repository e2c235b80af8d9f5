#pragma once

#include "pattern/random/mersenne_twister.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glass {

// Uniform whole numbers from a generator whose sequence the language standard fixes, so a seed
// gives the same field on every machine.
class RandomSource
{
public:
    // The generator of the random dot field.
    explicit RandomSource(std::uint64_t seed);
    // The generator of every choice a drawing makes after the field, from the field's seed:
    // mt19937 seeded by seed_seq{low 32 bits, high 32 bits, 0x676c6173}, where the field's
    // generator has seed_seq{low 32 bits, high 32 bits}.
    static RandomSource forChoices(std::uint64_t fieldSeed);

    // A bound to draw below again and again, with its divisions worked out once.
    class Bound
    {
    public:
        explicit Bound(std::int32_t n) : m_n(std::uint32_t(n))
        {
            assert(n >= 1);
            m_rejectFrom = (0u - m_n) % m_n; // 2^32 mod n
            m_inverse = ~std::uint64_t{0} / m_n + 1;
        }

    private:
        friend class RandomSource;
        // draw mod n, as a multiplication: exact for every 32-bit draw and n (Lemire's fastmod)
        std::uint32_t residue(std::uint32_t draw) const
        {
            __extension__ using Wide = unsigned __int128;
            return std::uint32_t((Wide(m_inverse * draw) * m_n) >> 64);
        }
        bool isPowerOfTwo() const { return (m_n & (m_n - 1)) == 0; }
        std::uint32_t m_n;
        std::uint32_t m_rejectFrom = 0;
        std::uint64_t m_inverse = 0;
    };

    // 0 <= r < n, for n >= 1, without modulo bias: the lowest residue of one 32-bit output,
    // outputs below 2^32 mod n drawn again.
    std::int32_t next(const Bound &bound)
    {
        std::uint32_t draw;
        do
            draw = m_engine();
        while (draw < bound.m_rejectFrom);
        return std::int32_t(bound.residue(draw));
    }
    // The same for a bound drawn below once: one division instead of a Bound's two. Rejected
    // draws lie below 2^32 mod n, itself below n, so that is worked out only for draws below n.
    std::int32_t next(std::int32_t n)
    {
        assert(n >= 1);
        const auto bound = std::uint32_t(n);
        std::uint32_t draw = m_engine();
        if (draw < bound) {
            const std::uint32_t rejectFrom = (0u - bound) % bound; // 2^32 mod n
            while (draw < rejectFrom)
                draw = m_engine();
        }
        return std::int32_t(draw % bound);
    }
    // as[n] = next(a), then bs[n] = next(b), for n = 0 .. count - 1; runs of draws that neither
    // bound rejects are worked out together.
    void nextPairs(const Bound &a, const Bound &b, std::int32_t *as, std::int32_t *bs,
                   std::size_t count);
    // 0 <= r < 1 in steps of 2^-53, from two outputs a, b: ((a >> 5) * 2^26 + (b >> 6)) / 2^53.
    double fraction();

    // Nanoseconds since the epoch, or one more than the last seed it gave where the clock has
    // not moved on: every call of a process gets a seed of its own, from any thread.
    static std::uint64_t clockSeed();

private:
    explicit RandomSource(MersenneTwister engine) : m_engine(engine) {}

    MersenneTwister m_engine;
};

// A seed written as a whole number from 0 to 2^64 - 1: decimal digits, optional surrounding
// blanks; nothing otherwise.
std::optional<std::uint64_t> toSeed(std::string_view text);
// "'<text>' is not a seed: a whole number from 0 to 18446744073709551615"
std::string notASeed(std::string_view text);

} // namespace glass
