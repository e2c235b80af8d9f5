#pragma once

#include "pattern/drawing/drawing.h"
#include "pattern/settings/display.h"
#include "pattern/settings/settings.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace glass {

namespace py = pybind11;

// Each thread reads back the seed of its own last drawing.
extern thread_local std::uint64_t lastSeed;

// A call's drawing, with the memory of the thread's last one: fresh memory costs more than
// drawing a frame of 1920 x 1080.
struct Call {
    Call();
    ~Call();
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    Settings settings;
    std::uint64_t seed = 0; // the sequence's
    std::int64_t frame = 0;
    std::optional<Display> display; // for lengths given in degrees
    Drawing drawing;
};

// Keeps the rows of a picture array Python let go of for the next drawing of any thread, or
// frees them.
void keepOrFree(Raster *picture);

// The drawing a function's keywords ask for: every setting of the table (`values`, in its
// order), the seed, and what `extras` holds (the frame, the display, the mask); refuses any other
// keyword. Raises TypeError or ValueError naming the keyword.
std::unique_ptr<Call> drawingFor(const char *function, std::span<const py::object> values,
                                 const py::object &seed, py::dict &extras);

} // namespace glass
