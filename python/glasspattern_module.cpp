// The Python face of the engine: keyword settings in, NumPy arrays out. The keywords, their
// defaults, ranges and messages are the setting table's; this file only converts.

#include "base/user_error.h"
#include "pattern/drawing/random_dot_field.h"
#include "pattern/drawing/spiral_pattern.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/random/random_source.h"
#include "pattern/settings/setting_table.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace py = pybind11;
using namespace glass;

namespace {

// Each thread reads back the seed of its own last drawing.
thread_local std::uint64_t lastSeed = 0;

// What one call carries from its keywords to its result. drawingFor() fills the settings and the
// seed, draw() fills the store and the picture, and then render() reads the picture while pairs()
// reads the store.
struct Drawing {
    Settings settings;
    std::uint64_t seed = 0;
    PatternStore store;
    Raster picture{600, 600};
};

// What the renderer's options that write files become here.
const std::map<std::string, const char *> &rendererOnly()
{
    // Each text ends the sentence that refuseOthers() starts, so it begins in lower case and has
    // no full stop.
    static const std::map<std::string, const char *> advice = {
        {"output", "save the array instead, e.g. PIL.Image.fromarray(picture).save(name)"},
        {"pairs", "glasspattern.pairs() returns the table"},
        {"metadata", "the renderer's --metadata writes it"},
        {"frames", "draw each frame with a seed of its own, or use the renderer's --frames"},
        {"video", "the renderer's --video makes movies"},
        {"fps", "the renderer's --video and --fps make movies"},
        {"jobs", "draw in several threads: a drawing releases the interpreter lock"},
    };
    return advice;
}

// The bare class name for messages: a NumPy float32 gives "float32", a list gives "list".
std::string typeName(py::handle value)
{
    return py::str(py::type::handle_of(value).attr("__name__"));
}

// Tests against a NumPy class by its name, abstract ones included: "floating" matches float16,
// float32 and float64 alike.
bool isNumpy(py::handle value, const char *type)
{
    // Kept for the life of the process: a static object would outlive the interpreter.
    static const py::handle numpy = py::module_::import("numpy").release();
    return py::isinstance(value, numpy.attr(type));
}

// Both kinds of truth value: NumPy's bool_ is not a subclass of Python's bool, so one test would
// miss it.
bool isBool(py::handle value)
{
    return py::isinstance<py::bool_>(value) || isNumpy(value, "bool_");
}

// A Python int, from an int, a NumPy integer, or a float of either kind that is a whole number.
py::int_ wholeNumber(const std::string &name, py::handle value)
{
    // Python's bool is a subclass of int and would pass as 0 or 1, so it is kept out first and
    // ends in the TypeError below. PyNumber_Index() returns a new reference, hence the steal.
    if (!isBool(value) && PyIndex_Check(value.ptr()))
        return py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (py::isinstance<py::float_>(value) || isNumpy(value, "floating")) {
        const double number = value.cast<double>();
        // Infinity equals its own floor, so it needs the test for finite numbers;
        // PyLong_FromDouble() cannot convert it. 3.0 becomes 3, while 2.5, nan and inf raise
        // ValueError.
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

// Compares as Python ints, which have no upper limit, so a value such as 10**30 is found out of
// range instead of overflowing a C++ type.
bool below(const py::int_ &value, long long bound)
{
    return value < py::int_(bound);
}

// Converts one keyword's value and checks it against its row. A wrong type raises TypeError and a
// bad value ValueError; the engine's UserError is turned into ValueError here, where the row's
// name is known.
SettingValue keywordValue(const Setting &setting, py::handle value)
{
    const std::string name = setting.name;
    // For an optional setting None means not given. For any other it goes on to the checks of its
    // kind, which refuse it with a TypeError.
    if (value.is_none() && setting.isOptional())
        return std::nullopt;
    switch (setting.kind) {
    case SettingKind::Switch:
        // Only real truth values pass: 1, 0 and "yes" raise, although Python would accept them in
        // a condition.
        if (!isBool(value))
            throw py::type_error(name + " takes True or False, not " + typeName(value));
        return value.cast<bool>() ? 1 : 0;
    case SettingKind::Choice:
        if (!py::isinstance<py::str>(value))
            throw py::type_error(name + " takes a name: " + choiceList(setting.choices) + ", not " +
                                 typeName(value));
        try {
            return parseChoice(setting, value.cast<std::string>(), Spelling::Keyword);
        } catch (const UserError &error) {
            throw py::value_error(error.what());
        }
    case SettingKind::Whole:
        // Whole numbers are handled after the switch, where the cases that return have already
        // left.
        break;
    }
    const py::int_ number = wholeNumber(name, value);
    // The range comes before checkValue(), so the cast to 64 bits below is made only for a number
    // between the row's min and max.
    if (below(number, setting.min) || py::int_(setting.max) < number)
        throw py::value_error(name + " must be from " + std::to_string(setting.min) + " to " +
                              std::to_string(setting.max) + ", not " + text(number));
    try {
        checkValue(setting, number.cast<std::int64_t>(), Spelling::Keyword);
    } catch (const UserError &error) {
        throw py::value_error(error.what());
    }
    return number.cast<std::int64_t>();
}

// Gives the seed a drawing will use: the caller's, or one from the clock for None. drawingFor()
// stores the result, so last_seed() can report a clock seed too.
std::uint64_t seedValue(py::handle value)
{
    if (value.is_none())
        return RandomSource::clockSeed();
    const py::int_ number = wholeNumber("seed", value);
    // The upper end is 2**64 - 1, too large for the long long that below() takes, so that bound is
    // built as an unsigned Python int. With the range checked, the conversion at the end cannot
    // overflow.
    if (below(number, 0) ||
        py::reinterpret_steal<py::int_>(PyLong_FromUnsignedLongLong(~0ull)) < number)
        throw py::value_error("seed must be from 0 to 18446744073709551615, not " + text(number));
    return PyLong_AsUnsignedLongLong(number.ptr());
}

// Returns only when there are no other keywords; the first one found raises TypeError. An option
// of the renderer gets advice on what to do instead, any other name gets Python's usual wording.
void refuseOthers(const char *function, const py::kwargs &others)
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

// Builds a checked drawing but draws nothing. `values` must hold one object for each row of the
// table, in the table's order, since row n is read from values[n].
std::unique_ptr<Drawing> drawingFor(const char *function, std::span<const py::object> values,
                                    const py::object &seed, const py::kwargs &others)
{
    // Comes first, so a misspelt keyword is reported before any value is looked at.
    refuseOthers(function, others);
    auto drawing = std::make_unique<Drawing>();
    for (std::size_t n = 0; n < SettingTable.size(); ++n)
        SettingTable[n].access.set(drawing->settings, keywordValue(SettingTable[n], values[n]));
    try {
        // Rules between settings can be tested only once every setting is in place, hence after
        // the loop. gridSize() is called for its checks alone; the names passed to it are the
        // keywords its message should use.
        checkRules(drawing->settings, Spelling::Keyword);
        const Settings &s = drawing->settings;
        gridSize(s.width.get(), s.height.get(), s.blockX.get(), s.blockY.get(),
                 {"width", "height", "block_x", "block_y"});
    } catch (const UserError &error) {
        throw py::value_error(error.what());
    }
    drawing->seed = seedValue(seed);
    // Written only after everything above has passed, so a refused call leaves the thread's
    // previous seed in place.
    lastSeed = drawing->seed;
    return drawing;
}

// The thread the module was imported in: the one Python runs signal handlers in.
const std::thread::id mainThread = std::this_thread::get_id();

// `storage` says whether the pairs' ends must stay in the store for reading afterwards. On the
// main thread the drawing runs on a thread of its own while this one looks for signals every
// 50 ms, so Ctrl-C stops a long drawing at once and raises KeyboardInterrupt.
void draw(Drawing &drawing, PairStorage storage)
{
    StopFlag stop;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    // Runs on the worker or on the calling thread, in both cases without the interpreter lock, so
    // it must not touch Python objects. The dots are drawn first; the spiral follows unless only
    // random dots are asked for.
    auto work = [&] {
        try {
            drawRandomDots(drawing.settings, drawing.store, drawing.picture, drawing.seed,
                           drawing.settings.randomDotsOnly, stop);
            if (!drawing.settings.randomDotsOnly)
                drawSpiral(drawing.settings, drawing.store, drawing.picture, storage, stop);
        } catch (...) {
            // An exception that left a thread's function would end the process, so it is kept here
            // and thrown again on the calling thread.
            failure = std::current_exception();
        }
        // `finished` is set under the mutex so that the waiting thread cannot miss it between its
        // test and its wait.
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    };
    std::thread worker;
    if (std::this_thread::get_id() == mainThread) {
        try {
            // When no thread can be started, `worker` stays unjoinable and the drawing is made on
            // this thread below, without looking for signals.
            worker = std::thread(work);
        } catch (const std::system_error &) {
        }
    }
    if (!worker.joinable()) { // no signals to look for, or no thread to be had
        py::gil_scoped_release unlocked;
        work();
    }
    while (worker.joinable()) {
        {
            // Other Python threads can run during the wait. Being declared before the mutex lock,
            // this is undone after it, so the thread never waits for the interpreter while it
            // holds the mutex.
            py::gil_scoped_release unlocked;
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished; })) {
                lock.unlock();
                worker.join();
                break;
            }
        }
        // Runs the signal handlers that are due, which needs the interpreter lock, held again at
        // this point. Nonzero means that a handler raised and its exception is pending.
        if (PyErr_CheckSignals() != 0) {
            // The worker uses this function's local variables by reference, so it must have ended
            // before the throw unwinds them: first the request to stop, then the join, then the
            // exception.
            stop.request();
            {
                py::gil_scoped_release unlocked;
                worker.join();
            }
            throw py::error_already_set();
        }
    }
    // Reached only when the drawing has ended by itself and no handler has raised.
    if (!failure)
        return;
    try {
        // Only UserError is translated here; other exceptions pass through to pybind11, which
        // turns standard ones such as std::bad_alloc into Python's.
        std::rethrow_exception(failure);
    } catch (const UserError &error) {
        throw py::value_error(error.what());
    }
}

