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

bool runLookingForSignals(const std::function<void()> &work, StopFlag &stop, bool watched,
                          std::exception_ptr &failure)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    auto guarded = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    };
    std::thread worker;
    if (watched) {
        try {
            worker = std::thread(guarded);
        } catch (const std::system_error &) {
        }
    }
    if (!worker.joinable()) { // no signals to look for, or no thread to be had
        const py::gil_scoped_release unlocked;
        guarded();
    }
    bool signalled = false;
    while (worker.joinable()) {
        {
            const py::gil_scoped_release unlocked;
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished; })) {
                lock.unlock();
                worker.join();
                break;
            }
        }
        if (PyErr_CheckSignals() != 0) {
            signalled = true;
            stop.request();
            const py::gil_scoped_release unlocked;
            worker.join();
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
