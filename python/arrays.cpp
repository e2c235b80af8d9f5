/*
 * Draws from Python keyword arguments and hands the outcome back as NumPy arrays, dictionaries or
 * a written file. The entry functions follow one path: drawingFor() turns the keywords, seed and
 * extras into a Call, drawAndWarn() draws it and may issue a warning, and the result is read from
 * the Call's drawing. Arguments that belong to one function, such as dtype or path, are taken from
 * the extras before drawingFor() sees them. Long pixel copies run with the interpreter lock
 * released, while arrays are created with it held.
 */
#include "python/arrays.h"

#include "base/printable_text.h"
#include "pattern/drawing/drawing_files.h"
#include "pattern/records/pair_record.h"
#include "pattern/settings/setting_table.h"
#include "picture/colour_picture.h"
#include "picture/grey_field.h"
#include "picture/raster.h"
#include "python/drawing_call.h"
#include "python/keywords.h"
#include "python/signals.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace glass {

namespace {

// A drawing that shows no pair, or whose signal region holds no midpoint, is given back as asked,
// with a UserWarning that says so, as the renderer says it.
void warnOfWhatIsMissing(const Call &call)
{
    const Drawing &drawing = call.drawing;
    const Missing missing = missingFrom(drawing.store(), drawing.counts());
    const char *said =
        missing == Missing::Pairs
            ? "the drawing shows no pair, only the background: none lies on the canvas and in "
              "the aperture; a shorter distance, a larger canvas or aperture, or another display "
              "draws them"
        : missing == Missing::Signal
            ? "the drawing holds no signal pair: its signal region holds no midpoint of a pair "
              "shown"
            : nullptr;
    // When a filter turns the warning into an error, PyErr_WarnEx leaves a Python exception set.
    // error_already_set carries it up through the C++ callers, so Python gets the exception in
    // place of a result.
    if (said && PyErr_WarnEx(PyExc_UserWarning, said, 1) != 0)
        throw py::error_already_set(); // warnings taken as errors
}

// Draws the call as drawCall does, then warns of what it lacks.
void drawAndWarn(Call &call, PairStorage storage)
{
    // Drawing comes first, as the warning is judged from the drawing's store and counts.
    drawCall(call, storage);
    warnOfWhatIsMissing(call);
}

// The grey levels as float32, 0 to 255: in subpixel geometry before they are rounded.
py::array_t<float> floats(const Drawing &drawing)
{
    const Raster &picture = drawing.picture();
    py::array_t<float> levels({py::ssize_t(picture.height()), py::ssize_t(picture.width())});
    // The pointer is fetched while the interpreter lock is held; the loop below touches plain
    // memory only. The release object is declared after the array, so the lock is back before the
    // array's handle is destroyed.
    float *to = levels.mutable_data();
    const py::gil_scoped_release release;
    // Null when the drawing has no real-valued levels; the rounded bytes are then widened, so 128
    // becomes 128.0.
    const GreyField *real = drawing.levels();
    // Source rows are found through row(), as they may lie apart in memory, while the array is
    // packed and its pointer moves on by exactly one width.
    for (int y = 0; y < picture.height(); ++y, to += picture.width())
        if (real)
            std::memcpy(to, real->row(y), std::size_t(picture.width()) * sizeof(float));
        else
            std::transform(picture.row(y), picture.row(y) + picture.width(), to,
                           [](std::uint8_t level) { return float(level); });
    return levels;
}

// A colour drawing as height x width x 3 (red, green, blue) of the dtype asked for.
py::array colourArray(const ColourPicture &colour, const std::string &dtype)
{
    const std::vector<py::ssize_t> shape{colour.height(), colour.width(), 3};
    // Values in one row, three for each pixel: a width of 640 gives 1920. It is also the distance
    // between rows in the packed output.
    const std::size_t levels = 3 * std::size_t(colour.width());
    if (dtype == "float32") {
        py::array_t<float> out(shape);
        float *to = out.mutable_data();
        const py::gil_scoped_release release;
        for (int y = 0; y < colour.height(); ++y)
            std::memcpy(to + std::size_t(y) * levels, colour.row(y), levels * sizeof(float));
        return out;
    }
    // deepLevels() returns the picture in one vector, so it is copied in a single pass rather than
    // by rows.
    if (dtype == "uint16") {
        py::array_t<std::uint16_t> out(shape);
        std::uint16_t *to = out.mutable_data();
        const py::gil_scoped_release release;
        const std::vector<std::uint16_t> deep = colour.deepLevels();
        std::copy(deep.begin(), deep.end(), to);
        return out;
    }
    // What remains is uint8, since renderArray() has already refused other names. Rounding writes
    // straight into the array, without a buffer between.
    py::array_t<std::uint8_t> out(shape);
    std::uint8_t *to = out.mutable_data();
    const py::gil_scoped_release release;
    for (int y = 0; y < colour.height(); ++y)
        colour.roundRow(y, to + std::size_t(y) * levels);
    return out;
}

// The depth keyword as given (8 unless given 16), before it is checked.
std::int32_t call_depth(std::span<const py::object> keywords)
{
    // The keywords stand in the order of SettingTable, so the distance of the setting's entry from
    // the table's start is its index in the span.
    const std::size_t row = std::size_t(findSetting("depth") - SettingTable.data());
    try {
        return keywords[row].cast<std::int32_t>();
    } catch (const py::cast_error &) {
        return 8; // the check names what is wrong with it
    }
}

} // namespace

