// Work shared among the cores: every part done once, and an exception from any core thrown to
// the caller after all have ended, not ending the process.

#include "base/split_among_cores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__unix__)
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// Whether every part of a split was done exactly once.
bool everyPartOnce()
{
    constexpr int Parts = 64;
    std::vector<std::atomic<int>> done(Parts);
    splitAmongCores(Parts, std::size_t(1) << 24, [&](int first, int last) {
        for (int part = first; part < last; ++part)
            ++done[std::size_t(part)];
    });
    for (const std::atomic<int> &count : done)
        if (count.load() != 1)
            return false;
    return true;
}

// The threads kept between splits serve one caller at a time: callers on several threads at once
// each get every part done, whoever finds them busy.
TEST(SplitAmongCores, CallersOnSeveralThreadsAtOnceEachGetEveryPart)
{
    std::atomic<int> good = 0;
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 4; ++caller)
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                good += everyPartOnce() ? 1 : 0;
        });
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(good.load(), 4 * 50);
}

#if defined(__unix__)
// A process forked after a split has none of its parent's threads: it must not wait on them.
TEST(SplitAmongCores, AForkedProcessSplitsWorkOfItsOwn)
{
    ASSERT_TRUE(everyPartOnce()); // the parent's threads are made
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60); // a wait on the parent's threads would never end
        _exit(everyPartOnce() && everyPartOnce() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(everyPartOnce()); // and the parent's still serve it
}
#endif

} // namespace
