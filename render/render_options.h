#pragma once

#include "plan/run_plan.h"

#include <string>
#include <vector>

namespace glass {

// What the renderer's command line asks: a run, a cue audit of its settings, or its help or
// version.
struct CommandLine {
    RunPlan plan;
    bool help = false;
    bool version = false;
    bool methods = false;             // print the methods paragraph of the settings instead
    std::string audit;                // the audit's JSON; none: a run
    std::int32_t auditSeeds = 100;    // a side
    std::int32_t auditAgainst = 0;    // the coherence set against the settings' own
    bool auditAgainstControl = false; // or their matched control
};

// Seeds a side of a cue audit.
inline constexpr Range AuditSeedsRange{10, 100000};

// Throws UsageError naming the bad option or value; says nothing of what is to be written.
CommandLine parseCommandLine(const std::vector<std::string> &arguments);

// The help, its usage line naming the program as called.
std::string renderHelp(const std::string &program = "render");

// Every option as the README's table lists it, one row each: | `--name VALUE` | help |.
std::string optionTable();

} // namespace glass
