#pragma once

#include "base/user_error.h"
#include "pattern/settings/display.h"
#include "pattern/settings/setting_input.h"
#include "picture/raster.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace glass {

namespace py = pybind11;

// Python's values as the engine's reader takes them: types are checked here, values there. Each
// raises TypeError for a value of the wrong type and ValueError with the engine's message, its
// names spelt as keywords.

std::string typeName(py::handle value);
bool isNumpy(py::handle value, const char *type);
bool isBool(py::handle value);
// A Python int, from an int, a NumPy integer, or a float of either kind that is a whole number.
py::int_ wholeNumber(const std::string &name, py::handle value);
std::string pyText(py::handle value);
bool below(const py::int_ &value, long long bound);

// The engine's message as Python shows it: names as keywords.
[[noreturn]] void raiseValueError(const UserError &error);
// A keyword's value read by the engine's reader.
GivenValue keywordValue(const Setting &setting, py::handle value, const InputContext &context);
// A seed: 0 to 2^64 - 1, or one from the clock for None.
std::uint64_t seedValue(py::handle value);
// TypeError for the first keyword of `others`: the renderer's output options with advice, or
// an unexpected keyword.
void refuseOthers(const char *function, const py::dict &others);
// Takes the keyword `name` out of `extras`, or nothing.
std::optional<py::object> take(py::dict &extras, const char *name);
// The display the keywords give: ppd, or the screen's distance, width and pixels; none without.
std::optional<Display> displayFor(py::dict &extras);
// The signal region's mask from a two-dimensional array: every element that is not 0 inside.
std::shared_ptr<const Raster> signalMaskFor(py::dict &extras);
// The layers a list of dicts gives (the keyword layers, taken out of extras), each value read as
// its keyword's, with the display; none for None. Sets them on `settings` and checks them.
void setLayersFor(const std::optional<py::object> &value, Settings &settings,
                  const std::optional<Display> &display);

} // namespace glass