// Takes the drawing over, so its store is freed on return and only the pixels live on, in one of
// two ways: copied when the rows have gaps between them, shared when they have none.
py::array_t<std::uint8_t> render(std::unique_ptr<Drawing> drawing)
{
    draw(*drawing, PairStorage::Optional);
    const auto width = py::ssize_t(drawing->picture.width());
    const auto height = py::ssize_t(drawing->picture.height());
    if (drawing->picture.stride() != std::size_t(width)) {
        // Rows kept apart in memory for drawing's sake are packed, so every array is contiguous.
        py::array_t<std::uint8_t> packed({height, width});
        // The pointer is fetched while the interpreter lock is held; the copying below needs only
        // plain memory. With a width of 600 and a stride of 640, row 2 goes from byte 1280 of the
        // picture to byte 1200 of the array.
        std::uint8_t *to = packed.mutable_data();
        {
            const py::gil_scoped_release release;
            for (py::ssize_t y = 0; y < height; ++y)
                std::memcpy(to + y * width, drawing->picture.row(int(y)), std::size_t(width));
        }
        return packed;
    }
    // The array shares the picture's rows; the capsule frees them with the array.
    auto *raster = new Raster(std::move(drawing->picture));
    py::capsule owner(raster, [](void *pointer) { delete static_cast<Raster *>(pointer); });
    // Given an owner as its base, the array refers to the rows instead of copying them, and holds
    // the capsule for as long as it or a view of it exists.
    return py::array_t<std::uint8_t>({height, width}, {width, py::ssize_t(1)}, raster->row(0),
                                     owner);
}

