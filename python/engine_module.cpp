// The engine as the module glasspattern._engine: keyword settings in, NumPy arrays, dicts and
// files out. The keywords, their defaults, ranges and messages are the tables'; the files beside
// this one only convert (keywords.cpp), draw (drawing_call.cpp, watched for signals in
// signals.cpp), give arrays back (arrays.cpp) and write sets (stimulus_sets.cpp). The package
// glasspattern builds its data sets on it.

#include "audit/cue_audit.h"
#include "pattern/random/frame_seed.h"
#include "pattern/records/methods_text.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/setting_table.h"
#include "python/arrays.h"
#include "python/drawing_call.h"
#include "python/keywords.h"
#include "python/signals.h"
#include "python/stimulus_sets.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace py = pybind11;
using namespace glass;

namespace {

// Makes the object that stands as a keyword's default in the signature and in setting_rows(). A
// setting without a default value gives None, a choice gives its name and not its index, and a
// switch gives True or False and not 1 or 0.
py::object defaultObject(const Setting &setting)
{
    const SettingValue value = setting.defaultValue();
    if (!value)
        return py::none();
    // A choice's value is its index in choices, so a value of 1 gives the second name.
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
    // The names come before the range and default, so a row reads as help, then choices, then
    // default.
    if (setting.kind == SettingKind::Choice)
        text += ": " + choiceList(setting.choices);
    return text + rangeAndDefault(setting);
}

// The same for a row of the second table. The seed has a text of its own, the mask and the layers
// add what Python passes for them, and the other kinds share the return after the switch.
std::string keywordHelp(const ContextSetting &row)
{
    switch (row.kind) {
    case ContextKind::Seed:
        return "random seed, 0 to 2**64 - 1; None draws one from the clock "
               "(glasspattern.last_seed() gives it)";
    case ContextKind::Mask:
        return spelled(markedHelp(row.help), KeywordNames) +
               " (a two-dimensional array of the canvas's shape; None for none)";
    case ContextKind::Layers:
        return spelled(markedHelp(row.help), KeywordNames) +
               " (a list of dicts, [{'flow': 'translational', 'coherence': 50}, ...]; None for "
               "none)";
    // Listed by name with no default label, so a compiler that warns about unhandled enumerators
    // points here when a kind is added.
    case ContextKind::DisplayFigure:
    case ContextKind::Frame:
    case ContextKind::Rounding:
        break;
    }
    return spelled(markedHelp(helpOf(row)), KeywordNames);
}

// The function's help: what it returns, then every setting with its range and default.
const char *documentation(const std::string &returns)
{
    // A deque, because push_back leaves the strings already in it where they are. A vector would
    // move them as it grows, and the pointers handed out earlier by c_str() could dangle.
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

// Ignores its number: expanding Keyword<I>... over the index sequence gives one py::object
// parameter for each row of the table.
template <std::size_t> using Keyword = py::object;

// Defines `name` with every setting of the table as a keyword, with its default, then the seed.
template <class Body, std::size_t... I>
void defineDrawing(py::module_ &module, const char *name, Body body, const std::string &returns,
                   std::index_sequence<I...>)
{
    // The lambda keeps only the pointer `name`, so callers must pass a string that outlives the
    // module, as a literal does. The number of parameters, the arg_v entries and the rows all come
    // from the same I..., which keeps each keyword beside its own setting.
    module.def(
        name,
        [name, body](const Keyword<I> &...values, const py::object &seed,
                     const py::kwargs &others) {
            // Holds a reference to each value until the body returns, so the span over it stays
            // valid for the whole call. The order is the table's, which the bodies rely on to
            // match values to settings.
            const py::object all[] = {values...};
            // The remaining keywords go on as a dict, so a body can take out those it knows before
            // drawingFor() refuses the rest.
            return body(name, std::span<const py::object>(all, sizeof...(I)), seed,
                        py::dict(others));
        },
        py::kw_only(), py::arg_v(SettingTable[I].name, defaultObject(SettingTable[I]))...,
        py::arg_v("seed", py::none()), documentation(returns));
}

// The setting table as Python reads it: each row's name, kind, default, range, choices and help,
// for the functions' signatures and the type stubs.
py::list settingRows()
{
    py::list rows;
    // Indexed by the enum's value: a new or moved SettingKind needs its name at the same position
    // here.
    constexpr const char *Kinds[] = {"whole", "real", "choice", "switch", "numbers"};
    for (const Setting &setting : SettingTable) {
        py::dict row;
        row["name"] = setting.name;
        row["kind"] = Kinds[int(setting.kind)];
        row["unit"] = setting.unit;
        row["default"] = defaultObject(setting);
        row["optional"] = setting.isOptional();
        // The word an optional number may be given as ("random"), or None.
        const bool word =
            setting.isOptional() &&
            std::string_view(setting.whenNotGiven).find(' ') == std::string_view::npos;
        // A single word can be typed as a value, a phrase cannot, and a space tells them apart:
        // "random" gives 'random', while text of two words gives None. Both arms are made
        // py::object because the conditional needs one type.
        row["word"] = word ? py::object(py::str(setting.whenNotGiven)) : py::object(py::none());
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
    // Indexed by ContextKind's value, so the names must stay in the enum's order.
    constexpr const char *Kinds[] = {"display", "mask", "seed", "frame", "layers", "rounding"};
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

// Registers the functions when Python imports the module. Those made by defineDrawing() share one
// signature, every setting and then the seed, and differ in their body, which receives the
// keywords as unconverted objects and reports its own errors.
PYBIND11_MODULE(_engine, module)
{
    module.doc() = "The engine of glasspattern: Glass patterns drawn from the setting table.";
    module.attr("__version__") = GLASS_VERSION;
    // The table's size is known at compile time, so its indices can be a type; passing this value
    // lets defineDrawing() deduce I... from it.
    const auto settings = std::make_index_sequence<SettingTable.size()>();
    const std::string frameNote = " frame=k draws frame k of the seed's dynamic sequence, as the "
                                  "renderer draws its frames (frame 0 is the seed's own drawing).";
    defineDrawing(module, "render", &renderArray,
                  "The picture as an array of shape (height, width), top row first, or (height, "
                  "width, 3) of red, green and blue for a colour: uint8 (uint16 for depth 16), "
                  "or with dtype=\"float32\" the levels before rounding." +
                      frameNote,
                  settings);
    defineDrawing(module, "pairs", &pairsTable,
                  "The renderer's pairs table as a dict of arrays, one per column, in cell order." +
                      frameNote,
                  settings);
    defineDrawing(module, "metadata", &metadataDict,
                  "The drawing's metadata as a dict: what the PNG's chunk and the renderer's "
                  "--metadata hold." +
                      frameNote,
                  settings);
    defineDrawing(
        module, "check",
        [](const char *function, std::span<const py::object> keywords, const py::object &seed,
           py::dict extras) {
            // Bad keywords and broken rules already raise in drawingFor(). The call below adds the
            // checks that belong to the drawing itself, and its UserError becomes a Python
            // exception here.
            const std::unique_ptr<Call> call = drawingFor(function, keywords, seed, extras);
            try {
                Drawing::check(call->settings);
            } catch (const UserError &error) {
                raiseValueError(error);
            }
            return py::none();
        },
        "Checks the settings as a drawing would, without drawing; raises as it would.", settings);
    defineDrawing(
        module, "audit_cues",
        [](const char *function, std::span<const py::object> keywords, const py::object &seed,
           py::dict extras) {
            // Both are taken out before drawingFor(), which would refuse them as unknown keywords.
            const std::optional<py::object> seeds = take(extras, "seeds");
            const std::optional<py::object> against = take(extras, "against");
            // Refused here because drawingFor() accepts a frame and would let it pass.
            if (extras.contains("frame"))
                throw py::type_error("audit_cues() takes no frame: it draws the frames it "
                                     "compares itself");
            // The first seed drawn: 1 unless given, so an audit is the same each time.
            const std::unique_ptr<Call> call =
                drawingFor(function, keywords, seed.is_none() ? py::int_(1) : seed, extras);
            // seeds and against keep the request's own defaults unless the keywords are given.
            AuditRequest request;
            request.firstSeed = call->seed;
            if (seeds) {
                const py::int_ number = wholeNumber("seeds", *seeds);
                // Both ends are allowed: 10 and 100000 pass, 9 and 100001 raise. The comparison
                // comes before the cast to int, so a huge number cannot overflow it.
                if (below(number, 10) || py::int_(100000) < number)
                    throw py::value_error("seeds must be from 10 to 100000, not " + pyText(number));
                request.seeds = number.cast<int>();
            }
            // A string is looked at first, so that a wrong word gets a message naming 'control';
            // everything else must be a whole number.
            if (against && py::isinstance<py::str>(*against)) {
                if (against->cast<std::string>() != "control")
                    throw py::value_error("against takes a coherence from 0 to 100 or "
                                          "'control', not " +
                                          pyText(*against));
                request.againstControl = true;
            } else if (against) {
                const py::int_ number = wholeNumber("against", *against);
                if (below(number, 0) || py::int_(100) < number)
                    throw py::value_error("against must be from 0 to 100, not " + pyText(number));
                request.against = number.cast<int>();
            }
            CueAudit audit;
            StopFlag stop;
            std::exception_ptr failure;
            // The audit leaves its result in `audit` and an exception in `failure`. A true return
            // means that a signal handler has raised, so the Python error already pending is
            // passed on, ahead of any failure of the audit itself.
            if (runLookingForSignals([&] { audit = auditCues(call->settings, request, stop); },
                                     stop, onTheMainThread(), failure))
                throw py::error_already_set(); // KeyboardInterrupt
            if (failure)
                raiseFor(failure);
            // The dict is made by parsing the audit's JSON text, so its keys are those auditJson()
            // writes and no second list of them is kept here.
            return py::module_::import("json").attr("loads")(auditJson(audit, KeywordNames));
        },
        "A cue audit of the settings: `seeds` seeds (default 100) drawn at coherence `against` "
        "(default 0; 'control' for their matched control at their own coherence) and as many at "
        "the coherence given, from `seed` (default 1) on, every frame "
        "of each where "
        "dipoles live several, and for each simple statistic the area under the ROC curve that "
        "tells them apart. Returns a dict: statistics (each with name, auc, flagged and, where "
        "flagged, a hint of its cause and what avoids it), flagged (their names), "
        "flagged_by_the_drawing, seeds, frames, coherence, against, threshold and null_bound "
        "(how far from 0.5 chance reaches).",
        settings);
    defineDrawing(
        module, "methods",
        [](const char *function, std::span<const py::object> keywords, const py::object &seed,
           py::dict extras) {
            // Taken out before drawingFor() for the same reason as in audit_cues: it would refuse
            // them.
            const std::optional<py::object> frames = take(extras, "frames");
            const std::optional<py::object> fps = take(extras, "fps");
            const std::unique_ptr<Call> call = drawingFor(function, keywords, seed, extras);
            // Reads an optional count: 0 when it is missing or None, otherwise a whole number from
            // 1 to `most`. For frames, 100000 passes while 0 and 100001 raise.
            const auto count = [](const char *name, const std::optional<py::object> &value,
                                  long long most) {
                if (!value || value->is_none())
                    return 0;
                const py::int_ number = wholeNumber(name, *value);
                if (below(number, 1) || py::int_(most) < number)
                    throw py::value_error(std::string(name) + " must be from 1 to " +
                                          std::to_string(most) + ", not " + pyText(number));
                return number.cast<int>();
            };
            const int sequence = count("frames", frames, 100000);
            // Without frames the count is 0 and the paragraph is written for 1 frame. fps is read
            // only from two frames up; otherwise 0 goes in its place.
            return methodsParagraph(call->settings, call->display, std::max(sequence, 1),
                                    sequence > 1 ? count("fps", fps, 1000) : 0);
        },
        "A paragraph for a paper's methods section that reports the stimulus of these settings: "
        "the program and version, the canvas, the dipoles and their density, the dots, the flow, "
        "coherence and noise, in degrees where a display is given, and every setting that "
        "differs from its default. frames and fps describe a sequence. The renderer's --methods "
        "prints the same text.",
        settings);
    defineDrawing(module, "save", &saveFile,
                  "Draws and writes the picture to path as the renderer's --output does (PNG with "
                  "its metadata, or BMP); frames=n records it as one of n frames. Returns the "
                  "metadata." +
                      frameNote,
                  settings);
    // Needs no drawing or settings, so a caller can find the seed of one frame without drawing the
    // frames before it.
    module.def(
        "frame_seed", [](std::uint64_t seed, std::int64_t frame) { return frameSeed(seed, frame); },
        "The field seed of frame k of a sequence: the seed itself for frame 0.");
    // The names are matched to writeSet's parameters by position, so the two lists must keep the
    // same order. check_only alone has a default; a caller must give the other ten.
    module.def("write_set", &writeSet, py::arg("folder"), py::arg("conditions"), py::arg("seeds"),
               py::arg("frames"), py::arg("name"), py::arg("manifest"), py::arg("shard"),
               py::arg("skip_existing"), py::arg("progress"), py::arg("jobs"),
               py::arg("check_only") = false,
               "Writes a stimulus set with the renderer's batch; glasspattern.write_set calls it.");
    module.def("setting_rows", &settingRows, "The setting table's rows.");
    module.def("context_rows", &contextRows,
               "The rows of what a drawing takes beside the setting table: the display, the "
               "signal mask, the seed and the frame.");
    // The variable is thread_local and the lambda runs on the calling thread, so it reads that
    // thread's copy: 0 before the thread's first drawing.
    module.def(
        "last_seed", [] { return lastSeed; },
        "The seed of this thread's last drawing, also when it came from the clock.");
}
