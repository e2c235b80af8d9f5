/*
 * Turns the keyword values of a Python call into the engine's settings, display, layers, seed and
 * mask. A setting's value goes through inputOf, which checks its Python type and picks one form of
 * Input, then through parse, which reads it; a UserError on the way leaves as a ValueError by
 * raiseValueError. Keywords for the display and the mask are removed from the dict by take, so
 * displayFor and signalMaskFor have to run before the rest are looked up as settings. Layers skip
 * parse here: setLayers receives all their inputs at once.
 */
#include "python/keywords.h"

#include "pattern/random/random_source.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/layers.h"
#include "pattern/settings/setting_table.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <map>

namespace glass {

namespace {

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

} // namespace

std::string typeName(py::handle value)
{
    return py::str(py::type::handle_of(value).attr("__name__"));
}

// Needs NumPy only for a value that is not of a plain type. The exact checks let subclasses
// through, so numpy.float64, which derives from Python's float, is still recognised as "floating".
bool isNumpy(py::handle value, const char *type)
{
    // Plain Python values are most keywords: they are told apart without looking NumPy up.
    if (PyLong_CheckExact(value.ptr()) || PyFloat_CheckExact(value.ptr()) ||
        PyUnicode_CheckExact(value.ptr()) || PyBool_Check(value.ptr()) || value.is_none())
        return false;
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
    // Bools are kept out because Python's bool is an int and has an index: without the test True
    // would be read as 1. PyNumber_Index returns a new reference, which steal takes over without
    // counting it again.
    if (!isBool(value) && PyIndex_Check(value.ptr()))
        return py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (py::isinstance<py::float_>(value) || isNumpy(value, "floating")) {
        const double number = value.cast<double>();
        // 3.0 passes and becomes 3; 2.5 differs from its floor, 2, and is refused. Infinity equals
        // its own floor, so it needs the isfinite test.
        if (!std::isfinite(number) || number != std::floor(number))
            throw py::value_error(name + " takes a whole number, not " +
                                  std::string(py::repr(value)));
        return py::reinterpret_steal<py::int_>(PyLong_FromDouble(number));
    }
    throw py::type_error(name + " takes a whole number, not " + typeName(value));
}

std::string pyText(py::handle value)
{
    return py::str(value).cast<std::string>();
}

// Compares as Python ints, so a value beyond long long, such as 2^70, gives a right answer instead
// of overflowing. It can therefore be used before a cast to a C++ integer.
bool below(const py::int_ &value, long long bound)
{
    return value < py::int_(bound);
}

// Several numbers: a text as the renderer takes it ("lms:0.1,-0.1,0"), or for a row without
// words any sequence of numbers, a NumPy array of any shape read row by row.
Input numbersInput(const Setting &setting, py::handle value)
{
    const std::string name = setting.name;
    if (py::isinstance<py::str>(value))
        return value.cast<std::string>();
    const std::string wanted =
        setting.choices.empty()
            ? std::to_string(setting.count) + " numbers"
            : "a text such as \"" + std::string(setting.choices[0]) + ":0.1,-0.1,0\"";
    // A row with choices needs a word beside its numbers, so only a text will do for it. How many
    // numbers came is not compared with setting.count here.
    if (!setting.choices.empty() || isBool(value) ||
        !(py::isinstance<py::sequence>(value) || isNumpy(value, "ndarray")))
        throw py::type_error(name + " takes " + wanted + ", not " + typeName(value));
    std::vector<double> numbers;
    // Iterating over a two-dimensional array would yield its rows, which the loop refuses; ravel
    // makes [[1, 2], [3, 4]] come out as 1, 2, 3, 4.
    const py::object flat = isNumpy(value, "ndarray")
                                ? py::reinterpret_borrow<py::object>(value).attr("ravel")()
                                : py::reinterpret_borrow<py::object>(value);
    for (const py::handle item : flat) {
        // Arrays are tested for by name because NumPy's array type also fills the index slot, so
        // PyIndex_Check alone would let a nested one by.
        if (isBool(item) || isNumpy(item, "ndarray") ||
            !(py::isinstance<py::float_>(item) || PyIndex_Check(item.ptr()) ||
              isNumpy(item, "floating")))
            throw py::type_error(name + " takes " + wanted + ", not a " + typeName(item) +
                                 " among them");
        numbers.push_back(item.cast<double>());
    }
    return numbers;
}

// A keyword's value as the engine's reader takes it: Python's types are checked here, its values
// there. None leaves an optional setting to what stands in for it.
Input inputOf(const Setting &setting, py::handle value)
{
    const std::string name = setting.name;
    // None for a setting that is not optional falls through, and the type check of its kind below
    // raises the TypeError.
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
    case SettingKind::Numbers:
        return numbersInput(setting, value);
    // Both kinds share the code below: a fraction for a Whole setting is not refused here but
    // handed on as a double.
    case SettingKind::Whole:
    case SettingKind::Real:
        break;
    }
    // One number, not an array of them: NumPy would say so without naming the keyword.
    if (isNumpy(value, "ndarray"))
        throw py::type_error(name + " takes one number, not an array of shape " +
                             std::string(py::str(value.attr("shape"))));
    // A length may be a string with its unit ("15arcmin", "0.5deg", "12px").
    if (setting.isLength() && py::isinstance<py::str>(value))
        return value.cast<std::string>();
    // An optional number may be given as the word that stands in for it ("random").
    if (setting.isOptional() && py::isinstance<py::str>(value) &&
        value.cast<std::string>() == setting.whenNotGiven)
        return value.cast<std::string>();
    // Floats go straight through, so wholeNumber below sees ints and whatever is no number at all;
    // it turns the latter, and bools, into a TypeError.
    if (py::isinstance<py::float_>(value) || isNumpy(value, "floating"))
        return value.cast<double>();
    return py::float_(wholeNumber(name, value)).cast<double>();
}

