// The engine as one MEX function for MATLAB and Octave: glasspattern_engine(command, 'name',
// value, ...), which glasspattern.m, glasspattern_pairs.m and glasspattern_methods.m call. Names
// are the setting table's keywords; values are read by the engine's reader, so every front end
// draws the same pixels from the same settings.

#include "base/user_error.h"
#include "pattern/drawing/drawing.h"
#include "pattern/random/random_source.h"
#include "pattern/records/methods_text.h"
#include "pattern/records/pair_record.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/layers.h"
#include "pattern/settings/setting_input.h"
#include "pattern/settings/setting_table.h"

#include <mex.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

using namespace glass;

namespace {

// 'dot_size', and 'geometry', 'subpixel': names as a MATLAB call gives them.
std::string quotedName(std::string_view name)
{
    return "'" + std::string(name) + "'";
}
std::string quotedWithValue(std::string_view name, std::string_view value)
{
    return "'" + std::string(name) + "', '" + std::string(value) + "'";
}
// Passed to error.in() wherever an engine error is handed on, so its message spells setting names
// with the quotes that a MATLAB call puts around them.
const NameStyle MatlabNames{quotedName, quotedWithValue};

// An error MATLAB and Octave raise with an identifier; thrown here, raised once the call's
// memory is let go.
struct MexError {
    // The full identifier with its "glasspattern:" prefix, ready for mexErrMsgIdAndTxt.
    std::string identifier;
    std::string message;
};

// Throws instead of calling mexErrMsgIdAndTxt on the spot, so destructors run on the way up to
// mexFunction. The prefix is added here: fail("type", ...) is raised as glasspattern:type. Being
// [[noreturn]], it lets callers go straight on after a failed test with no else branch.
[[noreturn]] void fail(const char *identifier, const std::string &message)
{
    throw MexError{std::string("glasspattern:") + identifier, message};
}

std::string textOf(const mxArray *value)
{
    char *text = mxArrayToString(value);
    if (text == nullptr)
        fail("type", "a text could not be read");
    std::string result(text);
    // mxArrayToString allocates its buffer from MATLAB's own memory manager, so it goes back
    // through mxFree, not free or delete, once the std::string holds a copy.
    mxFree(text);
    return result;
}

std::string classOf(const mxArray *value)
{
    return mxGetClassName(value);
}

// Complex values are refused because mxGetScalar would drop the imaginary part, and sparse ones
// because their data holds only the stored nonzeros. Text fails too, as mxIsNumeric is false for
// char arrays. Logicals pass, so callers that want a true number test mxIsLogical as well.
bool isScalarNumber(const mxArray *value)
{
    return (mxIsNumeric(value) || mxIsLogical(value)) && !mxIsComplex(value) &&
           mxGetNumberOfElements(value) == 1 && !mxIsSparse(value);
}

// A whole number from a scalar of any numeric class, as a 64-bit value within [0, most].
std::uint64_t wholeNumber(const std::string &name, const mxArray *value, std::uint64_t most)
{
    // Text goes to the engine's own readers, which lets a seed beyond 2^53 be given without
    // passing through a double.
    if (mxIsChar(value)) {
        try {
            return name == "seed" ? seedFrom(textOf(value))
                                  : std::uint64_t(frameFrom(textOf(value)));
        } catch (const UserError &error) {
            fail("setting", error.in(MatlabNames));
        }
    }
    if (!isScalarNumber(value) || mxIsLogical(value))
        fail("type", quotedName(name) + " takes one whole number, not a " +
                         std::to_string(mxGetM(value)) + "x" + std::to_string(mxGetN(value)) + " " +
                         classOf(value));
    // A uint64 is read straight from its data because mxGetScalar returns a double: 2^53 + 1 would
    // come back as 2^53 and quietly choose another seed.
    if (mxGetClassID(value) == mxUINT64_CLASS) {
        const std::uint64_t whole = *static_cast<const std::uint64_t *>(mxGetData(value));
        if (whole > most)
            fail("setting", quotedName(name) + " must be from 0 to " + std::to_string(most));
        return whole;
    }
    const double number = mxGetScalar(value);
    // Doubles hold whole numbers exactly up to 2^53; beyond, give a uint64 or a text.
    if (!(number >= 0) || number != std::floor(number) || number > 0x1p53 || number > double(most))
        fail("setting", quotedName(name) + " must be a whole number from 0 to " +
                            std::to_string(std::min<std::uint64_t>(most, std::uint64_t(1) << 53)) +
                            " (a uint64 or a text for more), not " + numberText(number));
    return std::uint64_t(number);
}

// A two-dimensional numeric or logical matrix of the canvas's size: every element not 0 inside.
std::shared_ptr<const Raster> maskOf(const mxArray *value)
{
    if (!(mxIsNumeric(value) || mxIsLogical(value)) || mxIsComplex(value) ||
        mxGetNumberOfDimensions(value) != 2 || mxIsSparse(value))
        fail("type", "'signal_mask' takes a two-dimensional numeric or logical matrix, not a " +
                         classOf(value));
    const auto height = int(mxGetM(value)), width = int(mxGetN(value));
    // Only an empty matrix that reaches this function fails here; callOf skips an empty
    // 'signal_mask' before calling it.
    if (height == 0 || width == 0)
        fail("setting", "'signal_mask' is empty");
    auto mask = std::make_shared<Raster>(width, height);
    const std::size_t bytes = mxGetElementSize(value);
    // The data is addressed as bytes, with the element size as the step, so one loop serves every
    // numeric class and logicals.
    const auto *data = static_cast<const unsigned char *>(mxGetData(value));
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            // MATLAB holds a matrix column by column, so x steps by a whole height. In a mask 3
            // high and 4 wide, x = 2, y = 1 is element 2 * 3 + 1 = 7. The Raster is filled by
            // rows, which turns the layout round.
            const unsigned char *element = data + (std::size_t(x) * height + y) * bytes;
            bool inside = false;
            // Floating values are compared as numbers, not bytes: -0.0 has its sign bit set and
            // would look nonzero byte by byte, yet it counts as outside. NaN is not equal to 0, so
            // it counts as inside. memcpy reads the value without casting the byte pointer to
            // another type.
            if (mxIsDouble(value)) {
                double v;
                std::memcpy(&v, element, sizeof v);
                inside = v != 0;
            } else if (mxIsSingle(value)) {
                float v;
                std::memcpy(&v, element, sizeof v);
                inside = v != 0;
            } else {
                // For integers and logicals, any byte that is not 0 means a value that is not 0,
                // whatever the width or sign.
                for (std::size_t b = 0; b < bytes; ++b)
                    inside = inside || element[b] != 0;
            }
            mask->rowToSet(y)[x] = inside ? 1 : 0;
        }
    return mask;
}

