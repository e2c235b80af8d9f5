#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// Runs work(first, last) over the columns [0, columns) split among the cores, when the cells are
// many enough to pay for the threads; each column goes to exactly one call, so work that writes
// only its own columns gives the same result on any number of cores.
template <class Work> void parallelColumns(int columns, std::size_t cells, Work work)
{
    constexpr std::size_t CellsWorthAThread = 1 << 16;
    const auto threads = int(std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), cells / CellsWorthAThread), 1,
        std::size_t(std::max(columns, 1))));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work, columns * t / threads, columns * (t + 1) / threads);
    work(0, columns / threads);
    for (std::thread &helper : helpers)
        helper.join();
}
