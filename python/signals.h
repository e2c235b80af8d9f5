#pragma once

#include "base/stop_flag.h"
#include "pattern/store/pattern_store.h"
#include "python/drawing_call.h"

#include <exception>
#include <functional>

namespace glass {

// The Python error for an engine's failure: OSError (with errno, reason and file) for a file,
// MemoryError for memory, ValueError for a setting, KeyboardInterrupt for a stopped set.
[[noreturn]] void raiseFor(std::exception_ptr failure);

// Runs `work` without the interpreter lock; with `watched`, on a thread of its own while this one
// looks for signals every 50 ms, and on one asks `stop` and waits for `work` to end. Returns
// whether a signal came (its Python error is then set); what `work` threw is left in `failure`.
bool runLookingForSignals(const std::function<void()> &work, StopFlag &stop, bool watched,
                          std::exception_ptr &failure);

// Whether this is the interpreter's main thread, where signals arrive.
bool onTheMainThread();
// Draws the call. `storage` says whether the pairs' ends must stay in the store for reading
// afterwards. On the main thread a long drawing is watched for signals, so Ctrl-C stops it at
// once and raises KeyboardInterrupt.
void drawCall(Call &call, PairStorage storage);

} // namespace glass
