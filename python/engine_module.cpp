// The engine as the module glasspattern._engine: keyword settings in, NumPy arrays, dicts and
// files out. The keywords, their defaults, ranges and messages are the setting table's; this
// file only converts. The package glasspattern builds its data sets on it.

#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/drawing/drawing.h"
#include "pattern/drawing/drawing_files.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/random/frame_seed.h"
#include "pattern/random/random_source.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/setting_input.h"
#include "pattern/settings/setting_table.h"
#include "pattern/store/pattern_store.h"
#include "picture/file_error.h"
#include "picture/grey_field.h"
#include "picture/picture_file.h"
#include "picture/raster.h"
#include "plan/batch.h"
#include "plan/run_plan.h"
#include "plan/usage_error.h"
#include "plan/value_list.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

namespace py = pybind11;
using namespace glass;

namespace {

// Each thread reads back the seed of its own last drawing.
thread_local std::uint64_t lastSeed = 0;

// The subpixel levels and dipoles of the thread's last drawing of moderate size, kept for its
// next: fresh memory costs more than drawing a frame of 1920 x 1080.
struct Spare {
    static constexpr std::size_t MostPixels = std::size_t(1) << 22;
    GreyField field;
    DipoleList dipoles;
};
thread_local Spare spare;

// The rows of the last picture array Python let go of, for the next drawing of any thread.
std::mutex sparePictureMutex;
std::unique_ptr<Raster> sparePicture;

void keepOrFree(Raster *picture)
{
    std::unique_ptr<Raster> owned(picture);
    if (std::size_t(picture->width()) * std::size_t(picture->height()) > Spare::MostPixels)
        return;
    const std::lock_guard lock(sparePictureMutex);
    sparePicture = std::move(owned);
}

// A call's drawing, with the memory of the thread's last one.
struct Call {
    Call()
    {
        drawing.levelsToReuse() = std::exchange(spare.field, {});
        drawing.store().Dipoles = std::exchange(spare.dipoles, {});
        const std::lock_guard lock(sparePictureMutex);
        if (sparePicture) // every drawing sets every pixel
            drawing.picture() = std::move(*std::exchange(sparePicture, nullptr));
    }
    ~Call()
    {
        GreyField &field = drawing.levelsToReuse();
        if (std::size_t(field.width()) * std::size_t(field.height()) <= Spare::MostPixels) {
            spare.field = std::move(field);
            spare.dipoles = std::move(drawing.store().Dipoles);
        }
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    Settings settings;
    std::uint64_t seed = 0; // the sequence's
    std::int64_t frame = 0;
    std::optional<Display> display; // for lengths given in degrees
    Drawing drawing;
};

// What the renderer's options that write files become here.
const std::map<std::string, const char *> &rendererOnly()
{
    static const std::map<std::string, const char *> advice = {
        {"output", "save the array instead, e.g. PIL.Image.fromarray(picture).save(name)"},
        {"pairs", "glasspattern.pairs() returns the table"},
        {"metadata", "the renderer's --metadata writes it"},
        {"frames", "draw frame k of a seed's sequence with frame=k"},
        {"video", "the renderer's --video makes movies"},
        {"fps", "the renderer's --video and --fps make movies"},
        {"jobs", "draw in several threads: a drawing releases the interpreter lock"},
    };
    return advice;
}

std::string typeName(py::handle value)
{
    return py::str(py::type::handle_of(value).attr("__name__"));
}

bool isNumpy(py::handle value, const char *type)
{
    // Kept for the life of the process: a static object would outlive the interpreter.
    static const py::handle numpy = py::module_::import("numpy").release();
    return py::isinstance(value, numpy.attr(type));
}

bool isBool(py::handle value)
{
    return py::isinstance<py::bool_>(value) || isNumpy(value, "bool_");
}

// A Python int, from an int, a NumPy integer, or a float of either kind that is a whole number.
py::int_ wholeNumber(const std::string &name, py::handle value)
{
    if (!isBool(value) && PyIndex_Check(value.ptr()))
        return py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (py::isinstance<py::float_>(value) || isNumpy(value, "floating")) {
        const double number = value.cast<double>();
        if (!std::isfinite(number) || number != std::floor(number))
            throw py::value_error(name + " takes a whole number, not " +
                                  std::string(py::repr(value)));
        return py::reinterpret_steal<py::int_>(PyLong_FromDouble(number));
    }
    throw py::type_error(name + " takes a whole number, not " + typeName(value));
}

std::string text(py::handle value)
{
    return py::str(value).cast<std::string>();
}

bool below(const py::int_ &value, long long bound)
{
    return value < py::int_(bound);
}

// A keyword's value as the engine's reader takes it: Python's types are checked here, its values
// there. None leaves an optional setting to what stands in for it.
Input inputOf(const Setting &setting, py::handle value)
{
    const std::string name = setting.name;
    if (value.is_none() && setting.isOptional())
        return std::monostate();
    switch (setting.kind) {
    case SettingKind::Switch:
        if (!isBool(value))
            throw py::type_error(name + " takes True or False, not " + typeName(value));
        return value.cast<bool>();
    case SettingKind::Choice:
        if (!py::isinstance<py::str>(value))
            throw py::type_error(name + " takes a name: " + choiceList(setting.choices) + ", not " +
                                 typeName(value));
        return value.cast<std::string>();
    case SettingKind::Whole:
    case SettingKind::Real:
        break;
    }
    // A length may be a string with its unit ("15arcmin", "0.5deg", "12px").
    if (setting.isLength() && py::isinstance<py::str>(value))
        return value.cast<std::string>();
    if (py::isinstance<py::float_>(value) || isNumpy(value, "floating"))
        return value.cast<double>();
    return py::float_(wholeNumber(name, value)).cast<double>();
}

// The engine's message as Python shows it: names as keywords.
[[noreturn]] void raiseValueError(const UserError &error)
{
    throw py::value_error(error.in(KeywordNames));
}

GivenValue keywordValue(const Setting &setting, py::handle value, const InputContext &context)
{
    try {
        return parse(setting, inputOf(setting, value), context);
    } catch (const UserError &error) {
        raiseValueError(error);
    }
}

std::uint64_t seedValue(py::handle value)
{
    if (value.is_none())
        return RandomSource::clockSeed();
    const py::int_ number = wholeNumber("seed", value);
    if (below(number, 0) ||
        py::reinterpret_steal<py::int_>(PyLong_FromUnsignedLongLong(~0ull)) < number)
        throw py::value_error("seed must be from 0 to 18446744073709551615, not " + text(number));
    return PyLong_AsUnsignedLongLong(number.ptr());
}

void refuseOthers(const char *function, const py::dict &others)
{
    for (const auto &[key, value] : others) {
        const auto name = key.cast<std::string>();
        const auto advice = rendererOnly().find(name);
        if (advice != rendererOnly().end())
            throw py::type_error(std::string(function) + "() takes no " + name +
                                 ": it is an option of the renderer's output; " + advice->second);
        throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" +
                             name + "'");
    }
}

// Takes the keyword `name` out of `extras`, or nothing.
std::optional<py::object> take(py::dict &extras, const char *name)
{
    if (!extras.contains(name))
        return std::nullopt;
    py::object value = extras[name];
    PyDict_DelItemString(extras.ptr(), name);
    return value;
}

// The display the keywords give: ppd, or the screen's distance, width and pixels; none without.
std::optional<Display> displayFor(py::dict &extras)
{
    DisplayFigures figures;
    for (const ContextSetting &row : ContextTable) {
        if (row.kind != ContextKind::DisplayFigure)
            continue;
        const std::optional<py::object> value = take(extras, row.name);
        if (!value || value->is_none())
            continue;
        if (isBool(*value) || !(py::isinstance<py::float_>(*value) || PyIndex_Check(value->ptr()) ||
                                isNumpy(*value, "floating")))
            throw py::type_error(std::string(row.name) + " takes a number, not " +
                                 typeName(*value));
        try {
            setFigure(figures, row, value->cast<double>());
        } catch (const UserError &error) {
            raiseValueError(error);
        }
    }
    try {
        return displayFrom(figures);
    } catch (const UserError &error) {
        raiseValueError(error);
    }
}

// The signal region's mask from a two-dimensional array: every element that is not 0 inside.
std::shared_ptr<const Raster> signalMaskFor(py::dict &extras)
{
    const std::optional<py::object> value = take(extras, "signal_mask");
    if (!value || value->is_none())
        return nullptr;
    const py::module_ numpy = py::module_::import("numpy");
    const py::object inside = numpy.attr("not_equal")(numpy.attr("asarray")(*value), 0);
    const auto levels = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>(
        inside.attr("astype")("uint8"));
    if (levels.ndim() != 2 || levels.shape(0) < 1 || levels.shape(1) < 1 ||
        levels.shape(0) > Raster::MaxSide || levels.shape(1) > Raster::MaxSide)
        throw py::value_error("signal_mask takes a two-dimensional array (height, width) of a "
                              "canvas's size, not one of shape " +
                              std::string(py::str(numpy.attr("shape")(*value))));
    auto mask = std::make_shared<Raster>(int(levels.shape(1)), int(levels.shape(0)));
    for (int y = 0; y < mask->height(); ++y)
        for (int x = 0; x < mask->width(); ++x)
            mask->rowToSet(y)[x] = levels.at(y, x);
    return mask;
}

std::unique_ptr<Call> drawingFor(const char *function, std::span<const py::object> values,
                                 const py::object &seed, py::dict &extras)
{
    const std::optional<py::object> frame = take(extras, "frame");
    const std::optional<Display> display = displayFor(extras);
    const std::shared_ptr<const Raster> mask = signalMaskFor(extras);
    refuseOthers(function, extras);
    auto drawing = std::make_unique<Call>();
    drawing->display = display;
    // The geometry first: it says whether lengths must come to whole pixels.
    const Setting &geometryRow = *findSetting("geometry");
    InputContext context{display, false};
    context.pixelGeometry =
        keywordValue(geometryRow, values[std::size_t(&geometryRow - SettingTable.data())], context)
            .value == double(Geometry::Pixel);
    for (std::size_t n = 0; n < SettingTable.size(); ++n)
        SettingTable[n].access.set(drawing->settings,
                                   keywordValue(SettingTable[n], values[n], context).value);
    applyDisplay(drawing->settings, display);
    drawing->settings.stimulus.signalMask = mask;
    try {
        checkRules(drawing->settings);
        const Settings &s = drawing->settings;
        gridSize(s.width, s.height, s.blockX, s.blockY, {"width", "height", "block_x", "block_y"});
    } catch (const UserError &error) {
        raiseValueError(error);
    }
    drawing->seed = seedValue(seed);
    lastSeed = drawing->seed;
    if (frame) {
        const py::int_ number = wholeNumber("frame", *frame);
        if (below(number, 0) || py::int_(std::numeric_limits<std::int64_t>::max()) < number)
            throw py::value_error("frame must be from 0 to 9223372036854775807, not " +
                                  text(number));
        drawing->frame = number.cast<std::int64_t>();
    }
    return drawing;
}

// The Python error for an engine's failure: OSError (with errno, reason and file) for a file,
// MemoryError for memory, ValueError for a setting, KeyboardInterrupt for a stopped set.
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

// Runs `work` without the interpreter lock; with `watched`, on a thread of its own while this one
// looks for signals every 50 ms, and on one asks `stop` and waits for `work` to end. Returns
// whether a signal came (its Python error is then set); what `work` threw is left in `failure`.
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

// `storage` says whether the pairs' ends must stay in the store for reading afterwards. On the
// main thread a long drawing is watched for signals, so Ctrl-C stops it at once and raises
// KeyboardInterrupt.
void draw(Call &call, PairStorage storage)
{
    StopFlag stop;
    std::exception_ptr failure;
    const bool watched = std::this_thread::get_id() == mainThread && takesAWhile(call.settings);
    if (runLookingForSignals(
            [&] { call.drawing.draw(call.settings, call.seed, call.frame, storage, stop); }, stop,
            watched, failure))
        throw py::error_already_set(); // KeyboardInterrupt
    if (failure)
        raiseFor(failure);
}

// The grey levels as float32, 0 to 255: in subpixel geometry before they are rounded.
py::array_t<float> floats(const Drawing &drawing)
{
    const Raster &picture = drawing.picture();
    py::array_t<float> levels({py::ssize_t(picture.height()), py::ssize_t(picture.width())});
    float *to = levels.mutable_data();
    const py::gil_scoped_release release;
    const GreyField *real = drawing.levels();
    for (int y = 0; y < picture.height(); ++y, to += picture.width())
        if (real)
            std::memcpy(to, real->row(y), std::size_t(picture.width()) * sizeof(float));
        else
            std::transform(picture.row(y), picture.row(y) + picture.width(), to,
                           [](std::uint8_t level) { return float(level); });
    return levels;
}

// The depth keyword as given (8 unless given 16), before it is checked.
std::int32_t call_depth(std::span<const py::object> keywords)
{
    const std::size_t row = std::size_t(findSetting("depth") - SettingTable.data());
    try {
        return keywords[row].cast<std::int32_t>();
    } catch (const py::cast_error &) {
        return 8; // the check names what is wrong with it
    }
}

py::array render(const char *function, std::span<const py::object> keywords, const py::object &seed,
                 py::dict extras)
{
    // A name, or anything NumPy takes as a dtype (np.float32, np.dtype("uint8")); none: the
    // depth's own, uint16 for depth 16.
    py::object given = take(extras, "dtype").value_or(py::none());
    if (given.is_none())
        given = py::str(call_depth(keywords) == 16 ? "uint16" : "uint8");
    if (!py::isinstance<py::str>(given)) {
        try {
            given = py::module_::import("numpy").attr("dtype")(given).attr("name");
        } catch (const py::error_already_set &) {
            throw py::value_error("dtype is uint8, uint16 or float32, not " +
                                  std::string(py::repr(given)));
        }
    }
    const std::string dtype = py::str(given);
    if (dtype != "uint8" && dtype != "uint16" && dtype != "float32")
        throw py::value_error("dtype is uint8, uint16 or float32, not " + printable(dtype));
    std::unique_ptr<Call> call = drawingFor(function, keywords, seed, extras);
    const std::int32_t depth = call->settings.stimulus.depth;
    if ((depth == 16 && dtype == "uint8") || (depth == 8 && dtype == "uint16"))
        throw py::value_error("dtype " + dtype + " does not hold depth " + std::to_string(depth) +
                              " levels: give dtype=\"" + (depth == 16 ? "uint16" : "uint8") +
                              "\" or leave it out");
    draw(*call, PairStorage::Optional);
    if (dtype == "float32")
        return floats(call->drawing);
    if (dtype == "uint16") { // round(v * 257), the 16-bit PNG's levels
        const std::vector<std::uint16_t> levels = call->drawing.deepLevels();
        py::array_t<std::uint16_t> deep({py::ssize_t(call->drawing.picture().height()),
                                         py::ssize_t(call->drawing.picture().width())});
        std::copy(levels.begin(), levels.end(), deep.mutable_data());
        return deep;
    }
    Raster &picture = call->drawing.picture();
    const auto width = py::ssize_t(picture.width());
    const auto height = py::ssize_t(picture.height());
    if (picture.stride() != std::size_t(width)) {
        // Rows kept apart in memory for drawing's sake are packed, so every array is contiguous.
        py::array_t<std::uint8_t> packed({height, width});
        std::uint8_t *to = packed.mutable_data();
        {
            const py::gil_scoped_release release;
            for (py::ssize_t y = 0; y < height; ++y)
                std::memcpy(to + y * width, picture.row(int(y)), std::size_t(width));
        }
        return packed;
    }
    // The array shares the picture's rows; the capsule hands them back with the array.
    auto *raster = new Raster(std::move(picture));
    py::capsule owner(raster, [](void *pointer) { keepOrFree(static_cast<Raster *>(pointer)); });
    return py::array_t<std::uint8_t>({height, width}, {width, py::ssize_t(1)}, raster->row(0),
                                     owner);
}

// The length of the sequence a frame belongs to: as given, or up to the frame.
std::int64_t framesOf(const std::optional<py::object> &given, const Call &call)
{
    if (!given)
        return call.frame + 1;
    const py::int_ frames = wholeNumber("frames", *given);
    if (below(frames, call.frame + 1) ||
        py::int_(std::numeric_limits<std::int64_t>::max()) < frames)
        throw py::value_error("frames must be above frame " + std::to_string(call.frame) +
                              ", not " + text(frames));
    return frames.cast<std::int64_t>();
}

py::object metadata(const char *function, std::span<const py::object> keywords,
                    const py::object &seed, py::dict extras)
{
    std::unique_ptr<Call> call = drawingFor(function, keywords, seed, extras);
    draw(*call, PairStorage::Optional);
    const Drawing &drawing = call->drawing;
    return py::module_::import("json").attr("loads")(
        drawing.metadata(call->frame + 1, drawing.sha256(), call->display));
}

// Draws and writes the picture as the renderer's --output does (a PNG with its metadata for a
// name ending in .png, a BMP otherwise); returns the metadata.
py::object save(const char *function, std::span<const py::object> keywords, const py::object &seed,
                py::dict extras)
{
    const std::optional<py::object> path = take(extras, "path");
    if (!path)
        throw py::type_error(std::string(function) + "() needs path, the file to write");
    const auto name = py::str(py::module_::import("os").attr("fspath")(*path)).cast<std::string>();
    const std::optional<py::object> frames = take(extras, "frames");
    std::unique_ptr<Call> call = drawingFor(function, keywords, seed, extras);
    const std::int64_t sequence = framesOf(frames, *call);
    draw(*call, PairStorage::Optional);
    const Drawing &drawing = call->drawing;
    const std::string json = drawing.metadata(sequence, drawing.sha256(), call->display);
    try {
        const py::gil_scoped_release release;
        saveDrawing(drawing, name, json);
    } catch (const UserError &) {
        raiseFor(std::current_exception());
    }
    return py::module_::import("json").attr("loads")(json);
}

template <class Value> py::array_t<Value> column(std::size_t size)
{
    return py::array_t<Value>(py::ssize_t(size));
}

py::dict pairs(const char *function, std::span<const py::object> keywords, const py::object &seed,
               py::dict extras)
{
    std::unique_ptr<Call> call = drawingFor(function, keywords, seed, extras);
    draw(*call, PairStorage::Kept);
    const PairRecord record = call->drawing.pairs();
    const std::size_t size = record.size();
    // Positions on the pixel grid as whole numbers, real ones as doubles.
    const bool whole = record.wholePositions();
    auto i = column<std::int32_t>(size), j = column<std::int32_t>(size);
    std::vector<py::array> positions;
    for (int n = 0; n < (record.hasPairs() ? 6 : 2); ++n)
        positions.push_back(whole ? py::array(column<std::int32_t>(size))
                                  : py::array(column<double>(size)));
    auto shown = column<std::uint8_t>(size), level1 = column<std::uint8_t>(size),
         level2 = column<std::uint8_t>(size);
    py::list role;
    auto orientation = column<double>(record.hasOrientations() ? size : 0);
    py::ssize_t at = 0;
    record.forEach([&](const PairRow &pair) {
        if (record.hasOrientations())
            orientation.mutable_at(at) = orientationOf(pair);
        i.mutable_at(at) = pair.i;
        j.mutable_at(at) = pair.j;
        const double values[] = {pair.dot.x,  pair.dot.y,  pair.end1.x,
                                 pair.end1.y, pair.end2.x, pair.end2.y};
        for (std::size_t k = 0; k < positions.size(); ++k)
            if (whole)
                static_cast<std::int32_t *>(positions[k].mutable_data())[at] =
                    std::int32_t(values[k]);
            else
                static_cast<double *>(positions[k].mutable_data())[at] = values[k];
        shown.mutable_at(at) = pair.shown ? 1 : 0;
        level1.mutable_at(at) = pair.level1;
        level2.mutable_at(at) = pair.level2;
        if (record.hasPairs())
            role.append(pair.noise ? "noise" : "signal");
        ++at;
    });
    // Named as the pairs table's columns, in their order: the cell, the ends, the style, then the
    // orientation.
    static_assert(std::size(PairTableColumns) == 13 && PairTableColumns[8].group == PairColumns::Style);
    std::vector<const char *> names;
    for (const PairColumn &column : PairTableColumns)
        names.push_back(column.name);
    py::dict table;
    table[names[0]] = i;
    table[names[1]] = j;
    for (std::size_t k = 0; k < positions.size(); ++k)
        table[names[2 + k]] = positions[k];
    if (record.hasPairs()) {
        const py::object columns[] = {shown, py::module_::import("numpy").attr("array")(role),
                                      level1, level2};
        for (std::size_t k = 0; k < 4; ++k)
            table[names[8 + k]] = columns[k];
    }
    if (record.hasOrientations())
        table[names[12]] = orientation;
    return table;
}

py::object defaultObject(const Setting &setting)
{
    const SettingValue value = setting.defaultValue();
    if (!value)
        return py::none();
    if (setting.kind == SettingKind::Choice)
        return py::str(setting.choices[std::size_t(*value)]);
    if (setting.kind == SettingKind::Switch)
        return py::bool_(*value != 0);
    return py::int_(std::int64_t(*value));
}

// A row's help as Python reads it: names as keywords, with the range and default.
std::string keywordHelp(const Setting &setting)
{
    std::string text = spelled(markedHelp(setting.help), KeywordNames);
    if (setting.kind == SettingKind::Choice)
        text += ": " + choiceList(setting.choices);
    return text + rangeAndDefault(setting);
}

std::string keywordHelp(const ContextSetting &row)
{
    switch (row.kind) {
    case ContextKind::Seed:
        return "random seed, 0 to 2**64 - 1; None draws one from the clock "
               "(glasspattern.last_seed() gives it)";
    case ContextKind::Mask:
        return spelled(markedHelp(row.help), KeywordNames) +
               " (a two-dimensional array of the canvas's shape; None for none)";
    case ContextKind::DisplayFigure:
    case ContextKind::Frame:
        break;
    }
    return spelled(markedHelp(helpOf(row)), KeywordNames);
}

// The function's help: what it returns, then every setting with its range and default.
const char *documentation(const std::string &returns)
{
    static std::deque<std::string> texts; // pybind11 keeps the pointer
    std::string text = returns + "\n\nSettings, by keyword only; a bad value raises ValueError, "
                                 "a value of the wrong type TypeError:\n";
    for (const Setting &setting : SettingTable)
        text += "  " + std::string(setting.name) + ": " + keywordHelp(setting) + "\n";
    for (const ContextSetting &row : ContextTable)
        text += "  " + std::string(row.name) + ": " + keywordHelp(row) + "\n";
    texts.push_back(text);
    return texts.back().c_str();
}

template <std::size_t> using Keyword = py::object;

// Defines `name` with every setting of the table as a keyword, with its default, then the seed.
template <class Body, std::size_t... I>
void defineDrawing(py::module_ &module, const char *name, Body body, const std::string &returns,
                   std::index_sequence<I...>)
{
    module.def(
        name,
        [name, body](const Keyword<I> &...values, const py::object &seed,
                     const py::kwargs &others) {
            const py::object all[] = {values...};
            return body(name, std::span<const py::object>(all, sizeof...(I)), seed,
                        py::dict(others));
        },
        py::kw_only(), py::arg_v(SettingTable[I].name, defaultObject(SettingTable[I]))...,
        py::arg_v("seed", py::none()), documentation(returns));
}

// One condition of a set: its keywords over the defaults, each as it was given, so a length
// given with a unit is named as given, as the renderer names it.
Condition conditionOf(const py::dict &given, std::optional<Display> &display)
{
    py::dict keywords(given); // a copy, whose display keywords and mask are taken out
    display = displayFor(keywords);
    const std::shared_ptr<const Raster> mask = signalMaskFor(keywords);
    Condition condition;
    for (const Setting &setting : SettingTable) {
        const SettingValue value = setting.defaultValue();
        condition.given[RunPlan::indexOf(setting)] = {value, valueText(setting, value), false};
    }
    InputContext context{display, false};
    const Setting &geometryRow = *findSetting("geometry");
    context.pixelGeometry =
        !keywords.contains("geometry") ||
        keywordValue(geometryRow, keywords["geometry"], context).value == double(Geometry::Pixel);
    for (const auto &[key, value] : keywords) {
        const auto name = py::str(key).cast<std::string>();
        const Setting *setting = findSetting(name);
        if (name == "frame" || name == "seed")
            throw py::type_error("a condition takes no " + name + ": give " + name +
                                 "s to the set, which draws each of them");
        if (!setting) {
            refuseOthers("write_set", py::dict(py::arg(name.c_str()) = value));
            continue;
        }
        const GivenValue read = keywordValue(*setting, value, context);
        setting->access.set(condition.settings, read.value);
        condition.given[RunPlan::indexOf(*setting)] = read;
    }
    applyDisplay(condition.settings, display);
    condition.settings.stimulus.signalMask = mask;
    try {
        checkRules(condition.settings);
    } catch (const UserError &error) {
        raiseValueError(error);
    }
    return condition;
}

// Writes a stimulus set with the renderer's batch: every seed, then every condition, then every
// frame; the same files and manifest rows as the renderer's for the same settings and shard.
py::str writeSet(const std::string &folder, const py::list &conditions, const py::list &seeds,
                 const py::object &frames, const std::string &name, const std::string &manifest,
                 const py::object &shard, bool skipExisting, const py::object &progress,
                 const py::object &jobs, bool checkOnly)
{
    RunPlan options;
    options.names = KeywordNames;
    options.runNames = {"name", "pairs", "metadata", "video", "manifest", "seeds", "frames"};
    options.folder = folder;
    options.output = name;
    options.manifest = manifest;
    options.skipExisting = skipExisting;
    options.progress = RunPlan::Progress::Never;
    if (conditions.empty())
        throw py::value_error("conditions holds no settings");
    if (conditions.size() > MaxValues)
        throw py::value_error("conditions holds more than " + std::to_string(MaxValues) +
                              " settings");
    for (const py::handle condition : conditions) {
        std::optional<Display> display;
        options.listed.push_back(
            conditionOf(py::reinterpret_borrow<py::dict>(condition), display));
        if (condition.ptr() != conditions[0].ptr() &&
            (display.has_value() != options.display.has_value() ||
             (display && display->pixelsPerDegree != options.display->pixelsPerDegree)))
            throw py::value_error("every condition of a set has the same display (ppd or the "
                                  "screen): a set is drawn for one screen");
        options.display = display;
    }
    options.settings = options.listed.front().settings;
    std::vector<std::uint64_t> seedList;
    for (const py::handle seed : seeds) {
        if (seed.is_none())
            throw py::type_error("seeds takes whole numbers, not None");
        seedList.push_back(seedValue(seed));
    }
    if (seedList.empty())
        throw py::value_error("seeds holds no seed");
    const py::int_ frameCount = wholeNumber("frames", frames);
    if (below(frameCount, FramesRange.min) || py::int_(FramesRange.max) < frameCount)
        throw py::value_error("frames must be from " + std::to_string(FramesRange.min) + " to " +
                              std::to_string(FramesRange.max) + ", not " + text(frameCount));
    options.frames = frameCount.cast<std::int32_t>();
    if (!shard.is_none()) {
        const auto parts = shard.cast<py::tuple>();
        if (parts.size() != 2)
            throw py::value_error("shard is (k, n) with 1 <= k <= n");
        const py::int_ part = wholeNumber("shard", parts[0]), of = wholeNumber("shard", parts[1]);
        if (below(of, 1) || below(part, 1) || of < part || py::int_(1 << 30) < of)
            throw py::value_error("shard is (k, n) with 1 <= k <= n, not (" + text(part) + ", " +
                                  text(of) + ")");
        options.shard = {part.cast<std::size_t>(), of.cast<std::size_t>()};
    }
    options.jobs =
        std::clamp(int(std::thread::hardware_concurrency()), JobsRange.min, JobsRange.max);
    if (!jobs.is_none()) {
        const py::int_ count = wholeNumber("jobs", jobs);
        if (below(count, JobsRange.min) || py::int_(JobsRange.max) < count)
            throw py::value_error("jobs must be from " + std::to_string(JobsRange.min) + " to " +
                                  std::to_string(JobsRange.max) + ", not " + text(count));
        options.jobs = count.cast<std::int32_t>();
    }
    if (!progress.is_none())
        options.onProgress = [progress](std::size_t done, std::size_t total) {
            const py::gil_scoped_acquire locked;
            progress(done, total);
        };
    StopFlag stop;
    options.stop = &stop;
    try {
        checkRun(options, seedList);
    } catch (const UsageError &error) {
        throw py::value_error(error.what());
    }
    if (checkOnly)
        return py::str(options.inFolder(manifest));

    // Watched for Ctrl-C, which ends the batch after the drawings being written: it then throws
    // Interrupted, which raises KeyboardInterrupt.
    std::ostringstream said;
    std::exception_ptr failure;
    if (runLookingForSignals([&] { runBatch(options, seedList, said, {}); }, stop, true, failure))
        PyErr_Clear(); // the batch says how far it came
    if (failure)
        raiseFor(failure);
    return py::str(options.inFolder(manifest));
}

// The setting table as Python reads it: each row's name, kind, default, range, choices and help,
// for the functions' signatures and the type stubs.
py::list settingRows()
{
    py::list rows;
    constexpr const char *Kinds[] = {"whole", "real", "choice", "switch"};
    for (const Setting &setting : SettingTable) {
        py::dict row;
        row["name"] = setting.name;
        row["kind"] = Kinds[int(setting.kind)];
        row["unit"] = setting.unit;
        row["default"] = defaultObject(setting);
        row["optional"] = setting.isOptional();
        row["min"] = setting.min;
        row["max"] = setting.max;
        py::list choices;
        for (const char *choice : setting.choices)
            choices.append(choice);
        row["choices"] = choices;
        row["help"] = keywordHelp(setting);
        rows.append(row);
    }
    return rows;
}

// The second table's rows: the display, the mask, the seed and the frame.
py::list contextRows()
{
    py::list rows;
    constexpr const char *Kinds[] = {"display", "mask", "seed", "frame"};
    for (const ContextSetting &row : ContextTable) {
        py::dict entry;
        entry["name"] = row.name;
        entry["kind"] = Kinds[int(row.kind)];
        entry["help"] = keywordHelp(row);
        rows.append(entry);
    }
    return rows;
}

} // namespace

