/*
 * Runs one caller's jobs at a time on detached threads that are kept for reuse. start() adds any
 * threads it lacks, publishes the job under the mutex and wakes them by raising the generation;
 * each wanted helper runs its share unlocked, and finish() waits for the last.
 */
#include "base/core_helpers.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace glass::coreHelpers {

namespace {

int processId()
{
#if defined(__unix__)
    return int(getpid());
#else
    return 0;
#endif
}

struct Helpers {
    std::mutex mutex;
    std::condition_variable wake, done;
    unsigned generation = 0; // one more for each work started
    const std::function<void(int)> *job = nullptr;
    int wanted = 0;
    int remaining = 0;
    int threads = 0;
    // Cleared by finish(), not by the last job, so the fields stay one caller's until it has
    // waited.
    bool busy = false;

    // Helper `index` (from 0), made during generation `seen`: the work it was made for comes
    // after.
    void run(int index, unsigned seen)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return generation != seen; });
            seen = generation;
            // With wanted 2, indexes 0 and 1 run job(1) and job(2); index 2 waits again, leaving
            // remaining alone.
            if (index >= wanted)
                continue;
            const std::function<void(int)> &work = *job;
            lock.unlock();
            work(index + 1);
            lock.lock();
            if (--remaining == 0)
                done.notify_all();
        }
    }
};

std::mutex madeMutex;
Helpers *made = nullptr; // never freed: its threads wait until the process ends
int madeIn = 0;

Helpers &helpers()
{
    const std::lock_guard lock(madeMutex);
    if (made == nullptr || madeIn != processId()) {
        made = new Helpers; // a parent's, whose threads are not this process's: kept
        madeIn = processId();
    }
    return *made;
}

} // namespace

bool start(int count, const std::function<void(int)> &job)
{
    Helpers &h = helpers();
    std::unique_lock lock(h.mutex);
    if (h.busy)
        return false;
    while (h.threads < count) {
        try {
            // The generation is copied before the increment below, so a thread that first runs
            // after it still sees new work.
            std::thread([&h, index = h.threads, seen = h.generation] {
                h.run(index, seen);
            }).detach();
        } catch (const std::system_error &) {
            // Threads already made stay counted for later calls.
            return false;
        }
        ++h.threads;
    }
    h.busy = true;
    // Only the address is kept: the function must outlive the jobs.
    h.job = &job;
    h.wanted = count;
    h.remaining = count;
    ++h.generation;
    lock.unlock();
    h.wake.notify_all();
    return true;
}

void finish()
{
    Helpers &h = helpers();
    std::unique_lock lock(h.mutex);
    h.done.wait(lock, [&] { return h.remaining == 0; });
    h.busy = false;
    h.job = nullptr;
}

} // namespace glass::coreHelpers
