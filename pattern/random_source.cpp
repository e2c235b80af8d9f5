/*
 * Seeds the generators from both 32-bit halves of a 64-bit seed, turns their outputs into
 * fractions and reads seeds from text. The third seed word in forChoices gives it a different seed
 * sequence from the field's.
 */
#include "random_source.h"

#include "printable_text.h"

#include <charconv>
#include <chrono>

static MersenneTwister seededEngine(std::uint64_t seed)
{
    std::seed_seq sequence{std::uint32_t(seed & 0xffffffffu), std::uint32_t(seed >> 32)};
    return MersenneTwister(sequence);
}

RandomSource::RandomSource(std::uint64_t seed) : m_engine(seededEngine(seed)) {}

RandomSource RandomSource::forChoices(std::uint64_t fieldSeed)
{
    std::seed_seq sequence{std::uint32_t(fieldSeed & 0xffffffffu), std::uint32_t(fieldSeed >> 32),
                           std::uint32_t{0x676c6173}};
    return RandomSource(MersenneTwister(sequence));
}

double RandomSource::fraction()
{
    // Two statements fix which output is the high part. It keeps 27 bits and the low part 26, so
    // the largest result is (2^53 - 1) / 2^53, still below 1.
    const auto high = std::uint32_t(m_engine()) >> 5;
    const auto low = std::uint32_t(m_engine()) >> 6;
    return (double(high) * 67108864.0 + double(low)) / 9007199254740992.0;
}

std::uint64_t RandomSource::clockSeed()
{
    using namespace std::chrono;
    return std::uint64_t(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::optional<std::uint64_t> toSeed(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" stops before the x and 2^64 is out of range, so both give nothing.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string notASeed(std::string_view text)
{
    return printable(text) + " is not a seed: a whole number from 0 to 18446744073709551615";
}