PYBIND11_MODULE(_engine, module)
{
    module.doc() = "The engine of glasspattern: Glass patterns drawn from the setting table.";
    module.attr("__version__") = GLASS_VERSION;
    const auto settings = std::make_index_sequence<SettingTable.size()>();
    const std::string frameNote = " frame=k draws frame k of the seed's dynamic sequence, as the "
                                  "renderer draws its frames (frame 0 is the seed's own drawing).";
    defineDrawing(module, "render", &render,
                  "The picture as an array of shape (height, width), top row first: uint8, or "
                  "with dtype=\"float32\" the grey levels as float32." +
                      frameNote,
                  settings);
    defineDrawing(module, "pairs", &pairs,
                  "The renderer's pairs table as a dict of arrays, one per column, in cell order." +
                      frameNote,
                  settings);
    defineDrawing(module, "metadata", &metadata,
                  "The drawing's metadata as a dict: what the PNG's chunk and the renderer's "
                  "--metadata hold." +
                      frameNote,
                  settings);
    defineDrawing(
        module, "check",
        [](const char *function, std::span<const py::object> keywords, const py::object &seed,
           py::dict extras) {
            drawingFor(function, keywords, seed, extras);
            return py::none();
        },
        "Checks the settings as a drawing would, without drawing; raises as it would.", settings);
    defineDrawing(module, "save", &save,
                  "Draws and writes the picture to path as the renderer's --output does (PNG with "
                  "its metadata, or BMP); frames=n records it as one of n frames. Returns the "
                  "metadata." +
                      frameNote,
                  settings);
    module.def(
        "frame_seed", [](std::uint64_t seed, std::int64_t frame) { return frameSeed(seed, frame); },
        "The field seed of frame k of a sequence: the seed itself for frame 0.");
    module.def("write_set", &writeSet, py::arg("folder"), py::arg("conditions"), py::arg("seeds"),
               py::arg("frames"), py::arg("name"), py::arg("manifest"), py::arg("shard"),
               py::arg("skip_existing"), py::arg("progress"), py::arg("jobs"),
               py::arg("check_only") = false,
               "Writes a stimulus set with the renderer's batch; glasspattern.write_set calls it.");
    module.def("setting_rows", &settingRows, "The setting table's rows.");
    module.def("context_rows", &contextRows,
               "The rows of what a drawing takes beside the setting table: the display, the "
               "signal mask, the seed and the frame.");
    module.def(
        "last_seed", [] { return lastSeed; },
        "The seed of this thread's last drawing, also when it came from the clock.");
}
