#include "python/signals.h"

#include "base/user_error.h"
#include "picture/file_error.h"
#include "plan/batch.h"
#include "plan/usage_error.h"
#include "python/keywords.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace glass {

[[noreturn]] void raiseFor(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FileError &error) {
        const py::object raised =
            error.code() != 0
                ? py::handle(PyExc_OSError)(error.code(), error.reason(), error.fileName())
                : py::handle(PyExc_OSError)(error.what());
        PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(raised.ptr())), raised.ptr());
        throw py::error_already_set();
    } catch (const MemoryError &error) {
        PyErr_SetString(PyExc_MemoryError, error.what());
        throw py::error_already_set();
    } catch (const UserError &error) {
        raiseValueError(error);
    } catch (const UsageError &error) {
        throw py::value_error(error.what());
    } catch (const RunFailure &error) {
        PyErr_SetString(PyExc_OSError, error.what());
        throw py::error_already_set();
    } catch (const Interrupted &stopped) {
        PyErr_SetString(PyExc_KeyboardInterrupt,
                        ("write_set stopped after " + std::to_string(stopped.written) + " of " +
                         std::to_string(stopped.total) + " drawings were written")
                            .c_str());
        throw py::error_already_set();
    }
}

namespace {

// The thread the module was imported in: the one Python runs signal handlers in.
const std::thread::id mainThread = std::this_thread::get_id();

// Whether a drawing may take long enough for Ctrl-C to matter: more than a few million pixels
// to clear or set. A thread to watch for signals costs about 0.1 ms, too much for small ones.
bool takesAWhile(const Settings &settings)
{
    const auto width = double(settings.width), height = double(settings.height);
    const double cells =
        std::abs(std::trunc(width / settings.blockX) * std::trunc(height / settings.blockY));
    const double dot = std::max(1.0, double(settings.dotSize));
    return width * height + 2 * cells * dot * dot > double(1 << 22);
}

} // namespace

bool onTheMainThread()
{
    return std::this_thread::get_id() == mainThread;
}

namespace {

// The thread that runs watched work, kept from one call to the next: a fresh thread each
// drawing would start without the memory a drawing keeps for its thread (its bands' dots, which
// a 1920 x 1080 frame of Gaussian dots took several milliseconds to fault in again). One work at
// a time; it is made again in a process forked from this one, which has none of its thread.
class WatchedThread
{
public:
    // This process's thread, or none where one cannot be had.
    static WatchedThread *forThisProcess()
    {
        static WatchedThread *made = nullptr;
        static pid_t madeIn = 0;
        if (made == nullptr || madeIn != getpid()) {
            made = nullptr; // a parent's, whose thread and lock are not this process's: kept
            try {
                made = new WatchedThread; // never freed: it waits until the process ends
                madeIn = getpid();
            } catch (const std::system_error &) {
                return nullptr;
            }
        }
        return made;
    }

    bool isItself() const { return std::this_thread::get_id() == m_id; }

    // Starts `work`, unless this thread already runs some.
    bool start(const std::function<void()> &work)
    {
        const std::lock_guard lock(m_mutex);
        if (m_work != nullptr)
            return false;
        m_work = &work;
        m_finished = false;
        m_changed.notify_all();
        return true;
    }

    // Whether the work started has finished, waiting for it at most `wait`.
    bool finished(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, wait, [&] { return m_finished; });
    }

private:
    WatchedThread()
    {
        std::thread thread([this] { run(); });
        m_id = thread.get_id();
        thread.detach();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_work != nullptr; });
            const std::function<void()> &work = *m_work;
            lock.unlock();
            work(); // throws nothing: the caller's work catches what its own throws
            lock.lock();
            m_work = nullptr;
            m_finished = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()> *m_work = nullptr;
    bool m_finished = true;
    std::thread::id m_id;
};

} // namespace

bool runLookingForSignals(const std::function<void()> &work, StopFlag &stop, bool watched,
                          std::exception_ptr &failure)
{
    const std::function<void()> guarded = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    WatchedThread *thread = watched ? WatchedThread::forThisProcess() : nullptr;
    if (thread == nullptr || thread->isItself() || !thread->start(guarded)) {
        // No signals to look for, or no thread to be had.
        const py::gil_scoped_release unlocked;
        guarded();
        return false;
    }
    bool signalled = false;
    for (;;) {
        {
            const py::gil_scoped_release unlocked;
            if (thread->finished(std::chrono::milliseconds(50)))
                break;
        }
        if (!signalled && PyErr_CheckSignals() != 0) {
            signalled = true;
            stop.request();
        }
    }
    return signalled;
}

void drawCall(Call &call, PairStorage storage)
{
    StopFlag stop;
    std::exception_ptr failure;
    const bool watched = onTheMainThread() && takesAWhile(call.settings);
    if (runLookingForSignals(
            [&] { call.drawing.draw(call.settings, call.seed, call.frame, storage, stop); }, stop,
            watched, failure))
        throw py::error_already_set(); // KeyboardInterrupt
    if (failure)
        raiseFor(failure);
}

} // namespace glass