// The engine's message as Python shows it: names as keywords.
[[noreturn]] void raiseValueError(const UserError &error)
{
    throw py::value_error(error.in(KeywordNames));
}

// A TypeError from inputOf passes through untouched, since only a UserError is caught.
// raiseValueError does not return, so there is no path without a value.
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
    // The bound is built from ~0ull, which is 2^64 - 1, and compared as a Python int: -1 and 2^64
    // are both refused. After this the conversion below cannot overflow.
    if (below(number, 0) ||
        py::reinterpret_steal<py::int_>(PyLong_FromUnsignedLongLong(~0ull)) < number)
        throw py::value_error("seed must be from 0 to 18446744073709551615, not " + pyText(number));
    return PyLong_AsUnsignedLongLong(number.ptr());
}

// Throws at the first entry it meets, so it returns only when the dict is empty.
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
    // The entry leaves the dict even when its value is None, so a later walk over the rest does
    // not meet it.
    PyDict_DelItemString(extras.ptr(), name);
    return value;
}

// The display the keywords give: ppd, or the screen's distance, width and pixels; none without.
std::optional<Display> displayFor(py::dict &extras)
{
    DisplayFigures figures;
    if (const std::optional<py::object> round = take(extras, "round_lengths");
        round && !round->is_none()) {
        if (!isBool(*round))
            throw py::type_error("round_lengths takes True or False, not " + typeName(*round));
        figures.roundLengths = round->cast<bool>();
    }
    for (const ContextSetting &row : ContextTable) {
        if (row.kind != ContextKind::DisplayFigure)
            continue;
        const std::optional<py::object> value = take(extras, row.name);
        if (!value || value->is_none())
            continue;
        // Bools and arrays are ruled out by name, as both would otherwise pass PyIndex_Check.
        if (isBool(*value) || isNumpy(*value, "ndarray") ||
            !(py::isinstance<py::float_>(*value) || PyIndex_Check(value->ptr()) ||
              isNumpy(*value, "floating")))
            throw py::type_error(std::string(row.name) + " takes a number, not " +
                                 typeName(*value));
        try {
            setFigure(figures, row, value->cast<double>());
        } catch (const UserError &error) {
            raiseValueError(error);
        }
    }
    // The figures are put together only after each has been set, so the order of the keywords does
    // not matter.
    try {
        return displayFrom(figures);
    } catch (const UserError &error) {
        raiseValueError(error);
    }
}