// What a call asks for, read from its name-value pairs.
struct Call {
    Settings settings;
    std::optional<Display> display;
    // The 0 does not survive callOf, which puts a clock seed here before it reads the pairs.
    std::uint64_t seed = 0;
    std::int64_t frame = 0;
    // Read only by pictureOf, and changed only when callOf is told that the command takes a
    // 'dtype'.
    std::string dtype = "uint8";
};

// Works in two stages. The loop sorts the pairs into display figures, layers text, mask and
// ordinary settings without resolving them; the engine then builds and checks the settings once
// all pairs are read. So a length may come before the display figures it depends on, in any order
// of the call.
Call callOf(int count, const mxArray *const *values, bool takesDtype)
{
    if (count % 2 != 0)
        fail("usage", "settings come in pairs: 'name', value");
    Call call;
    // Taken before the pairs are read, so a 'seed' among them replaces it and a call without one
    // still has a seed to draw with.
    call.seed = RandomSource::clockSeed();
    DisplayFigures figures;
    std::optional<std::string> layersJson;
    std::vector<NamedInput> given;
    std::shared_ptr<const Raster> mask;
    for (int n = 0; n < count; n += 2) {
        if (!mxIsChar(values[n]))
            fail("usage", "setting " + std::to_string(n / 2 + 1) + ": a name comes first, not a " +
                              classOf(values[n]));
        const std::string name = textOf(values[n]);
        const mxArray *value = values[n + 1];
        // For the other commands this test fails and 'dtype' goes on to the table lookups like any
        // other name.
        if (name == "dtype" && takesDtype) {
            // A value that is not text becomes an empty string, which fails the test below and
            // gets the same message as an unknown class name.
            call.dtype = mxIsChar(value) ? textOf(value) : std::string();
            if (call.dtype != "uint8" && call.dtype != "uint16" && call.dtype != "double")
                fail("setting", "'dtype' takes 'uint8', 'uint16' or 'double'");
            continue;
        }
        // Names that belong to the call's context are handled here and end in continue, so they
        // never reach the list given to settingsOf.
        if (const ContextSetting *row = findContextSetting(name)) {
            switch (row->kind) {
            case ContextKind::Seed:
                // The limit is all 64 bits set, so a uint64 seed may take any value.
                call.seed = wholeNumber(name, value, ~std::uint64_t{0});
                break;
            case ContextKind::Frame:
                call.frame = std::int64_t(wholeNumber(name, value, std::uint64_t(MaxFrame)));
                break;
            case ContextKind::DisplayFigure:
                // isScalarNumber lets logicals through, so true is refused separately here;
                // otherwise it would count as the figure 1.
                if (!isScalarNumber(value) || mxIsLogical(value))
                    fail("type", quotedName(name) + " takes one number, not a " + classOf(value));
                try {
                    setFigure(figures, *row, mxGetScalar(value));
                } catch (const UserError &error) {
                    fail("setting", error.in(MatlabNames));
                }
                break;
            case ContextKind::Mask:
                // An empty matrix is passed over, so a wrapper can hand on [] for no mask.
                if (!mxIsEmpty(value))
                    mask = maskOf(value);
                break;
            case ContextKind::Rounding:
                // Logicals and plain numbers both serve, with any value but 0 meaning true. Text
                // is refused, even 'true'.
                if (!isScalarNumber(value))
                    fail("type",
                         quotedName(name) + " takes true or false, not a " + classOf(value));
                figures.roundLengths = mxGetScalar(value) != 0;
                break;
            case ContextKind::Layers:
                if (!mxIsChar(value))
                    fail("type", quotedName(name) +
                                     " takes JSON text, '[{\"flow\": ...}]', not a " +
                                     classOf(value));
                // Only kept for now: the layers are applied on top of finished settings, after the
                // loop.
                layersJson = textOf(value);
                break;
            }
            continue;
        }
        const Setting *setting = findSetting(name);
        if (setting == nullptr)
            fail("usage", "there is no setting " + quotedName(name));
        // For an optional setting, [] means the same as leaving the pair out. An empty text is not
        // caught here; it goes on to the reader as a value.
        if (mxIsEmpty(value) && !mxIsChar(value)) {
            if (!setting->isOptional())
                fail("type", quotedName(name) + " takes a value, not []");
            continue;
        }
        Input input;
        // The order of these tests matters: a logical scalar also satisfies isScalarNumber, so it
        // must be taken first to arrive as a bool and not as 1.0.
        if (mxIsChar(value))
            input = textOf(value); // a choice, or a length with its unit
        else if (mxIsLogical(value) && isScalarNumber(value))
            input = mxGetScalar(value) != 0;
        else if (isScalarNumber(value))
            input = mxGetScalar(value);
        else if (setting->kind == SettingKind::Numbers && mxIsDouble(value) &&
                 !mxIsComplex(value) && mxGetNumberOfDimensions(value) == 2) {
            // Row by row, as written: a matrix is held column by column.
            const std::size_t rows = mxGetM(value), columns = mxGetN(value);
            const double *numbers = mxGetPr(value);
            std::vector<double> list;
            // For [1 2 3; 4 5 6], held as 1 4 2 5 3 6, rows is 2: r = 0 reads elements 0, 2, 4 and
            // r = 1 reads 1, 3, 5, which gives 1 2 3 4 5 6.
            for (std::size_t r = 0; r < rows; ++r)
                for (std::size_t c = 0; c < columns; ++c)
                    list.push_back(numbers[c * rows + r]);
            input = std::move(list);
        } else
            fail("type", quotedName(name) + " takes one value, not a " +
                             std::to_string(mxGetM(value)) + "x" + std::to_string(mxGetN(value)) +
                             " " + classOf(value));
        given.push_back(NamedInput{setting, std::move(input)});
    }
    // The order is fixed by what each step takes: the display comes first because settingsOf and
    // setLayers both use it, the layers need the settings they are added to, and the check comes
    // last so that it sees the mask and layers too. Any UserError is reworded with MATLAB's names.
    try {
        call.display = displayFrom(figures);
        call.settings = settingsOf(given, call.display);
        call.settings.stimulus.signalMask = mask;
        if (layersJson)
            setLayers(call.settings, layerInputsOfJson(*layersJson), call.display);
        Drawing::check(call.settings);
    } catch (const UserError &error) {
        fail("setting", error.in(MatlabNames));
    }
    return call;
}