template <class Value> py::array_t<Value> column(std::size_t size)
{
    return py::array_t<Value>(py::ssize_t(size));
}

// Draws, then copies the store into one array per column. A drawing of random dots only has no
// pairs, so its table ends after the first four columns.
py::dict pairs(std::unique_ptr<Drawing> drawing)
{
    draw(*drawing, PairStorage::Kept);
    const PatternStore &store = drawing->store;
    const int columns = store.LastDrawing.columns, rows = store.LastDrawing.rows;
    // Every column has one entry per cell, whether or not the pair there is shown. Widened before
    // multiplying, so the product is not limited to int.
    const std::size_t cells = std::size_t(columns) * std::size_t(rows);
    const bool withPairs = !drawing->settings.randomDotsOnly;

    const char *const names[] = {"i",       "j",       "dot_x",   "dot_y",
                                 "pair_x1", "pair_y1", "pair_x2", "pair_y2"};
    std::vector<py::array_t<std::int32_t>> numbers;
    // The first four names are the cell and its dot, the last four the pair's ends; names and
    // values must keep the same order, since n indexes both.
    for (std::size_t n = 0; n < (withPairs ? 8u : 4u); ++n)
        numbers.push_back(column<std::int32_t>(cells));
    auto shown = column<std::uint8_t>(cells), level1 = column<std::uint8_t>(cells),
         level2 = column<std::uint8_t>(cells);
    py::list role;
    std::size_t row = 0;
    // Cell order: j runs fastest, so cell (i, j) is in row i * rows + j. With 3 columns and 2
    // rows, cell (1, 0) is in row 2 and cell (2, 1) in row 5.
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j, ++row) {
            const std::int32_t values[] = {i,
                                           j,
                                           store.DotX(i, j),
                                           store.DotY(i, j),
                                           store.PairX1(i, j),
                                           store.PairY1(i, j),
                                           store.PairX2(i, j),
                                           store.PairY2(i, j)};
            for (std::size_t n = 0; n < numbers.size(); ++n)
                numbers[n].mutable_at(py::ssize_t(row)) = values[n];
            if (withPairs) {
                const PairStyle &style = store.PairStyles(i, j);
                shown.mutable_at(py::ssize_t(row)) = style.shown ? 1 : 0;
                level1.mutable_at(py::ssize_t(row)) = style.level1;
                level2.mutable_at(py::ssize_t(row)) = style.level2;
                // Collected in a Python list, because text has no fixed-size column here; NumPy
                // turns the list into an array of strings at the end.
                role.append(style.noise ? "noise" : "signal");
            }
        }
    py::dict table;
    for (std::size_t n = 0; n < numbers.size(); ++n)
        table[names[n]] = numbers[n];
    if (withPairs) {
        table["shown"] = shown;
        table["role"] = py::module_::import("numpy").attr("array")(role);
        table["level1"] = level1;
        table["level2"] = level2;
    }
    return table;
}