// Works in two passes: first each layer's Python types are checked and its inputs gathered, then
// setLayers gets them all with the display. A type error in the last layer is thus raised before
// settings is touched.
void setLayersFor(const std::optional<py::object> &value, Settings &settings,
                  const std::optional<Display> &display)
{
    if (!value || value->is_none())
        return;
    // A dict or a text can be iterated too, and would give keys or letters for layers, so only the
    // two sequence types are let in.
    if (!py::isinstance<py::list>(*value) && !py::isinstance<py::tuple>(*value))
        throw py::type_error("layers takes a list of dicts, one a layer, not " + typeName(*value));
    std::vector<std::vector<NamedInput>> given;
    for (const py::handle layer : *value) {
        const std::string which = "layers[" + std::to_string(given.size()) + "]";
        if (!py::isinstance<py::dict>(layer))
            throw py::type_error(which + " takes a dict of settings, not " + typeName(layer));
        std::vector<NamedInput> inputs;
        for (const auto &[key, item] : py::reinterpret_borrow<py::dict>(layer)) {
            if (!py::isinstance<py::str>(key))
                throw py::type_error(which + " takes settings by name, not " + typeName(key));
            const auto name = key.cast<std::string>();
            const Setting *setting = findSetting(name);
            if (!setting)
                throw py::type_error(which + " got an unexpected setting '" + name + "'");
            // None for a setting that is not optional is dropped as if not given; for an optional
            // one it goes on to inputOf, which makes it the empty input.
            if (item.is_none() && !setting->isOptional())
                continue;
            try {
                inputs.push_back({setting, inputOf(*setting, item)});
            } catch (const py::type_error &error) {
                // inputOf names only the keyword, so the layer is put in front, e.g. "layers[1]:
                // ", and the kind of error is kept.
                throw py::type_error(which + ": " + error.what());
            } catch (const py::value_error &error) {
                throw py::value_error(which + ": " + error.what());
            }
        }
        given.push_back(std::move(inputs));
    }
    try {
        setLayers(settings, given, display);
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
    if (py::isinstance<py::str>(*value) || py::isinstance<py::bytes>(*value))
        throw py::type_error("signal_mask takes a two-dimensional array of the canvas's shape, "
                             "not " +
                             typeName(*value) +
                             ": read a mask file first, e.g. "
                             "numpy.asarray(PIL.Image.open(name).convert('L'))");
    const py::module_ numpy = py::module_::import("numpy");
    // Compared with 0 before the change to bytes: 0.5 and 256 both count as inside, whereas a
    // direct cast to uint8 would make each 0.
    const py::object inside = numpy.attr("not_equal")(numpy.attr("asarray")(*value), 0);
    const auto levels = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>(
        inside.attr("astype")("uint8"));
    // A single number fails on ndim and an empty array on its sides. The mask's size is not
    // compared with the canvas here.
    if (levels.ndim() != 2 || levels.shape(0) < 1 || levels.shape(1) < 1 ||
        levels.shape(0) > Raster::MaxSide || levels.shape(1) > Raster::MaxSide)
        throw py::value_error("signal_mask takes a two-dimensional array (height, width) of a "
                              "canvas's size, not one of shape " +
                              std::string(py::str(numpy.attr("shape")(*value))));
    // The array's shape is (height, width) but Raster takes the width first: shape (480, 640)
    // gives 640 by 480. Its pixels come out as 0 or 1.
    auto mask = std::make_shared<Raster>(int(levels.shape(1)), int(levels.shape(0)));
    for (int y = 0; y < mask->height(); ++y)
        for (int x = 0; x < mask->width(); ++x)
            mask->rowToSet(y)[x] = levels.at(y, x);
    return mask;
}

} // namespace glass
