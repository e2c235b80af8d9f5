#pragma once

#include "render/render_options.h"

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

// Draws every drawing the options ask for, each seed and angle --frames times on fresh fields,
// and writes its files, up to options.jobs drawings at once: the files are the same for any
// number of jobs. Stops at the first failure, throwing that of the earliest drawing: UsageError
// for a setting the engine refuses, RunFailure, or Interrupted once a signal came.
void runBatch(const RenderOptions &options, const std::vector<std::uint64_t> &seeds,
              std::ostream &err, bool showProgress);

} // namespace glass