// Turns the engine's errors into MexErrors. Running out of memory gets its own identifier, so a
// script can tell a drawing that is too large from a setting that is wrong.
void draw(const Call &call, Drawing &drawing)
{
    try {
        drawing.draw(call.settings, call.seed, call.frame);
    } catch (const MemoryError &error) {
        fail("memory", error.in(MatlabNames));
    } catch (const UserError &error) {
        fail("setting", error.in(MatlabNames));
    } catch (const std::bad_alloc &) {
        fail("memory", "not enough memory for this drawing");
    }
}

// The picture, height x width, in the class asked: its 8-bit levels, round(v * 257), or the
// levels before rounding.
mxArray *pictureOf(const Drawing &drawing, const std::string &dtype)
{
    // A colour drawing: height x width x 3, red, green and blue.
    if (const ColourPicture *colour = drawing.colour()) {
        const auto height = std::size_t(colour->height()), width = std::size_t(colour->width());
        const mwSize dims[] = {mwSize(height), mwSize(width), 3};
        const mxClassID type = dtype == "uint8"    ? mxUINT8_CLASS
                               : dtype == "uint16" ? mxUINT16_CLASS
                                                   : mxDOUBLE_CLASS;
        mxArray *array = mxCreateNumericArray(3, dims, type, mxREAL);
        // Worked out once for the whole picture, and left empty for the other classes, which do
        // not read it.
        const std::vector<std::uint16_t> deep =
            dtype == "uint16" ? colour->deepLevels() : std::vector<std::uint16_t>();
        // One row of rounded levels, refilled for each y and used only for uint8.
        std::vector<std::uint8_t> bytes(3 * width);
        for (std::size_t y = 0; y < height; ++y) {
            const float *levels = colour->row(int(y));
            if (type == mxUINT8_CLASS)
                colour->roundRow(int(y), bytes.data());
            for (std::size_t x = 0; x < width; ++x)
                for (std::size_t c = 0; c < 3; ++c) {
                    // MATLAB wants whole colour planes, each column by column, while the engine's
                    // rows interleave red, green and blue. In a picture 2 high and 3 wide, blue (c
                    // = 2) at x = 1, y = 1 goes to 2 * 2 * 3 + 1 * 2 + 1 = 15, from place 3 * 1 +
                    // 2 = 5 of its row, or 9 * 1 + 5 = 14 in deep.
                    const std::size_t to = c * height * width + x * height + y;
                    const std::size_t from = 3 * x + c;
                    if (type == mxUINT8_CLASS)
                        static_cast<std::uint8_t *>(mxGetData(array))[to] = bytes[from];
                    else if (type == mxUINT16_CLASS)
                        static_cast<std::uint16_t *>(mxGetData(array))[to] =
                            deep[3 * width * y + from];
                    else
                        mxGetPr(array)[to] = double(levels[from]);
                }
        }
        return array;
    }
    const Raster &picture = drawing.picture();
    const auto height = std::size_t(picture.height()), width = std::size_t(picture.width());
    if (dtype == "uint8") {
        mxArray *array = mxCreateNumericMatrix(height, width, mxUINT8_CLASS, mxREAL);
        auto *data = static_cast<std::uint8_t *>(mxGetData(array));
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint8_t *row = picture.row(int(y));
            for (std::size_t x = 0; x < width; ++x)
                data[x * height + y] = row[x];
        }
        return array;
    }
    if (dtype == "uint16") {
        const std::vector<std::uint16_t> deep = drawing.deepLevels();
        mxArray *array = mxCreateNumericMatrix(height, width, mxUINT16_CLASS, mxREAL);
        auto *data = static_cast<std::uint16_t *>(mxGetData(array));
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x)
                data[x * height + y] = deep[y * width + x];
        return array;
    }
    mxArray *array = mxCreateDoubleMatrix(height, width, mxREAL);
    double *data = mxGetPr(array);
    // May be null; the picture's 8-bit levels are then given as doubles, on the same 0 to 255
    // scale as the bytes.
    const GreyField *levels = drawing.levels();
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            data[x * height + y] =
                levels ? double(levels->row(int(y))[x]) : double(picture.row(int(y))[x]);
    return array;
}

