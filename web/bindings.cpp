// The engine for the browser: render(settings) and renderRGBA(settings) of the table's names,
// read by the engine's own reader and drawn by the same code as the renderer and the module.
#include "base/user_error.h"
#include "pattern/drawing/drawing.h"
#include "pattern/random/random_source.h"
#include "pattern/records/methods_text.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/layers.h"
#include "pattern/settings/setting_input.h"
#include "pattern/settings/setting_table.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <wasm_simd128.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using emscripten::val;

namespace glass {
namespace {

// Builds an error of the named global JavaScript class and throws it, so the page's own try and
// catch sees a native TypeError or RangeError. Control never comes back, which lets callers go on
// without a return.
[[noreturn]] void raise(const char *kind, const std::string &message)
{
    val::global(kind).new_(val(message)).throw_();
}

std::string typeOf(const val &value)
{
    // JavaScript's typeof says "object" for null and for arrays alike, so both are told apart
    // before it is asked.
    if (value.isNull())
        return "null";
    if (val::global("Array").call<bool>("isArray", value))
        return "an array";
    return "a " + value.typeOf().as<std::string>();
}

// A whole number from 0 up to `most`, as a number or a string of digits (for seeds beyond what a
// JavaScript number holds exactly).
std::uint64_t wholeNumber(const std::string &name, const val &value, std::uint64_t most)
{
    const std::string type = value.typeOf().as<std::string>();
    std::string digits;
    // Both accepted forms are brought to a string of digits, so the range check at the end is the
    // same for each.
    if (type == "number") {
        // 9007199254740991 is 2^53 - 1, the largest whole number below which a double skips none.
        // The finite and sign checks must come before the cast, which is undefined for NaN,
        // infinity or values out of range.
        const double number = value.as<double>();
        if (!std::isfinite(number) || number != std::floor(number) || number < 0 ||
            number > 9007199254740991.0)
            raise("RangeError", name + " takes a whole number from 0 to " + std::to_string(most) +
                                    " (as a string above 2^53), not " + numberText(number));
        digits = std::to_string(std::uint64_t(number));
    } else if (type == "string" || type == "bigint") {
        digits = value.call<std::string>("toString");
    } else {
        raise("TypeError", name + " takes a whole number, not " + typeOf(value));
    }
    // from_chars takes neither a sign nor leading spaces for an unsigned type and reports values
    // beyond 64 bits. Comparing `end` refuses leftovers: "12a" stops at the "a" and "1e3" at the
    // "e".
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        number > most)
        raise("RangeError",
              name + " takes a whole number from 0 to " + std::to_string(most) + ", not " + digits);
    return number;
}

// How the browser's messages name settings: as the settings object's keys.
std::string jsName(std::string_view name)
{
    return std::string(name);
}

// The value is put in quotes whatever its kind, so a name of depth and a value of 16 read as
// depth: "16".
std::string jsNameWithValue(std::string_view name, std::string_view value)
{
    return std::string(name) + ": \"" + std::string(value) + "\"";
}

const NameStyle JsNames{jsName, jsNameWithValue};

// What one call asks for, once checked: the settings themselves, and beside them the display, seed
// and frame that drawing and metadata take separately.
struct Request {
    Settings settings;
    std::optional<Display> display;
    std::uint64_t seed = 0;
    std::int64_t frame = 0;
};

// A finite number, or a message naming the setting.
double finiteNumber(const std::string &name, const val &value)
{
    // Both callers have made sure the value is a JavaScript number, so only NaN and the infinities
    // are left to refuse.
    const double number = value.as<double>();
    if (!std::isfinite(number))
        raise("RangeError", name + " takes a finite number, not " + numberText(number));
    return number;
}

// The settings object read by the engine's reader, each value first checked for its kind.
Request requestOf(const val &settings)
{
    // No settings at all is read as an empty object, so the defaults apply; the second call gets a
    // real object and goes no deeper.
    if (settings.isUndefined() || settings.isNull())
        return requestOf(val::object());
    if (settings.typeOf().as<std::string>() != "object" ||
        val::global("Array").call<bool>("isArray", settings))
        raise("TypeError", "render takes an object of settings, not " + typeOf(settings));
    // Only its own keys are read: a Map's entries or inherited settings would be left unread and
    // the defaults drawn.
    const val prototype = val::global("Object").call<val>("getPrototypeOf", settings);
    // An object made with Object.create(null) has no prototype and passes, as does a plain
    // literal. A class instance or a Map has another prototype and is refused.
    if (!prototype.isNull() && !prototype.strictlyEquals(val::global("Object")["prototype"]))
        raise("TypeError",
              "render takes a plain object of settings, not " +
                  (settings.instanceof
                   (val::global("Map"))
                       ? std::string("a Map: give Object.fromEntries(map)")
                       : std::string("one that inherits its settings: give {...settings}")));
    Request request;
    // Stands unless the loop meets a seed. An undefined or null seed keeps it too, and draw()
    // hands the seed used back, so a drawing made without one can be repeated.
    request.seed = RandomSource::clockSeed();
    const val keys = val::global("Object").call<val>("keys", settings);
    const int count = keys["length"].as<int>();
    // The loop only collects; lengths are worked out after it, when the display figures are all
    // in. So {dot_size: "15arcmin", ppd: 40} reads the same with its keys in either order.
    DisplayFigures figures;
    std::optional<std::vector<std::vector<NamedInput>>> layers;
    std::vector<NamedInput> given;
    for (int n = 0; n < count; ++n) {
        const std::string name = keys[n].as<std::string>();
        const val value = settings[name];
        const std::string type = value.typeOf().as<std::string>();
        // Names from the context table are dealt with here and end in `continue`, so they never
        // reach the lookup among the drawing settings below.
        if (const ContextSetting *row = findContextSetting(name)) {
            switch (row->kind) {
            case ContextKind::Seed:
                if (!value.isUndefined() && !value.isNull())
                    request.seed = wholeNumber("seed", value, ~std::uint64_t{0});
                break;
            case ContextKind::Frame:
                // The bound of 2^53 - 1 fits a signed 64-bit number, so the cast changes nothing
                // and draw() can add 1 without overflow.
                request.frame = std::int64_t(wholeNumber("frame", value, 9007199254740991ull));
                break;
            case ContextKind::DisplayFigure:
                if (value.isUndefined() || value.isNull())
                    break;
                if (type != "number")
                    raise("TypeError", name + " takes a number, not " + typeOf(value));
                try {
                    setFigure(figures, *row, value.as<double>());
                } catch (const UserError &error) {
                    // The engine's message marks the setting names inside it; JsNames spells them
                    // as the keys the caller wrote.
                    raise("RangeError", error.in(JsNames));
                }
                break;
            case ContextKind::Mask:
                if (!value.isUndefined() && !value.isNull())
                    raise("TypeError", "signal_mask is not drawn in the browser yet: give the "
                                       "signal region by signal_outer, signal_inner and the "
                                       "wedge");
                break;
            case ContextKind::Rounding:
                if (value.isUndefined() || value.isNull())
                    break;
                if (type != "boolean")
                    raise("TypeError", name + " takes true or false, not " + typeOf(value));
                figures.roundLengths = value.as<bool>();
                break;
            case ContextKind::Layers:
                if (value.isUndefined() || value.isNull())
                    break;
                if (!val::global("Array").call<bool>("isArray", value))
                    raise("TypeError",
                          "layers takes an array of objects, one a layer, not " + typeOf(value));
                try {
                    // Layers reach the engine's reader as JSON text, so JSON's rules apply to
                    // their values: a NaN inside a layer arrives as null, and a key holding
                    // undefined is dropped.
                    layers = layerInputsOfJson(
                        val::global("JSON").call<std::string>("stringify", value));
                } catch (const UserError &error) {
                    raise("TypeError", error.in(JsNames));
                }
                break;
            }
            continue;
        }
        // Tested before the general lookup, so this key gets a message naming its replacement
        // instead of being called unexpected.
        if (name == "px_per_deg")
            raise("TypeError", "px_per_deg is now ppd: the same name as the renderer's and "
                               "Python's");
        const Setting *setting = findSetting(name);
        if (setting == nullptr)
            raise("TypeError", "render got an unexpected setting '" + name + "'");
        // Undefined counts as not given for any setting, null only for an optional one. For the
        // others null goes on to the switch, where each kind refuses it with a TypeError.
        if (value.isUndefined() || (value.isNull() && setting->isOptional()))
            continue;
        switch (setting->kind) {
        case SettingKind::Switch:
            if (type != "boolean")
                raise("TypeError", name + " takes true or false, not " + typeOf(value));
            given.push_back({setting, value.as<bool>()});
            break;
        case SettingKind::Choice:
            if (type != "string")
                raise("TypeError", name + " takes a name: " + choiceList(setting->choices) +
                                       ", not " + typeOf(value));
            given.push_back({setting, value.as<std::string>()});
            break;
        case SettingKind::Numbers:
            // A string is passed on for the engine to parse. An array is taken only by a setting
            // without choices, since bare numbers could not say which choice they belong to.
            if (type == "string") {
                given.push_back({setting, value.as<std::string>()}); // "lms:0.1,-0.1,0"
            } else if (setting->choices.empty() &&
                       val::global("Array").call<bool>("isArray", value)) {
                std::vector<double> numbers;
                for (int at = 0; at < value["length"].as<int>(); ++at) {
                    // Elements are checked one by one, because as<double>() on its own would not
                    // reject an element of another kind with a message naming the setting.
                    if (value[at].typeOf().as<std::string>() != "number")
                        raise("TypeError",
                              name + " takes numbers, not " + typeOf(value[at]) + " among them");
                    numbers.push_back(finiteNumber(name, value[at]));
                }
                given.push_back({setting, std::move(numbers)});
            } else {
                raise("TypeError", name +
                                       (setting->choices.empty()
                                            ? " takes an array of numbers or a string of them"
                                            : " takes a string such as \"lms:0.1,-0.1,0\"") +
                                       ", not " + typeOf(value));
            }
            break;
        // Only the kind and finiteness are checked here, alike for both. A string gets through for
        // a length alone, because it may carry a unit.
        case SettingKind::Whole:
        case SettingKind::Real:
            if (type == "number")
                given.push_back({setting, finiteNumber(name, value)});
            else if (type == "string" && setting->isLength())
                given.push_back({setting, value.as<std::string>()}); // "15arcmin", "0.5deg"
            else
                raise("TypeError",
                      name +
                          (setting->isLength() ? " takes a number, or a string with a unit"
                                               : " takes a number") +
                          ", not " + typeOf(value));
            break;
        }
    }
    try {
        // The display comes first because the settings' lengths are converted with it, and the
        // layers last because they are put into settings already read.
        request.display = displayFrom(figures);
        request.settings = settingsOf(given, request.display);
        if (layers)
            setLayers(request.settings, *layers, request.display);
        // Thrown as a UserError inside the same try, so the handler below spells the name and
        // turns it into a RangeError like the engine's own complaints.
        if (request.settings.stimulus.depth == 16)
            throw UserError(named("depth") +
                            " 16 is for PNG files: the browser's engine hands "
                            "back pixels of 8 bits, so draw depth 16 with the renderer or the "
                            "module");
    } catch (const UserError &error) {
        raise("RangeError", error.in(JsNames));
    }
    return request;
}

// `options.metadata` false leaves out the metadata and its hash of the pixels, which a live
// frame has no use for; `options.into` is an array to write the pixels into.
val draw(const val &settings, const val &options, bool rgba)
{
    // Only a literal false switches the metadata off; a missing key, 0 or null leaves it on.
    const bool withMetadata =
        options.isUndefined() || options.isNull() || !options["metadata"].isFalse();
    // The settings are read and checked before the shared drawing is touched, so refused settings
    // leave it as the last call did.
    const Request request = requestOf(settings);
    // One drawing kept from call to call: a live sequence reuses its memory, as the window does.
    static Drawing drawing;
    std::string metadata;
    try {
        drawing.draw(request.settings, request.seed, request.frame, PairStorage::Optional);
        // Frames count from 0, so the first frame passes 1 here. The hash is taken of the drawing
        // just made, so this has to follow draw().
        if (withMetadata)
            metadata = drawing.metadata(request.frame + 1, drawing.sha256(), request.display);
    } catch (const UserError &error) {
        raise("RangeError", error.in(JsNames));
    } catch (const std::bad_alloc &) {
        // std::bad_alloc derives from std::exception, so this handler has to stand ahead of the
        // general one to be reached.
        raise("RangeError", "not enough memory for this drawing");
    } catch (const std::exception &error) { // as a JavaScript error, never a bare exception
        raise("RangeError", std::string("this drawing could not be made: ") + error.what());
    }
    const Raster &picture = drawing.picture();
    const int width = picture.width(), height = picture.height();
    const std::size_t channels = rgba ? 4 : 1;
    // Kept between calls like the drawing: resizing to the same or a smaller size reuses the
    // memory. A 600 by 600 picture takes 360000 bytes in grey and 1440000 in RGBA.
    static std::vector<std::uint8_t> out;
    out.resize(std::size_t(width) * std::size_t(height) * channels);
    std::uint8_t *to = out.data();
    const ColourPicture *colour = drawing.colour();
    // With this case refused, the colour loop below can count on four bytes a pixel in the buffer.
    if (colour && !rgba)
        raise("RangeError", "a colour drawing has red, green and blue: draw it with renderRGBA");
    std::vector<std::uint8_t> colourRow(colour ? 3 * std::size_t(width) : 0);
    // Of this loop and the next only one runs, depending on `colour`. Here each row arrives as
    // three bytes a pixel and is spread to four, with 255 as the alpha.
    for (int y = 0; colour && y < height; ++y) {
        colour->roundRow(y, colourRow.data());
        for (std::size_t x = 0; x < std::size_t(width); ++x, to += 4) {
            std::copy_n(colourRow.data() + 3 * x, 3, to);
            to[3] = 255;
        }
    }
    for (int y = 0; !colour && y < height; ++y) {
        const std::uint8_t *level = picture.row(y);
        if (rgba) {
            // Grey, grey, grey, opaque: sixteen pixels at a time, then one by one.
            int x = 0;
            // Minus one sets all eight bits of each lane, which is 255 as an unsigned byte, full
            // alpha.
            const v128_t opaque = wasm_i8x16_splat(-1);
            // The condition keeps the 16-byte load inside the row. At a width of 600, 37 rounds
            // cover 592 pixels and the loop after it does the last 8.
            for (; x + 16 <= width; x += 16, to += 64) {
                const v128_t greys = wasm_v128_load(level + x);
                // In a shuffle, indices 0 to 15 pick from `greys` and 16 picks the first byte of
                // `opaque`. So 0, 0, 0, 16 makes one pixel of the first grey, and each of the four
                // stores writes four pixels.
                wasm_v128_store(to, wasm_i8x16_shuffle(greys, opaque, 0, 0, 0, 16, 1, 1, 1, 16, 2,
                                                       2, 2, 16, 3, 3, 3, 16));
                wasm_v128_store(to + 16, wasm_i8x16_shuffle(greys, opaque, 4, 4, 4, 16, 5, 5, 5, 16,
                                                            6, 6, 6, 16, 7, 7, 7, 16));
                wasm_v128_store(to + 32, wasm_i8x16_shuffle(greys, opaque, 8, 8, 8, 16, 9, 9, 9, 16,
                                                            10, 10, 10, 16, 11, 11, 11, 16));
                wasm_v128_store(to + 48,
                                wasm_i8x16_shuffle(greys, opaque, 12, 12, 12, 16, 13, 13, 13, 16,
                                                   14, 14, 14, 16, 15, 15, 15, 16));
            }
            // Carries on from the x and `to` the block loop left; a picture narrower than 16 is
            // done here entirely.
            for (; x < width; ++x, to += 4) {
                to[0] = to[1] = to[2] = level[x];
                to[3] = 255;
            }
        } else
            to = std::copy(level, level + width, to);
    }
    // Copied out of the module's memory in one go, so the array outlives the next drawing; into
    // the caller's array where one of the right size is given, which saves a fresh one a frame.
    val pixels = options.isUndefined() || options.isNull() ? val::undefined() : options["into"];
    if (pixels.isUndefined() || pixels.isNull()) {
        // RGBA gets the clamped kind because that is what the canvas's ImageData is built from.
        pixels = val::global(rgba ? "Uint8ClampedArray" : "Uint8Array").new_(out.size());
    } else if (!pixels.instanceof (val::global("Uint8Array")) && !pixels.instanceof
               (val::global("Uint8ClampedArray"))) {
        raise("TypeError", "into takes a Uint8Array or Uint8ClampedArray, not " + typeOf(pixels));
    } else if (pixels["length"].as<double>() != double(out.size())) {
        // The length must match exactly. A longer array is refused too, since its tail would keep
        // bytes of an earlier picture.
        raise("RangeError", "into holds " + numberText(pixels["length"].as<double>()) +
                                " bytes, not the " + std::to_string(out.size()) +
                                " of this picture");
    }
    // The view points straight into the module's memory and goes stale if that memory grows or
    // `out` is resized. It is used up by set() at once and must not be handed to the caller.
    pixels.call<void>("set", val(emscripten::typed_memory_view(out.size(), out.data())));
    val result = val::object();
    result.set("width", width);
    result.set("height", height);
    result.set("pixels", pixels);
    // A double holds whole numbers exactly up to this bound, so a larger seed goes back as a
    // string of digits. wholeNumber() takes either form, so the result's seed can be given again
    // as it is.
    result.set("seed", request.seed <= 9007199254740991ull ? val(double(request.seed))
                                                           : val(std::to_string(request.seed)));
    // The engine writes its metadata as JSON text; parsing it here gives the caller an object.
    // Without metadata the key is absent, not null.
    if (withMetadata)
        result.set("metadata", val::global("JSON").call<val>("parse", val(metadata)));
    return result;
}

val render(const val &settings, const val &options)
{
    // One grey byte a pixel; a drawing in colour is refused in this form.
    return draw(settings, options, false);
}

val renderRGBA(const val &settings, const val &options)
{
    // Four bytes a pixel, for grey and colour drawings alike.
    return draw(settings, options, true);
}

// The settings a drawing takes, from the table: what the jsPsych plugin's parameters are made of.
val settingRows()
{
    val rows = val::array();
    for (const Setting &setting : SettingTable) {
        val row = val::object();
        row.set("name", std::string(setting.name));
        // Real is what remains when no other kind matches, so a kind added to the table needs its
        // own test here or it is reported as "real".
        const char *kind = setting.kind == SettingKind::Switch    ? "switch"
                           : setting.kind == SettingKind::Choice  ? "choice"
                           : setting.kind == SettingKind::Whole   ? "whole"
                           : setting.kind == SettingKind::Numbers ? "numbers"
                                                                  : "real";
        row.set("kind", std::string(kind));
        row.set("help", spelled(markedHelp(setting.help), JsNames));
        row.set("unit", std::string(setting.unit));
        row.set("length", setting.isLength());
        row.set("canvas", setting.canvas); // the same for every layer
        // The word an optional number may be given as ("random"), or null.
        const bool word =
            setting.isOptional() &&
            std::string_view(setting.whenNotGiven).find(' ') == std::string_view::npos;
        // A description containing a space is a phrase and not something to type as a value, so it
        // gives null, as does a setting that is not optional.
        row.set("word", word ? val(std::string(setting.whenNotGiven)) : val::null());
        val choices = val::array();
        for (const char *choice : setting.choices)
            choices.call<void>("push", std::string(choice));
        row.set("choices", choices);
        const SettingValue value = setting.defaultValue();
        // A missing default is tested first because the later branches read through `value`. A
        // choice then goes out as its text, a switch as true or false, and the rest as the number
        // itself.
        if (!value)
            row.set("default", val::null());
        else if (setting.kind == SettingKind::Choice)
            row.set("default", valueText(setting, value));
        else if (setting.kind == SettingKind::Switch)
            row.set("default", *value != 0);
        else
            row.set("default", *value);
        rows.call<void>("push", row);
    }
    return rows;
}

// The methods paragraph of the settings, the renderer's --methods text; `sequence` may hold
// frames and fps.
std::string methods(const val &settings, const val &sequence)
{
    // The settings pass the same checks as for a drawing, so the paragraph can't be had for
    // settings that render would refuse on reading.
    const Request request = requestOf(settings);
    int frames = 1, fps = 0;
    if (!sequence.isUndefined() && !sequence.isNull()) {
        // Both limits are small enough for the casts to int. Only undefined counts as left out
        // here; a null is refused as not a whole number.
        if (!sequence["frames"].isUndefined())
            frames = int(wholeNumber("frames", sequence["frames"], 100000));
        if (!sequence["fps"].isUndefined())
            fps = int(wholeNumber("fps", sequence["fps"], 1000));
    }
    // Zero frames are described as one, and the rate is passed on only for a real sequence: {fps:
    // 60} alone gives 1 frame and a rate of 0.
    return methodsParagraph(request.settings, request.display, std::max(frames, 1),
                            frames > 1 ? fps : 0);
}

// The settings beside the table's, from their own table: the display, the seed and the frame.
val contextRows()
{
    val rows = val::array();
    for (const ContextSetting &setting : ContextTable) {
        val row = val::object();
        row.set("name", std::string(setting.name));
        // Indexed by the kind's number, so these words must stay in the order of ContextKind's
        // enumerators, and a new kind needs its word in the same place.
        constexpr const char *Kinds[] = {"display", "mask", "seed", "frame", "layers", "rounding"};
        row.set("kind", std::string(Kinds[int(setting.kind)]));
        row.set("help", spelled(markedHelp(helpOf(setting)), JsNames));
        rows.call<void>("push", row);
    }
    return rows;
}

} // namespace
} // namespace glass

// Runs when the module loads and publishes the functions to JavaScript under the quoted names.
// Those names are what the page's side calls, so renaming one here breaks its callers without any
// error at compile time.
EMSCRIPTEN_BINDINGS(glasspattern)
{
    // Wrapped in glasspattern.mjs, where the options may be left out.
    emscripten::function("renderWithOptions", &glass::render);
    emscripten::function("renderRGBAWithOptions", &glass::renderRGBA);
    emscripten::function("settingRows", &glass::settingRows);
    emscripten::function("contextRows", &glass::contextRows);
    emscripten::function("methodsWithSequence", &glass::methods);
}
