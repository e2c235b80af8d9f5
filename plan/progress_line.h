#pragma once

#include "plan/batch.h"
#include "plan/run_plan.h"

#include <chrono>
#include <cstddef>
#include <ostream>

namespace glass {

// "render: 120/1001 drawn, 85.2 a second, 10 s left (seed 7, coherence 10)": redrawn in place on
// a terminal at most ten times a second, or as whole lines in a log every five seconds, and once
// at the end.
class ProgressLine
{
public:
    ProgressLine(const RunPlan &options, std::ostream &err, Progress progress)
        : m_options(options), m_err(err), m_progress(progress)
    {}

    // After `done` of `total` drawings, the last of them `key`.
    void drawn(std::size_t done, std::size_t total, const DrawingKey &key);
    // Ends a line drawn in place.
    void end();

private:
    const RunPlan &m_options;
    std::ostream &m_err;
    const Progress m_progress;
    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_lastShown;
    bool m_shownInPlace = false;
};

} // namespace glass
