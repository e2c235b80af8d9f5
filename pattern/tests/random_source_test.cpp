#include "pattern/random/frame_seed.h"
#include "pattern/random/life_generator.h"
#include "pattern/random/random_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace glass;

namespace {

TEST(RandomSource, TheSameSeedGivesTheSameSequence)
{
    RandomSource a(12345), b(12345), c(12346);
    std::vector<std::int32_t> first, second, third;
    for (int i = 0; i < 100; ++i) {
        first.push_back(a.next(1000));
        second.push_back(b.next(1000));
        third.push_back(c.next(1000));
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
}

TEST(MersenneTwister, GivesTheStandardEnginesOutputs)
{
    // Several refills, from seed sequences of the field's and the choices' kinds.
    for (const std::vector<std::uint32_t> &seeds : {std::vector<std::uint32_t>{0, 0},
                                                    {1, 0},
                                                    {0xffffffffu, 0xffffffffu},
                                                    {42, 0, 0x676c6173},
                                                    {0x9e3779b9u, 0x7f4a7c15u, 0x676c6173},
                                                    {}}) {
        std::seed_seq forStandard(seeds.begin(), seeds.end());
        MersenneTwister ours(seeds);
        std::mt19937 standard(forStandard);
        for (int n = 0; n < 5 * MersenneTwister::StateSize + 7; ++n)
            ASSERT_EQ(ours(), standard()) << "output " << n;
    }
    // Many seeds of both kinds: the whole first state shows in the first refill's outputs.
    std::mt19937_64 seeds(20261216);
    for (int n = 0; n < 300; ++n) {
        const std::uint64_t seed = seeds();
        std::vector<std::uint32_t> words{std::uint32_t(seed), std::uint32_t(seed >> 32)};
        if (n % 2 == 1)
            words.push_back(0x676c6173);
        std::seed_seq forStandard(words.begin(), words.end());
        MersenneTwister ours(words);
        std::mt19937 standard(forStandard);
        for (int k = 0; k < MersenneTwister::StateSize; ++k)
            ASSERT_EQ(ours(), standard()) << "seed " << seed << " output " << k;
    }
}

TEST(RandomSource, BoundsDrawAsTheirRemainderDoes)
{
    // The same seed through next(n) and a plain modulo with the same rejection.
    for (const std::int32_t n :
         {1, 2, 3, 4, 7, 10, 1000, 7919, 65536, (1 << 30) + (1 << 29), 2147483647}) {
        RandomSource random(n);
        std::seed_seq seeds{std::uint32_t(n), 0u};
        std::mt19937 standard(seeds);
        const auto bound = std::uint32_t(n);
        const std::uint32_t rejectFrom = (0u - bound) % bound;
        const RandomSource::Bound held(n);
        for (int draw = 0; draw < 2000; ++draw) {
            std::uint32_t value;
            do
                value = std::uint32_t(standard());
            while (value < rejectFrom);
            ASSERT_EQ(draw % 2 == 0 ? random.next(held) : random.next(n),
                      std::int32_t(value % bound))
                << n;
        }
    }
}

TEST(RandomSource, PairsDrawAsDrawingEachInTurnDoes)
{
    // Powers of two, other bounds, and bounds that reject a quarter or a third of all draws; runs
    // that start mid-block and cross refills.
    constexpr std::int32_t Rejecting = (1 << 30) + (1 << 29); // 2^32 mod n is 2^30
    const std::pair<std::int32_t, std::int32_t> bounds[] = {
        {4, 4},         {1, 8},          {1 << 30, 2},
        {10, 10},       {3, 7},          {600, 4},
        {Rejecting, 4}, {10, Rejecting}, {Rejecting, 2147483647},
        {1 << 20, 3}};
    for (const auto &[a, b] : bounds)
        for (const std::size_t skipped : {0u, 1u, 623u})
            for (const std::size_t count : {1u, 311u, 312u, 313u, 5000u}) {
                RandomSource together(7), oneByOne(7);
                for (std::size_t n = 0; n < skipped; ++n)
                    ASSERT_EQ(together.next(2), oneByOne.next(2));
                std::vector<std::int32_t> as(count), bs(count);
                together.nextPairs(RandomSource::Bound(a), RandomSource::Bound(b), as.data(),
                                   bs.data(), count);
                for (std::size_t n = 0; n < count; ++n) {
                    ASSERT_EQ(as[n], oneByOne.next(a)) << a << " " << b << " pair " << n;
                    ASSERT_EQ(bs[n], oneByOne.next(b)) << a << " " << b << " pair " << n;
                }
                EXPECT_EQ(together.next(1000), oneByOne.next(1000)); // and both go on alike
            }
}

TEST(RandomSource, DrawsEveryValueBelowTheBoundEvenly)
{
    RandomSource random(7);
    for (std::int32_t bound : {1, 2, 3, 10, 7919}) {
        std::vector<int> counts(std::size_t(bound), 0);
        const int draws = 200 * bound;
        for (int i = 0; i < draws; ++i) {
            const std::int32_t r = random.next(bound);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, bound);
            ++counts[std::size_t(r)];
        }
        for (int count : counts) {
            EXPECT_GT(count, 100) << bound; // expected 200 each
            EXPECT_LT(count, 300) << bound;
        }
    }
}

TEST(RandomSource, LargeBoundsAreNotBiasedTowardsSmallValues)
{
    // With 1.5 * 2^30 as the bound, a plain modulo of 32 random bits puts 3/4 of the draws
    // below 2^30 instead of 2/3.
    RandomSource random(99);
    const std::int32_t bound = (1 << 30) + (1 << 29);
    int low = 0;
    const int draws = 100000;
    for (int i = 0; i < draws; ++i)
        low += random.next(bound) < (1 << 30) ? 1 : 0;
    EXPECT_NEAR(double(low) / draws, 2.0 / 3.0, 0.01);
}

} // namespace

