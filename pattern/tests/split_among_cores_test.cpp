// Work shared among the cores: every part done once, and an exception from any core thrown to
// the caller after all have ended, not ending the process.

#include "base/split_among_cores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

using namespace glass;

namespace {

TEST(SplitAmongCores, DoesEveryPartOnceAndThrowsTheLowestPartsException)
{
    constexpr int Parts = 64;
    constexpr std::size_t Many = std::size_t(1) << 24; // worth a thread on every core
    std::vector<std::atomic<int>> done(Parts);
    splitAmongCores(Parts, Many, [&](int first, int last) {
        for (int part = first; part < last; ++part)
            ++done[std::size_t(part)];
    });
    for (const std::atomic<int> &count : done)
        EXPECT_EQ(count.load(), 1);

    // Parts from `from` on throw, naming the first of their call; the others still finish.
    for (const int from : {0, Parts / 2, Parts - 1}) {
        std::atomic<int> finished = 0;
        try {
            splitAmongCores(Parts, Many, [&](int first, int last) {
                if (last > from)
                    throw std::runtime_error("from part " + std::to_string(std::max(first, from)));
                ++finished;
            });
            ADD_FAILURE() << "nothing thrown from part " << from;
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(std::string(error.what()), "from part " + std::to_string(from));
        }
        EXPECT_EQ(finished.load() > 0, from > 0 && coreCount() > 1);
    }
}

} // namespace
