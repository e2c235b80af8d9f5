#include "picture/run_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace glass;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs `input` handed over in parts of `part` bytes.
Bytes pack(const Bytes &input, std::size_t part, std::size_t expected)
{
    Bytes packed;
    RunDeflate deflate([&](const std::uint8_t *data,
                           std::size_t size) { packed.insert(packed.end(), data, data + size); },
                       expected);
    for (std::size_t at = 0; at < input.size(); at += part)
        deflate.add(input.data() + at, std::min(part, input.size() - at));
    deflate.finish();
    return packed;
}

Bytes unpack(const Bytes &packed, std::size_t size)
{
    Bytes out(size + 1);
    uLongf length = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &length, packed.data(), uLong(packed.size())), Z_OK);
    out.resize(length);
    return out;
}

// Stretches of one byte whose lengths cross every boundary of a run's code (1, 2, 3, 258, 259,
// 516, ...), a byte of noise here and there, and long stretches that fill several blocks.
Bytes stretches(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    const std::size_t lengths[] = {1, 2, 3, 4, 10, 257, 258, 259, 260, 515, 516, 517, 40000};
    while (bytes.size() < size) {
        const std::uint8_t byte = random() % 3 == 0 ? std::uint8_t(random()) : 255;
        bytes.insert(bytes.end(), lengths[random() % std::size(lengths)], byte);
    }
    bytes.resize(size);
    return bytes;
}

TEST(RunDeflate, ZlibUnpacksWhatWasAddedInAnyParts)
{
    std::mt19937 random(7);
    Bytes noise(300000);
    for (auto &byte : noise)
        byte = std::uint8_t(random());
    // Byte k as often as the k-th Fibonacci number, shuffled: the best code would need far more
    // than deflate's 15 bits for the rarest.
    Bytes skewed;
    for (std::size_t k = 0, a = 1, b = 1; k < 26; ++k, b = a + b, a = b - a)
        skewed.insert(skewed.end(), a, std::uint8_t(k * 7));
    std::shuffle(skewed.begin(), skewed.end(), random);
    const struct {
        const char *name;
        Bytes input;
    } cases[] = {
        {"codes longer than deflate allows", skewed},
        {"empty", {}},
        {"one byte", {42}},
        {"one level", Bytes(1000000, 255)},
        {"noise, a literal each, several blocks", noise},
        {"stretches", stretches(700000, 1)},
        {"short stretches", stretches(5000, 2)},
    };
    for (const auto &c : cases)
        for (std::size_t part :
             {std::size_t{1}, std::size_t{7}, std::size_t{601}, c.input.size() + 1})
            for (std::size_t expected : {std::size_t{0}, c.input.size()}) {
                const Bytes packed = pack(c.input, part, expected);
                EXPECT_EQ(unpack(packed, c.input.size()), c.input)
                    << c.name << " in parts of " << part << ", expecting " << expected;
            }
}

TEST(RunDeflate, PacksRunsOfALevelFarBelowTheirSize)
{
    // One byte in a hundred differs: runs, not literals, carry the rest.
    Bytes input(1000000, 255);
    for (std::size_t at = 0; at < input.size(); at += 100)
        input[at] = 0;
    EXPECT_LT(pack(input, 601, input.size()).size(), input.size() / 40);
}

} // namespace