// JSON text as a struct, by the language's own jsondecode.
mxArray *structOfJson(const std::string &json)
{
    mxArray *text = mxCreateString(json.c_str());
    mxArray *decoded = nullptr;
    const int failed = mexCallMATLAB(1, &decoded, 1, &text, "jsondecode");
    // The text is an input that the caller still owns, and it is let go before the result is
    // looked at, so both ways out below are covered.
    mxDestroyArray(text);
    if (failed != 0 || decoded == nullptr)
        fail("usage", "jsondecode could not read the metadata");
    return decoded;
}

// Builds a 1x1 struct whose fields are columns with one entry per pair. Fields are picked from
// PairTableColumns, then filled by position, so the sequence of put calls below must match that
// table's order and its group conditions. A column added to one and not the other shifts later
// values under wrong names or past the end of columns.
mxArray *pairsOf(const Drawing &drawing)
{
    const PairRecord record = drawing.pairs();
    const std::size_t size = record.size();
    std::vector<const char *> names;
    for (const PairColumn &column : PairTableColumns)
        if (column.group == PairColumns::Cell || column.group == PairColumns::Style ||
            (column.group == PairColumns::Ends && record.hasPairs()) ||
            (column.group == PairColumns::Orientation && record.hasOrientations()) ||
            (column.group == PairColumns::Layer && record.hasLayers()) ||
            (column.group == PairColumns::Phase && record.hasPhases()))
            names.push_back(column.name);
    mxArray *table = mxCreateStructMatrix(1, 1, int(names.size()), names.data());
    std::vector<double *> columns;
    mxArray *role = nullptr;
    for (const char *name : names) {
        if (std::string_view(name) == "role") {
            role = mxCreateCellMatrix(size, 1);
            // The struct takes ownership of the cell array, as it does of the number columns; role
            // and columns only keep pointers for filling them.
            mxSetField(table, 0, name, role);
            // The null marks the one column that holds text, and keeps the positions of the later
            // columns in step with the names.
            columns.push_back(nullptr);
            continue;
        }
        mxArray *column = mxCreateDoubleMatrix(size, 1, mxREAL);
        mxSetField(table, 0, name, column);
        columns.push_back(mxGetPr(column));
    }
    std::size_t at = 0;
    record.forEach([&](const PairRow &pair) {
        // Counts the columns within one row. Without the optional groups, i, j, x, y and shown
        // take 0 to 4 and role is 5; with the pair ends, role moves to 9.
        std::size_t k = 0;
        const auto put = [&](double value) {
            // The number passed for this column is ignored; the text comes from pair.noise.
            if (columns[k] == nullptr) // the role's cell
                mxSetCell(role, at, mxCreateString(pair.noise ? "noise" : "signal"));
            else
                columns[k][at] = value;
            ++k;
        };
        put(pair.i);
        put(pair.j);
        put(pair.dot.x);
        put(pair.dot.y);
        if (record.hasPairs()) {
            put(pair.end1.x);
            put(pair.end1.y);
            put(pair.end2.x);
            put(pair.end2.y);
        }
        put(pair.shown ? 1 : 0);
        put(0); // role
        put(pair.level1);
        put(pair.level2);
        if (record.hasOrientations())
            put(orientationOf(pair));
        if (record.hasLayers())
            put(pair.layer);
        if (record.hasPhases()) {
            put(pair.phase1);
            put(pair.phase2);
        }
        ++at;
    });
    return table;
}

