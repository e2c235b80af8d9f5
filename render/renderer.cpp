/*
 * Turns a command line into one of four jobs (help or version text, a methods paragraph, a cue
 * audit or a batch of drawings) and its outcome into an exit status. Parsing fills a CommandLine,
 * whose flags pick the job; the first that matches returns, and a run is what remains. Helpers
 * report trouble by throwing, and the handlers at the end word it for the error stream. Results
 * meant for standard output go to `out`, while messages and the batch's reporting go to `err`.
 */
#include "render/renderer.h"

#include "audit/cue_audit.h"
#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/random/random_source.h"
#include "pattern/records/methods_text.h"
#include "picture/file_error.h"
#include "picture/picture_file.h"
#include "picture/safe_file.h"
#include "plan/batch.h"
#include "plan/batch_plan.h"
#include "plan/output_names.h"
#include "plan/usage_error.h"
#include "plan/video_writer.h"
#include "render/render_options.h"

#include <algorithm>

#include <csignal>
#include <ostream>

namespace glass {

namespace {

// Something to write, and the seeds: as given, or one from the clock.
std::vector<std::uint64_t> seedsOf(const RunPlan &options)
{
    if (options.output.empty() && options.pairs.empty() && options.metadata.empty() &&
        options.manifest.empty() && options.video.empty())
        throw UsageError(
            "nothing to write: give --output, --pairs, --metadata or --video with a file name");
    // The clock is read here once and the caller keeps the result, so the seed it announces is the
    // one the batch gets.
    return options.seeds ? *options.seeds : std::vector{RandomSource::clockSeed()};
}

// The audit of the one combination of settings the command line gives: its table on `out`, its
// JSON to the file (or, for -, on `out` alone).
void runAudit(const CommandLine &line, std::ostream &out)
{
    const RunPlan &plan = line.plan;
    if (!plan.output.empty() || !plan.pairs.empty() || !plan.metadata.empty() ||
        !plan.manifest.empty() || !plan.video.empty())
        throw UsageError("--audit-cues writes no drawing: leave out --output, --pairs, "
                         "--metadata, --manifest and --video");
    // The audit below takes plan.settings as a single set, so a list of values has to be refused
    // before it.
    if (plan.combinations() != 1)
        throw UsageError("--audit-cues audits one value of each setting: give lists to a run");
    if (plan.seeds && plan.seeds->size() != 1)
        throw UsageError("--audit-cues takes one --seed, the first of the seeds it draws");
    AuditRequest request;
    request.seeds = line.auditSeeds;
    request.against = line.auditAgainst;
    request.againstControl = line.auditAgainstControl;
    // Without --seed the audit starts from 1, not from the clock as a run does, so repeating the
    // command asks for the same seeds.
    request.firstSeed = plan.seeds ? plan.seeds->front() : 1;
    const CueAudit audit = auditCues(plan.settings, request);
    const std::string json = auditJson(audit, OptionNames);
    if (line.audit == "-") {
        out << json << std::flush;
    } else {
        // The file comes before the table: if writing it throws, no table appears as though the
        // audit had been saved.
        writeFileSafely(line.audit, [&](const ByteSink &sink) { sink(json.data(), json.size()); });
        out << auditTable(audit, OptionNames) << std::flush;
    }
    // Both branches flush first, so a write that fails only when the buffer empties, as on a full
    // disk, already shows in the stream's state.
    if (!out)
        throw RunFailure("the audit could not be written to standard output");
}

} // namespace

// Returns 0 when the job is done, 1 when it failed, 2 when the request itself was refused, and 128
// plus the signal's number when interrupted.
int runRenderer(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
                int terminalColumns, const std::string &program)
{
    const std::string said = program + ": ";
    try {
        const CommandLine line = parseCommandLine(arguments);
        // Help wins when both flags are set.
        if (line.help || line.version) {
            out << (line.help ? renderHelp(program) : program + " " + GLASS_VERSION + "\n")
                << std::flush;
            if (out)
                return 0;
            err << said << "the " << (line.help ? "help" : "version") << " could not be written"
                << '\n';
            return 1;
        }
        if (line.methods) {
            if (line.plan.combinations() != 1)
                throw UsageError("--methods reports one value of each setting: give lists to a "
                                 "run");
            // A single frame has no rate, so 0 is passed in place of the plan's fps.
            out << methodsParagraph(line.plan.settings, line.plan.display, line.plan.frames,
                                    line.plan.frames > 1 ? line.plan.fps : 0)
                << '\n'
                << std::flush;
            if (!out)
                throw RunFailure("the methods paragraph could not be written to standard output");
            return 0;
        }
        if (!line.audit.empty()) {
            runAudit(line, out);
            return 0;
        }
        const RunPlan &options = line.plan;
        const bool onATerminal = terminalColumns > 0;
        // A terminalColumns of 0 or less means no terminal: progress then shows only if the plan
        // says Always.
        const Progress progress{
            options.progress == RunPlan::Progress::Always ||
                (options.progress == RunPlan::Progress::OnATerminal && onATerminal),
            terminalColumns};
        const std::vector<std::uint64_t> seeds = seedsOf(options);
        // Checked before the seed is announced, so a plan refused here prints no seed line.
        checkRun(options, seeds);
        // A seed the user didn't choose is reported so that the run can be repeated with --seed.
        if (!options.seeds)
            err << said << "seed " << seeds.front() << " (from the clock)\n";
        RunPlan named = options;
        named.program = program;
        runBatch(named, seeds, err, progress);
        return 0;
    } catch (const UsageError &error) {
        err << said << error.what() << "\nTry '" << program << " --help' for the options.\n";
        return 2;
    } catch (const RunFailure &error) {
        err << said << error.what() << '\n';
        return 1;
    } catch (const Interrupted &stop) {
        err << said << "interrupted by " << (stop.signal == SIGINT ? "SIGINT" : "SIGTERM")
            << " after " << stop.written << " of " << stop.total << " drawings were written\n";
        // The shell's convention for death by signal: SIGINT, 2, gives 130 and SIGTERM, 15, gives
        // 143.
        return 128 + stop.signal;
    } catch (const std::bad_alloc &) {
        err << said << "not enough memory\n";
        return 1;
    } catch (const FileError &error) {
        err << said << error.in(OptionNames) << '\n';
        return 1;
    } catch (const MemoryError &error) {
        err << said << error.in(OptionNames) << '\n';
        return 1;
    } catch (const UserError &error) { // a value the engine refused
        err << said << error.in(OptionNames) << "\nTry '" << program
            << " --help' for the options.\n";
        return 2;
    } catch (const std::exception &error) {
        // Handlers are tried in order, so this general one must stay last: placed higher, it would
        // take std::bad_alloc and lose its plain message.
        err << said << error.what() << '\n';
        return 1;
    }
}

} // namespace glass
