// The Python face of the engine: keyword settings in, NumPy arrays out. Settings go through the
// renderer's own option table, so names, defaults, ranges and messages are the renderer's.

#include "base/user_error.h"
#include "pattern/drawing/random_dot_field.h"
#include "pattern/drawing/spiral_pattern.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/random/random_source.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"
#include "render/render_options.h"
#include "render/usage_error.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstring>
#include <memory>

using namespace glass;

namespace py = pybind11;

namespace {

std::atomic<std::uint64_t> lastSeed{0};

struct Drawing {
    RenderOptions options;
    std::uint64_t seed = 0;
    PatternStore store;
    Raster picture{600, 600};
};

// Keyword arguments as renderer options: block_x=5 is --block-x 5, random_dots_only=True is
// --random-dots-only.
std::unique_ptr<Drawing> drawingFor(const py::kwargs &settings)
{
    std::vector<std::string> arguments;
    std::optional<std::uint64_t> seed;
    for (const auto &[key, value] : settings) {
        const auto name = key.cast<std::string>();
        if (name == "output" || name == "pairs" || name == "help")
            throw py::value_error("unknown setting '" + name + "'");
        std::string option = "--" + name;
        std::replace(option.begin(), option.end(), '_', '-');
        if (name == "seed") {
            if (!value.is_none())
                seed = value.cast<std::uint64_t>();
        } else if (py::isinstance<py::bool_>(value)) {
            if (name != "random_dots_only")
                throw py::value_error(option +
                                      " takes a whole number or a name, not True or False");
            if (value.cast<bool>())
                arguments.push_back(option);
        } else if (py::isinstance<py::int_>(value) || py::isinstance<py::str>(value)) {
            arguments.push_back(option);
            arguments.push_back(py::str(value).cast<std::string>());
        } else {
            throw py::value_error(option + " takes a whole number or a name");
        }
    }
    auto drawing = std::make_unique<Drawing>();
    try {
        drawing->options = parseRenderOptions(arguments);
    } catch (const UsageError &error) {
        throw py::value_error(error.what());
    }
    if (drawing->options.angles.size() != 1)
        throw py::value_error("phi takes one angle");
    drawing->seed = seed ? *seed : RandomSource::clockSeed();
    lastSeed = drawing->seed;
    return drawing;
}

// `storage` says whether the pairs' ends must stay in the store for reading afterwards.
void draw(Drawing &drawing, PairStorage storage)
{
    py::gil_scoped_release unlocked;
    TextSettings &settings = drawing.options.settings;
    settings.set(Field::Phi, std::to_string(drawing.options.angles.front()));
    try {
        drawRandomDots(settings, drawing.store, drawing.picture, drawing.seed,
                       drawing.options.randomDotsOnly);
        if (!drawing.options.randomDotsOnly)
            drawSpiral(settings, drawing.store, drawing.picture, storage);
    } catch (const UserError &error) {
        throw py::value_error(error.what()); // made without the interpreter, raised once it holds
    }
}

py::array_t<std::uint8_t> render(const py::kwargs &settings)
{
    std::unique_ptr<Drawing> drawing = drawingFor(settings);
    draw(*drawing, PairStorage::Optional);
    const auto width = py::ssize_t(drawing->picture.width());
    const auto height = py::ssize_t(drawing->picture.height());
    if (drawing->picture.stride() != std::size_t(width)) {
        // Rows kept apart in memory for drawing's sake are packed, so every array is contiguous.
        py::array_t<std::uint8_t> packed({height, width});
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
    return py::array_t<std::uint8_t>({height, width}, {width, py::ssize_t(1)}, raster->row(0),
                                     owner);
}

template <class Value> py::array_t<Value> column(std::size_t size)
{
    return py::array_t<Value>(py::ssize_t(size));
}

py::dict pairs(const py::kwargs &settings)
{
    std::unique_ptr<Drawing> drawing = drawingFor(settings);
    draw(*drawing, PairStorage::Kept);
    const TextSettings &fields = drawing->options.settings;
    GridSize grid;
    try {
        grid = gridSize(readWholeNumber(fields, Field::CanvasWidth),
                        readWholeNumber(fields, Field::CanvasHeight),
                        readWholeNumber(fields, Field::BlockSizeX),
                        readWholeNumber(fields, Field::BlockSizeY));
    } catch (const UserError &error) {
        throw py::value_error(error.what());
    }
    const std::size_t cells =
        grid.isEmpty() ? 0 : std::size_t(grid.columns) * std::size_t(grid.rows);
    const PatternStore &store = drawing->store;
    const bool withPairs = !drawing->options.randomDotsOnly;

    const char *const names[] = {"i",       "j",       "dot_x",   "dot_y",
                                 "pair_x1", "pair_y1", "pair_x2", "pair_y2"};
    std::vector<py::array_t<std::int32_t>> numbers;
    for (std::size_t n = 0; n < (withPairs ? 8u : 4u); ++n)
        numbers.push_back(column<std::int32_t>(cells));
    auto shown = column<std::uint8_t>(cells), level1 = column<std::uint8_t>(cells),
         level2 = column<std::uint8_t>(cells);
    py::list role;
    std::size_t row = 0;
    for (int i = 0; i < grid.columns && cells > 0; ++i)
        for (int j = 0; j < grid.rows; ++j, ++row) {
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

} // namespace

PYBIND11_MODULE(glasspattern, module)
{
    module.doc() = "Glass patterns as NumPy arrays, drawn by the engine of the glass pattern "
                   "renderer. Settings are the renderer's long options with - written _.";
    module.def("render", &render,
               "The picture as a uint8 array of shape (height, width), top row first.");
    module.def("pairs", &pairs,
               "The renderer's pairs table as a dict of arrays, one per column, in cell order.");
    module.def(
        "last_seed", [] { return lastSeed.load(); },
        "The seed of the last drawing, also when it came from the clock.");
}