// The dtype's name is checked before the call is built, and its fit with the depth before anything
// is drawn, so a wrong dtype costs no drawing. Colour drawings branch off first; grey ones are
// then converted, packed or shared, depending on dtype and row spacing.
py::array renderArray(const char *function, std::span<const py::object> keywords,
                      const py::object &seed, py::dict extras)
{
    // A name, or anything NumPy takes as a dtype (np.float32, np.dtype("uint8")); none: the
    // depth's own, uint16 for depth 16.
    py::object given = take(extras, "dtype").value_or(py::none());
    if (given.is_none())
        given = py::str(call_depth(keywords) == 16 ? "uint16" : "uint8");
    // A string is compared as it stands, so a NumPy short form such as "f4" is refused when given
    // as text. Other objects go through numpy.dtype, whose name attribute turns np.float32 into
    // "float32".
    if (!py::isinstance<py::str>(given)) {
        try {
            given = py::module_::import("numpy").attr("dtype")(given).attr("name");
        } catch (const py::error_already_set &) {
            // NumPy's own error is replaced by a ValueError that lists the accepted types, like
            // the one for an unknown name below.
            throw py::value_error("dtype is uint8, uint16 or float32, not " +
                                  std::string(py::repr(given)));
        }
    }
    const std::string dtype = py::str(given);
    if (dtype != "uint8" && dtype != "uint16" && dtype != "float32")
        throw py::value_error("dtype is uint8, uint16 or float32, not " + printable(dtype));
    std::unique_ptr<Call> call = drawingFor(function, keywords, seed, extras);
    const std::int32_t depth = call->settings.stimulus.depth;
    // float32 goes with either depth; the integer types must match it, so that 16-bit levels are
    // not cut down and 8-bit ones are not passed off as deeper.
    if ((depth == 16 && dtype == "uint8") || (depth == 8 && dtype == "uint16"))
        throw py::value_error("dtype " + dtype + " does not hold depth " + std::to_string(depth) +
                              " levels: give dtype=\"" + (depth == 16 ? "uint16" : "uint8") +
                              "\" or leave it out");
    drawAndWarn(*call, PairStorage::Optional);
    if (const ColourPicture *colour = call->drawing.colour())
        return colourArray(*colour, dtype);
    if (dtype == "float32")
        return floats(call->drawing);
    // The factor 257 maps the ends of the ranges onto each other: 255 * 257 = 65535, the largest
    // uint16.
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
    // With a width of 100 and a stride of 128, for example, the 28 bytes after each row are left
    // out by copying 100 at a time.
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
    // The capsule becomes the array's base object, so the pixels live as long as the array or a
    // view of it does. The raster was moved out of the drawing, so the Call's picture must not be
    // read after this point.
    py::capsule owner(raster, [](void *pointer) { keepOrFree(static_cast<Raster *>(pointer)); });
    // The strides are one width between rows and one byte between pixels, which holds because rows
    // with gaps were packed above. Passing an owner makes NumPy refer to the memory instead of
    // copying it.
    return py::array_t<std::uint8_t>({height, width}, {width, py::ssize_t(1)}, raster->row(0),
                                     owner);
}

