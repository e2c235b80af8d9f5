/*
 * Builds one RunPlan from the lists and values of a Python call, then has the engine check it and
 * draw the set. conditionOf turns each dict into a Condition that holds the settings to draw with
 * and, beside them, each setting's value as given; writeSet adds the seeds, frames, shard and
 * jobs. Nothing is drawn until checkRun has accepted the plan. The drawing runs without the
 * interpreter lock, so a callback into Python has to take it again.
 */
#include "python/stimulus_sets.h"

#include "base/split_among_cores.h"
#include "pattern/records/drawing_metadata.h"
#include "pattern/settings/setting_input.h"
#include "pattern/settings/setting_table.h"
#include "plan/batch.h"
#include "plan/batch_plan.h"
#include "plan/run_plan.h"
#include "plan/usage_error.h"
#include "plan/value_list.h"
#include "python/keywords.h"
#include "python/signals.h"

#include <algorithm>
#include <sstream>
#include <thread>

namespace glass {

namespace {

// One condition of a set: its keywords over the defaults, each as it was given, so a length
// given with a unit is named as given, as the renderer names it.
Condition conditionOf(const py::dict &given, std::optional<Display> &display)
{
    py::dict keywords(given); // a copy, whose display keywords and mask are taken out
    display = displayFor(keywords);
    const std::shared_ptr<const Raster> mask = signalMaskFor(keywords);
    const std::optional<py::object> layers = take(keywords, "layers");
    Condition condition;
    // Each setting starts with its default and that value's text; the keywords given overwrite
    // their own entries further down.
    for (const Setting &setting : SettingTable) {
        const SettingValue value = setting.defaultValue();
        condition.given[RunPlan::indexOf(setting)] = {value, valueText(setting, value), false};
    }
    InputContext context{display, false};
    const Setting &geometryRow = *findSetting("geometry");
    // Read ahead of the loop because a dict may hold a length before its geometry, and all values
    // have to be read in the same context. No geometry given counts as Pixel.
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
            // refuseOthers throws at its first entry and this dict has exactly one, so an unknown
            // name ends the call here.
            refuseOthers("write_set", py::dict(py::arg(name.c_str()) = value));
            continue;
        }
        const GivenValue read = keywordValue(*setting, value, context);
        setting->access.set(condition.settings, read.value);
        condition.given[RunPlan::indexOf(*setting)] = read;
    }
    applyDisplay(condition.settings, display);
    condition.settings.stimulus.signalMask = mask;
    if (mask)
        condition.maskSha256 = pixelSha256(*mask);
    // Checked once keywords, display and mask are all in the settings, since the reading of a
    // single value cannot see them together.
    try {
        checkRules(condition.settings);
    } catch (const UserError &error) {
        raiseValueError(error);
    }
    setLayersFor(layers, condition.settings, display);
    return condition;
}

} // namespace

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
        options.listed.push_back(conditionOf(py::reinterpret_borrow<py::dict>(condition), display));
        // The first condition has nothing to be compared with. After it, ppd 60 beside 30, or
        // beside none, is refused; screens described by other figures pass if they come to exactly
        // the same pixels per degree.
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
        // seedValue would take None as a request for a seed from the clock, so it is refused
        // first.
        if (seed.is_none())
            throw py::type_error("seeds takes whole numbers, not None");
        seedList.push_back(seedValue(seed));
    }
    if (seedList.empty())
        throw py::value_error("seeds holds no seed");
    const py::int_ frameCount = wholeNumber("frames", frames);
    // Compared as Python ints, so the cast to 32 bits below does not meet a number it has no room
    // for.
    if (below(frameCount, FramesRange.min) || py::int_(FramesRange.max) < frameCount)
        throw py::value_error("frames must be from " + std::to_string(FramesRange.min) + " to " +
                              std::to_string(FramesRange.max) + ", not " + pyText(frameCount));
    options.frames = frameCount.cast<std::int32_t>();
    if (!shard.is_none()) {
        const auto parts = shard.cast<py::tuple>();
        if (parts.size() != 2)
            throw py::value_error("shard is (k, n) with 1 <= k <= n");
        const py::int_ part = wholeNumber("shard", parts[0]), of = wholeNumber("shard", parts[1]);
        // (2, 2) passes and (3, 2) does not. n may be at most 2^30, and k, being no larger, is
        // bounded with it.
        if (below(of, 1) || below(part, 1) || of < part || py::int_(1 << 30) < of)
            throw py::value_error("shard is (k, n) with 1 <= k <= n, not (" + pyText(part) + ", " +
                                  pyText(of) + ")");
        options.shard = {part.cast<std::size_t>(), of.cast<std::size_t>()};
    }
    options.jobs = std::clamp(int(coreCount()), JobsRange.min, JobsRange.max);
    if (!jobs.is_none()) {
        const py::int_ count = wholeNumber("jobs", jobs);
        if (below(count, JobsRange.min) || py::int_(JobsRange.max) < count)
            throw py::value_error("jobs must be from " + std::to_string(JobsRange.min) + " to " +
                                  std::to_string(JobsRange.max) + ", not " + pyText(count));
        options.jobs = count.cast<std::int32_t>();
    }
    // The callable is captured by value, so the plan holds its own reference to it. The batch runs
    // without the interpreter lock, which a call into Python needs.
    if (!progress.is_none())
        options.onProgress = [progress](std::size_t done, std::size_t total) {
            const py::gil_scoped_acquire locked;
            progress(done, total);
        };
    // The batch and the signal watcher share this flag: the watcher asks for the stop through it
    // while the batch is running.
    StopFlag stop;
    options.stop = &stop;
    try {
        checkRun(options, seedList);
    } catch (const UsageError &error) {
        throw py::value_error(error.what());
    }
    // Comes after checkRun, so a check alone raises the same errors for a bad plan, and returns
    // the same path as a finished run.
    if (checkOnly)
        return py::str(options.inFolder(manifest));

    // Watched for Ctrl-C, which ends the batch after the drawings being written: it then throws
    // Interrupted, which raises KeyboardInterrupt.
    std::ostringstream said;
    std::exception_ptr failure;
    if (runLookingForSignals([&] { runBatch(options, seedList, said, {}); }, stop, true, failure))
        PyErr_Clear(); // the batch says how far it came
    // The batch may have run on another thread, so its exception arrives as a pointer and is
    // raised here, where the interpreter lock is held again.
    if (failure)
        raiseFor(failure);
    return py::str(options.inFolder(manifest));
}

} // namespace glass
