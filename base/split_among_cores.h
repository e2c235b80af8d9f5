#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace glass {

// Runs work(first, last) over the parts [0, parts) split among the cores, when the items they
// hold are many enough to pay for the threads; each part goes to exactly one call, so work that
// writes only its own parts gives the same result on any number of cores.
template <class Work> void splitAmongCores(int parts, std::size_t items, Work work)
{
    constexpr std::size_t ItemsWorthAThread = 1 << 16;
    const auto threads = int(std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), items / ItemsWorthAThread), 1,
        std::size_t(std::max(parts, 1))));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work, parts * t / threads, parts * (t + 1) / threads);
    work(0, parts / threads);
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace glass