// The default as the signature shows it: None where there is none, a choice by name, a switch as
// True or False, anything else as an int.
py::object defaultObject(const Setting &setting)
{
    const SettingValue value = setting.defaultValue();
    if (!value)
        return py::none();
    if (setting.kind == SettingKind::Choice)
        return py::str(setting.choices[std::size_t(*value)]);
    if (setting.kind == SettingKind::Switch)
        return py::bool_(*value != 0);
    return py::int_(*value);
}

// The function's help: what it returns, then every setting with its range and default.
const char *documentation(const std::string &returns)
{
    // Static, so the texts last as long as the functions that point to them, and a deque, so
    // adding one does not move those already there.
    static std::deque<std::string> texts; // pybind11 keeps the pointer
    std::string text = returns + "\n\nSettings, by keyword only; a bad value raises ValueError, "
                                 "a value of the wrong type TypeError:\n";
    for (const Setting &setting : SettingTable) {
        text += "  " + std::string(setting.name) + ": " + setting.help;
        if (setting.kind == SettingKind::Choice)
            text += ": " + choiceList(setting.choices);
        text += rangeAndDefault(setting) + "\n";
    }
    text += "  seed: 0 to 2**64 - 1; None draws one from the clock (glasspattern.last_seed() "
            "gives it)\n";
    texts.push_back(text);
    return texts.back().c_str();
}

// The number is not used; it only lets a pack of indices expand into as many parameters of the
// same type.
template <std::size_t> using Keyword = py::object;

// Defines `name` with every setting of the table as a keyword, with its default, then the seed.
template <class Body, std::size_t... I>
void defineDrawing(py::module_ &module, const char *name, Body body, const std::string &returns,
                   std::index_sequence<I...>)
{
    // `name` is captured as a pointer and must outlive the module, as a literal does. The
    // parameters and their defaults expand from the same I..., so each keyword meets its own row.
    module.def(
        name,
        [name, body](const Keyword<I> &...values, const py::object &seed,
                     const py::kwargs &others) {
            const py::object all[] = {values...};
            // All conversion happens in drawingFor(), so the body receives a drawing that has
            // passed its checks and owns it.
            return body(drawingFor(name, all, seed, others));
        },
        py::kw_only(), py::arg_v(SettingTable[I].name, defaultObject(SettingTable[I]))...,
        py::arg_v("seed", py::none()), documentation(returns));
}

} // namespace

PYBIND11_MODULE(glasspattern, module)
{
    module.doc() = "Glass patterns as NumPy arrays, drawn by the engine of the glass pattern "
                   "renderer. Settings are the renderer's long options with - written _.";
    module.attr("__version__") = GLASS_VERSION;
    // Carries the table's indices in its type, from which defineDrawing() deduces how many
    // keywords to declare.
    const auto settings = std::make_index_sequence<SettingTable.size()>();
    defineDrawing(module, "render", &render,
                  "The picture as a uint8 array of shape (height, width), top row first.",
                  settings);
    defineDrawing(module, "pairs", &pairs,
                  "The renderer's pairs table as a dict of arrays, one per column, in cell order.",
                  settings);
    // Reads the calling thread's own copy, 0 until that thread has made a drawing.
    module.def(
        "last_seed", [] { return lastSeed; },
        "The seed of this thread's last drawing, also when it came from the clock.");
}
