#pragma once

#include "base/core_helpers.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace glass {

// The cores this process may use, read once: the system reads a file for it each time asked,
// which costs more than a small drawing's share of work. On Linux those its affinity allows
// (a batch system's share of a node, taskset), not every core of the machine.
inline std::size_t coreCount()
{
    static const std::size_t cores = [] {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
            return std::size_t(CPU_COUNT(&allowed));
#endif
        return std::size_t(std::max(1u, std::thread::hardware_concurrency()));
    }();
    return cores;
}

// Whether this thread already runs a share of work split among the cores: work split again
// inside it stays on this thread, so the cores are not asked for more threads than they have.
inline thread_local bool splitAlready = false;

// Runs work(first, last) over the parts [0, parts) split among the cores, when the items they
// hold are many enough to pay for the threads; each part goes to exactly one call, so work that
// writes only its own parts gives the same result on any number of cores. Where the system has no
// thread to give, this thread does those parts too. An exception from any call is thrown here once
// every call has ended, the one from the lowest parts when several throw.
template <class Work> void splitAmongCores(int parts, std::size_t items, Work work)
{
    constexpr std::size_t ItemsWorthAThread = 1 << 16;
    const auto threads =
        splitAlready ? 1
                     : int(std::clamp<std::size_t>(std::min(coreCount(), items / ItemsWorthAThread),
                                                   1, std::size_t(std::max(parts, 1))));
    std::vector<std::exception_ptr> failures(std::size_t(threads) + 1);
    const auto guarded = [&](int thread, int first, int last) {
        const bool wasSplit = splitAlready;
        splitAlready = threads > 1 || wasSplit;
        struct Restore {
            bool was;
            ~Restore() { splitAlready = was; }
        } restore{wasSplit};
        try {
            work(first, last);
        } catch (...) {
            if (!failures[std::size_t(thread)])
                failures[std::size_t(thread)] = std::current_exception();
        }
    };
    const auto rethrowTheFirst = [&] {
        for (const std::exception_ptr &failure : failures)
            if (failure)
                std::rethrow_exception(failure);
    };
    // The helpers kept waiting, where they are free; else threads of this call's own.
    if (threads > 1) {
        const std::function<void(int)> helped = [&](int t) {
            guarded(t, parts * t / threads, parts * (t + 1) / threads);
        };
        if (coreHelpers::start(threads - 1, helped)) {
            guarded(0, 0, parts / threads);
            coreHelpers::finish();
            return rethrowTheFirst();
        }
    }
    std::vector<std::thread> helpers;
    std::vector<std::pair<int, int>> leftOver; // parts whose thread could not be had
    for (int t = 1; t < threads; ++t) {
        const int first = parts * t / threads, last = parts * (t + 1) / threads;
        try {
            helpers.emplace_back(guarded, t, first, last);
        } catch (const std::system_error &) {
            leftOver.emplace_back(t, first);
        }
    }
    guarded(0, 0, parts / threads);
    for (const auto &[t, first] : leftOver)
        guarded(t, first, parts * (t + 1) / threads);
    for (std::thread &helper : helpers)
        helper.join();
    rethrowTheFirst();
}

} // namespace glass
