#pragma once

#include "plan/run_plan.h"

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <vector>

namespace glass {

// A file or a movie could not be written, or memory could not be had: the run fails, though no
// option was bad.
class RunFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A signal stopped the batch after `written` of `total` drawings.
struct Interrupted {
    int signal;
    std::size_t written;
    std::size_t total;
};

// Draws every drawing the options ask for (which checkRun has passed), each seed and angle --frames
// times on fresh fields, and writes its files, up to options.jobs drawings at once: the files are
// the same for any number of jobs. Stops at the first failure, throwing that of the earliest
// drawing: UsageError for a setting the engine refuses or a run checkRun refuses, FileError,
// RunFailure, or Interrupted once a signal or a stop request came. Whether a progress line goes to
// `err`: redrawn in place on a terminal of this many columns, or as whole lines in a log
// (terminalColumns 0).
struct Progress {
    bool shown = false;
    int terminalColumns = 0;
};
void runBatch(const RunPlan &options, const std::vector<std::uint64_t> &seeds, std::ostream &err,
              Progress progress);

} // namespace glass
