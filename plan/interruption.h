#pragma once

#include <csignal>

namespace glass {

// The signal that asked the renderer to stop, or 0. Set from a signal handler; a batch stops
// after the drawing whose files it is writing, so no file is left half written.
extern volatile std::sig_atomic_t interruptingSignal;

// Stops at the next drawing on SIGINT and SIGTERM; a second one ends the program at once.
void stopBatchesOnInterrupt();

} // namespace glass
