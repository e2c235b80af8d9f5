#pragma once

#include <atomic>
#include <stdexcept>

namespace glass {

// A request, from another thread, that long work end early. The work looks at it between
// columns of cells, so it ends within a fraction of a second, and throws Stopped once its
// threads are back.
class StopFlag
{
public:
    void request() { m_requested.store(true, std::memory_order_relaxed); }
    bool requested() const { return m_requested.load(std::memory_order_relaxed); }

    // One that is never set, for work that nobody stops.
    static const StopFlag &never()
    {
        static const StopFlag flag;
        return flag;
    }

private:
    std::atomic<bool> m_requested{false};
};

// Work ended early at a stop request; what it drew is incomplete.
class Stopped : public std::runtime_error
{
public:
    Stopped() : std::runtime_error("stopped") {}
};

inline void throwIfStopped(const StopFlag &stop)
{
    if (stop.requested())
        throw Stopped();
}

} // namespace glass
