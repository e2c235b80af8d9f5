#pragma once

#include "base/stop_flag.h"
#include "base/user_error.h"
#include "pattern/settings/settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glass {

struct AuditRequest {
    int seeds = 100;             // a side
    std::uint64_t firstSeed = 1; // coherence 0 draws the even ones from it, the other the odd
    double threshold = 0.6;      // an area under the curve beyond it, or below 1 - it, is a cue
    std::int32_t against = 0;    // the coherence the settings' own is set against
    bool againstControl = false; // or their matched control, at their own coherence
};

struct CueResult {
    std::string name;
    double auc = 0.5; // of the coherence asked against coherence 0
    bool flagged = false;
    // A cue that belongs to Glass patterns themselves under these settings (the flow's centre,
    // dots cut at an edge, packing under a separation, overlaps painted over), which the hint
    // says how to avoid; the others come from how the drawing is made.
    bool patternOwn = false;
    std::string hint; // where flagged: what causes it and what avoids it, names marked
};

// How far each statistic tells coherence 0 from the settings' coherence, over many seeds.
struct CueAudit {
    std::vector<CueResult> statistics;
    int seeds = 0;
    int frames = 1;
    std::int32_t coherence = 100;
    std::int32_t against = 0;
    bool againstControl = false;
    double threshold = 0.6;
    // The largest distance from 0.5 any statistic reaches by chance (99 % of random splits of
    // the same drawings stay within it): what is flagged lies beyond it and the threshold.
    double nullBound = 0;
    double seconds = 0;

    std::vector<std::string> flagged() const;
    // Those flagged that are not the pattern's own: what the drawing should not show.
    std::vector<std::string> flaggedByTheDrawing() const;
};

// Draws request.seeds seeds of `settings` at coherence `against` (0) and at their coherence, every
// frame of each seed where dipoles live several, and compares each statistic's values between the
// two. Refuses what drawing refuses, and a request out of range.
CueAudit auditCues(const Settings &settings, const AuditRequest &request,
                   const StopFlag &stop = StopFlag::never());

// {"statistics": [{"name", "auc", "flagged", "pattern_own", "hint"}], "flagged": [...],
// "flagged_by_the_drawing": [...], ...}, names in hints
// written in `style`.
std::string auditJson(const CueAudit &audit, const NameStyle &style);
// A table to read: each statistic, its area under the curve, and the flagged with their hints.
std::string auditTable(const CueAudit &audit, const NameStyle &style);

} // namespace glass