namespace {

// The length of the sequence a frame belongs to: as given, or up to the frame.
std::int64_t framesOf(const std::optional<py::object> &given, const Call &call)
{
    // Frames count from 0, so frame 4 alone implies a sequence of 5.
    if (!given)
        return call.frame + 1;
    const py::int_ frames = wholeNumber("frames", *given);
    // Compared as Python integers, which have no upper limit, so a huge value is refused here
    // before the cast to 64 bits. For frame 4, 5 is accepted and 4 is not.
    if (below(frames, call.frame + 1) ||
        py::int_(std::numeric_limits<std::int64_t>::max()) < frames)
        throw py::value_error("frames must be above frame " + std::to_string(call.frame) +
                              ", not " + pyText(frames));
    return frames.cast<std::int64_t>();
}

} // namespace

py::object metadataDict(const char *function, std::span<const py::object> keywords,
                        const py::object &seed, py::dict extras)
{
    // The drawing is really made, not just described, because the metadata includes its hash. The
    // sequence is taken to end at this frame.
    std::unique_ptr<Call> call = drawingFor(function, keywords, seed, extras);
    drawAndWarn(*call, PairStorage::Optional);
    const Drawing &drawing = call->drawing;
    return py::module_::import("json").attr("loads")(
        drawing.metadata(call->frame + 1, drawing.sha256(), call->display));
}

// Draws and writes the picture as the renderer's --output does (a PNG with its metadata for a
// name ending in .png, a BMP otherwise); returns the metadata.
py::object saveFile(const char *function, std::span<const py::object> keywords,
                    const py::object &seed, py::dict extras)
{
    const std::optional<py::object> path = take(extras, "path");
    if (!path)
        throw py::type_error(std::string(function) + "() needs path, the file to write");
    // os.fspath accepts strings and path objects such as pathlib.Path, and raises TypeError for
    // things that are not paths.
    const auto name = py::str(py::module_::import("os").attr("fspath")(*path)).cast<std::string>();
    const std::optional<py::object> frames = take(extras, "frames");
    std::unique_ptr<Call> call = drawingFor(function, keywords, seed, extras);
    // Needs the frame number from the Call, so it cannot be checked earlier, but it still comes
    // before the drawing and the file.
    const std::int64_t sequence = framesOf(frames, *call);
    drawAndWarn(*call, PairStorage::Optional);
    const Drawing &drawing = call->drawing;
    // Made once, so that the text handed to saveDrawing() and the dictionary returned to Python
    // come from the same string.
    const std::string json = drawing.metadata(sequence, drawing.sha256(), call->display);
    try {
        // Scoped to the try block: if saveDrawing() throws, unwinding takes the interpreter lock
        // back before the handler raises the Python exception.
        const py::gil_scoped_release release;
        saveDrawing(drawing, name, json);
    } catch (const UserError &) {
        raiseFor(std::current_exception());
    }
    return py::module_::import("json").attr("loads")(json);
}

namespace {

template <class Value> py::array_t<Value> column(std::size_t size)
{
    // NumPy leaves the elements uninitialised, so a column that goes into the table must have each
    // of its rows written.
    return py::array_t<Value>(py::ssize_t(size));
}

} // namespace

