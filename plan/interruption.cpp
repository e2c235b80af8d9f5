#include "plan/interruption.h"

namespace glass {

volatile std::sig_atomic_t interruptingSignal = 0;

static void interrupt(int signal)
{
    interruptingSignal = signal;
}

void stopBatchesOnInterrupt()
{
#ifdef _WIN32 // its signal() resets the handler as it calls it
    std::signal(SIGINT, interrupt);
    std::signal(SIGTERM, interrupt);
#else
    struct sigaction action {
    };
    action.sa_handler = interrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

} // namespace glass
