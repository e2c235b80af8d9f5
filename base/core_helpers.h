#pragma once

#include <functional>

namespace glass {

// Threads kept waiting between splits of work among the cores: starting a thread costs tens of
// microseconds, and a frame splits its work several times. One caller's work at a time; a
// caller that finds them busy, or where threads cannot be had, is told so and starts its own.
// A process forked from this one makes its own: it has none of this one's threads.
namespace coreHelpers {

// Starts job(1) .. job(count) on helpers and returns true, or returns false having started
// nothing. After true, the caller must call finish() once, which returns when every job ended.
// The jobs must not throw.
bool start(int count, const std::function<void(int)> &job);
void finish();

} // namespace coreHelpers

} // namespace glass