// One call from start to end: the command, its settings, then the drawing and the outputs.
// Settings are read and checked for all three commands, but 'methods' returns before anything is
// drawn, since its paragraph needs only the settings and display.
void run(int outputs, mxArray **out, int inputs, const mxArray **in)
{
    if (inputs < 1 || !mxIsChar(in[0]))
        fail("usage", "glasspattern_engine takes a command: 'render', 'pairs' or 'methods'");
    const std::string command = textOf(in[0]);
    if (command != "render" && command != "pairs" && command != "methods")
        fail("usage", "there is no command '" + command + "': 'render', 'pairs' or 'methods'");
    const Call call = callOf(inputs - 1, in + 1, command == "render");
    if (command == "methods") {
        out[0] = mxCreateString(methodsParagraph(call.settings, call.display).c_str());
        return;
    }
    Drawing drawing;
    draw(call, drawing);
    if (command == "pairs") {
        out[0] = pairsOf(drawing);
        return;
    }
    out[0] = pictureOf(drawing, call.dtype);
    // The metadata, with the hash of the drawing, is worked out only when the caller asks for a
    // second output.
    if (outputs > 1)
        out[1] = structOfJson(drawing.metadata(1, drawing.sha256(), call.display));
}

} // namespace

// The entry point that MATLAB and Octave call. It lets no C++ exception out, since one crossing
// into the host would not be handled as a MATLAB error.
void mexFunction(int outputs, mxArray *out[], int inputs, const mxArray *in[])
{
    // Raised outside the try, once every object of the call is gone: mexErrMsgIdAndTxt does not
    // return, so the words wait in storage of their own.
    static MexError error;
    try {
        run(outputs, out, inputs, in);
        return;
    } catch (const MexError &raised) {
        error = raised;
    } catch (const std::bad_alloc &) {
        // bad_alloc derives from std::exception, so it is caught ahead of it to keep the memory
        // identifier.
        error = {"glasspattern:memory", "not enough memory"};
    } catch (const std::exception &unexpected) {
        error = {"glasspattern:engine", unexpected.what()};
    }
    // The message is passed through "%s" because it can hold text from the call, where a percent
    // sign would otherwise be read as a format.
    mexErrMsgIdAndTxt(error.identifier.c_str(), "%s", error.message.c_str());
}