namespace {

TEST(ClockSeed, EveryCallOfTheProcessGetsASeedOfItsOwn)
{
    std::vector<std::uint64_t> seeds(4 * 5000);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&seeds, t] {
            for (std::size_t n = 0; n < 5000; ++n)
                seeds[t * 5000 + n] = RandomSource::clockSeed();
        });
    for (std::thread &thread : threads)
        thread.join();
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end());
    // Still the clock: nanoseconds since the epoch, after 2020.
    EXPECT_GT(seeds.front(), 1577836800ull * 1000000000ull);
}

TEST(FrameSeed, IsSplitMix64sMixingStepOfTheSeedPlusKSteps)
{
    // Worked out apart from the program, in Python's unbounded integers reduced modulo 2^64.
    EXPECT_EQ(frameSeed(7, 1), 7191089600892374487u);
    EXPECT_EQ(frameSeed(7, 2), 309689372594955804u); // what the generator's next() gives for 1
    EXPECT_EQ(frameSeed(18446744073709551615u, 3), 4048727598324417001u);
}

} // namespace

// A dipole's generation is floor((k + n mod L) / L) for every frame k a sequence may ask for, up
// to 2^63 - 1 (the module takes frames that far): laid anew exactly where (k + n) mod L = 0.
__extension__ typedef __int128 Wide; // wide enough for k + n mod L at any frame

TEST(LifeGeneration, FollowsTheRuleUpToTheLastFrame)
{
    std::mt19937_64 random(42);
    const std::int64_t last = std::numeric_limits<std::int64_t>::max();
    for (int trial = 0; trial < 20000; ++trial) {
        const auto lifetime = std::int64_t(2 + random() % 1000);
        const auto dipole = std::int64_t(random() % (std::uint64_t(1) << 24));
        const std::int64_t frame =
            trial % 2 == 0 ? last - std::int64_t(random() % 5000) : std::int64_t(random() >> 1);
        const Wide exact = (Wide(frame) + dipole % lifetime) / lifetime;
        ASSERT_EQ(generationOf(frame, dipole, lifetime), std::int64_t(exact))
            << "frame " << frame << " dipole " << dipole << " lifetime " << lifetime;
        if (frame > 0) {
            const bool laidAnew = generationOf(frame, dipole, lifetime) !=
                                  generationOf(frame - 1, dipole, lifetime);
            ASSERT_EQ(laidAnew, (Wide(frame) + dipole) % lifetime == 0) << frame;
        }
    }
}
