#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace glass {

// The cores this process may use, read once: the system reads a file for it each time asked,
// which costs more than a small drawing's share of work.
inline std::size_t coreCount()
{
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return cores;
}

// Runs work(first, last) over the parts [0, parts) split among the cores, when the items they
// hold are many enough to pay for the threads; each part goes to exactly one call, so work that
// writes only its own parts gives the same result on any number of cores. Where the system has no
// thread to give, this thread does those parts too.
template <class Work> void splitAmongCores(int parts, std::size_t items, Work work)
{
    constexpr std::size_t ItemsWorthAThread = 1 << 16;
    const auto threads = int(std::clamp<std::size_t>(
        std::min(coreCount(), items / ItemsWorthAThread), 1, std::size_t(std::max(parts, 1))));
    std::vector<std::thread> helpers;
    std::vector<std::pair<int, int>> leftOver; // parts whose thread could not be had
    for (int t = 1; t < threads; ++t) {
        const int first = parts * t / threads, last = parts * (t + 1) / threads;
        try {
            helpers.emplace_back(work, first, last);
        } catch (const std::system_error &) {
            leftOver.emplace_back(first, last);
        }
    }
    work(0, parts / threads);
    for (const auto &[first, last] : leftOver)
        work(first, last);
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace glass