py::dict pairsTable(const char *function, std::span<const py::object> keywords,
                    const py::object &seed, py::dict extras)
{
    std::unique_ptr<Call> call = drawingFor(function, keywords, seed, extras);
    // Asks for the pairs to be kept, since the rows are read back from the drawing afterwards.
    drawAndWarn(*call, PairStorage::Kept);
    const PairRecord record = call->drawing.pairs();
    const std::size_t size = record.size();
    // Positions on the pixel grid as whole numbers, real ones as doubles.
    const bool whole = record.wholePositions();
    auto i = column<std::int32_t>(size), j = column<std::int32_t>(size);
    std::vector<py::array> positions;
    // With pairs there are six columns, x and y of the dot and of both ends; without them only the
    // dot's two.
    for (int n = 0; n < (record.hasPairs() ? 6 : 2); ++n)
        positions.push_back(whole ? py::array(column<std::int32_t>(size))
                                  : py::array(column<double>(size)));
    auto shown = column<std::uint8_t>(size), level1 = column<std::uint8_t>(size),
         level2 = column<std::uint8_t>(size);
    py::list role;
    // Columns of a group the record lacks are made with length 0; they are neither filled nor
    // added to the table.
    auto orientation = column<double>(record.hasOrientations() ? size : 0);
    auto layer = column<std::int32_t>(record.hasLayers() ? size : 0);
    auto phase1 = column<double>(record.hasPhases() ? size : 0),
         phase2 = column<double>(record.hasPhases() ? size : 0);
    // The row index shared by the columns; it moves on once for each pair, after the last write.
    py::ssize_t at = 0;
    record.forEach([&](const PairRow &pair) {
        if (record.hasOrientations())
            orientation.mutable_at(at) = orientationOf(pair);
        if (record.hasLayers())
            layer.mutable_at(at) = pair.layer;
        if (record.hasPhases()) {
            phase1.mutable_at(at) = pair.phase1;
            phase2.mutable_at(at) = pair.phase2;
        }
        i.mutable_at(at) = pair.i;
        j.mutable_at(at) = pair.j;
        // In the order of the position columns, whose names start at index 2. Without pairs the
        // loop below stops after the first two values.
        const double values[] = {pair.dot.x,  pair.dot.y,  pair.end1.x,
                                 pair.end1.y, pair.end2.x, pair.end2.y};
        // The columns are held as untyped arrays, so the pointer cast must agree with the element
        // type chosen from the same flag when they were created.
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
    static_assert(std::size(PairTableColumns) == 16 &&
                  PairTableColumns[8].group == PairColumns::Style);
    // Names are picked by fixed index below, so a change to the order or number of entries in
    // PairTableColumns has to be matched here; the assertion above catches only some such changes.
    std::vector<const char *> names;
    for (const PairColumn &column : PairTableColumns)
        names.push_back(column.name);
    // A Python dict keeps insertion order, so the order of these assignments is the column order
    // the caller sees.
    py::dict table;
    table[names[0]] = i;
    table[names[1]] = j;
    for (std::size_t k = 0; k < positions.size(); ++k)
        table[names[2 + k]] = positions[k];
    // Indices 8 to 11 follow the six positions at 2 to 7. The role list becomes a NumPy array
    // here, its strings having been collected only when there are pairs.
    if (record.hasPairs()) {
        const py::object columns[] = {shown, py::module_::import("numpy").attr("array")(role),
                                      level1, level2};
        for (std::size_t k = 0; k < 4; ++k)
            table[names[8 + k]] = columns[k];
    }
    // The remaining groups keep their fixed indices, 12 for orientation, 13 for layer, 14 and 15
    // for the phases, so leaving one out does not shift the names of the others.
    if (record.hasOrientations())
        table[names[12]] = orientation;
    if (record.hasLayers())
        table[names[13]] = layer;
    if (record.hasPhases()) {
        table[names[14]] = phase1;
        table[names[15]] = phase2;
    }
    return table;
}

} // namespace glass
