/*
 * Wraps the Mersenne Twister with the draws a pattern needs, and makes, reads and refuses seeds.
 * Every draw advances the one engine, so results depend on the order of calls. nextPairs() works
 * in bulk on the outputs already made, yet must use them up exactly as alternating next(a) and
 * next(b) would.
 */
#include "pattern/random/random_source.h"

#include "base/printable_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>

namespace glass {

static MersenneTwister seededEngine(std::uint64_t seed)
{
    const std::uint32_t seeds[] = {std::uint32_t(seed & 0xffffffffu), std::uint32_t(seed >> 32)};
    return MersenneTwister(seeds);
}

RandomSource::RandomSource(std::uint64_t seed) : m_engine(seededEngine(seed)) {}

RandomSource RandomSource::forChoices(std::uint64_t fieldSeed)
{
    // The third word gives the choices a stream apart from the field's under the same seed.
    const std::uint32_t seeds[] = {std::uint32_t(fieldSeed & 0xffffffffu),
                                   std::uint32_t(fieldSeed >> 32), std::uint32_t{0x676c6173}};
    return RandomSource(MersenneTwister(seeds));
}

double RandomSource::fraction()
{
    // 27 high bits and 26 low bits make a 53-bit whole number, divided by 2^53, so the result
    // stays below 1. Separate statements fix which draw comes first.
    const auto high = std::uint32_t(m_engine()) >> 5;
    const auto low = std::uint32_t(m_engine()) >> 6;
    return (double(high) * 67108864.0 + double(low)) / 9007199254740992.0;
}

std::uint64_t RandomSource::clockSeed()
{
    // Nanoseconds, made later than any seed this process had, so no two drawings share a field
    // however quickly they follow each other.
    static std::atomic<std::uint64_t> last{0};
    using namespace std::chrono;
    const auto now =
        std::uint64_t(duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
    std::uint64_t previous = last.load();
    std::uint64_t seed;
    // A failed exchange reloads previous, so the next try again exceeds the latest seed handed
    // out.
    do
        seed = std::max(now, previous + 1);
    while (!last.compare_exchange_weak(previous, seed));
    return seed;
}

std::optional<std::uint64_t> toSeed(std::string_view text)
{
    // Surrounding blanks, as every whole number takes them.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A sign, a value past 64 bits or trailing text such as "12x" is refused.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string notASeed(std::string_view text)
{
    return printable(text) + " is not a seed: a whole number from 0 to 18446744073709551615";
}

void RandomSource::nextPairs(const Bound &a, const Bound &b, std::int32_t *as, std::int32_t *bs,
                             std::size_t count)
{
    std::size_t n = 0;
    while (n < count) {
        const std::span<const std::uint32_t> outputs = m_engine.pending();
        // The whole pairs at hand, up to the first draw a bound rejects.
        std::size_t run = std::min(outputs.size() / 2, count - n);
        if (a.m_rejectFrom != 0 || b.m_rejectFrom != 0)
            for (std::size_t k = 0; k < run; ++k)
                if (outputs[2 * k] < a.m_rejectFrom || outputs[2 * k + 1] < b.m_rejectFrom) {
                    // The rejected pair stays unconsumed, for next() to draw from the same
                    // outputs.
                    run = k;
                    break;
                }
        if (a.isPowerOfTwo() && b.isPowerOfTwo()) // the remainder is the low bits
            for (std::size_t k = 0; k < run; ++k) {
                // For a bound of 8, x & 7 equals x mod 8.
                as[n + k] = std::int32_t(outputs[2 * k] & (a.m_n - 1));
                bs[n + k] = std::int32_t(outputs[2 * k + 1] & (b.m_n - 1));
            }
        else
            for (std::size_t k = 0; k < run; ++k) {
                as[n + k] = std::int32_t(a.residue(outputs[2 * k]));
                bs[n + k] = std::int32_t(b.residue(outputs[2 * k + 1]));
            }
        m_engine.skip(2 * run);
        n += run;
        // With one output left, run is 0: next(a) takes it and next(b) refills, so the loop still
        // advances.
        if (n < count) { // a rejected draw, or a pair across a refill: one by one
            as[n] = next(a);
            bs[n] = next(b);
            ++n;
        }
    }
}

} // namespace glass
