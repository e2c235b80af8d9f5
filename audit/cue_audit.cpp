/*
 * Measures whether a drawing gives its pairs away by something other than the pairs themselves.
 * auditCues draws two interleaved sets of seeds, lets CueStatistics turn each drawing into a row
 * of numbers, and scores each statistic by how well it separates the sets. Random splits of the
 * same rows give the bound for chance. What lies beyond both bound and threshold is flagged,
 * labelled by isPatternOwn and explained by hintFor. auditJson and auditTable only read the
 * finished CueAudit, so they can be called in either order.
 */
#include "audit/cue_audit.h"

#include "audit/cue_statistics.h"
#include "base/split_among_cores.h"
#include "pattern/drawing/drawing.h"
#include "pattern/settings/setting_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

namespace glass {

namespace {

// Random splits of the drawings into two sides, for the null.
constexpr int NullSplits = 400;

// Each value's rank among all, ties sharing their mean rank, from 1.
std::vector<double> ranksOf(const std::vector<double> &values)
{
    // The values stay where they are; only this list of indices is sorted, so that each rank can
    // be written back to its value's own place.
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(values.size());
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first;
        // Extends the run over equal values. For {3, 1, 3} the sorted order is 1, 0, 2: the 1 gets
        // rank 1, and the run at places 1 and 2 gets (1 + 2) / 2 + 1 = 2.5 for both threes.
        while (last + 1 < order.size() && values[order[last + 1]] == values[order[first]])
            ++last;
        const double shared = (double(first) + double(last)) / 2 + 1;
        for (std::size_t n = first; n <= last; ++n)
            ranks[order[n]] = shared;
        first = last + 1;
    }
    return ranks;
}

// The area under the ROC curve of the side marked in `second` against the other (Mann-Whitney).
double areaUnderCurve(const std::vector<double> &ranks, const std::vector<bool> &second)
{
    double sum = 0, count = 0;
    for (std::size_t n = 0; n < ranks.size(); ++n)
        if (second[n]) {
            sum += ranks[n];
            count += 1;
        }
    const double others = double(ranks.size()) - count;
    // The rank sum less the least it could be counts the pairs in which the marked side is larger,
    // ties as a half; dividing by the number of pairs gives the area. Of four values, the marked
    // ones at ranks 3 and 4 give (7 - 3) / 4 = 1. Both sides must have a member, or this divides
    // by zero.
    return (sum - count * (count + 1) / 2) / (count * others);
}

// The first case that fits gives the text, so the order of the tests matters: the pixel grid comes
// before all but the centre, and opposite polarity before blending for power. The cases follow
// those of isPatternOwn; change the two together, or a hint may contradict its label. Setting
// names go through named, so that spelled can write them in the reader's style.
std::string hintFor(const CueStatisticName &statistic, const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus;
    // A group's length from its first dot to its last: a distance of 8 with 3 dots gives 16.
    const std::string d = numberText(settings.distance * (stimulus.groupDots - 1));
    if (stimulus.geometry == Geometry::Pixel && statistic.family != CueFamily::Centre)
        return "the pixel grid's pairs (partners found among the field's dots, ends on whole "
               "pixels, whole pairs at the edges) differ with their direction: use " +
               named("geometry", "subpixel") + ", made to show no cue but the signal";
    if (statistic.family == CueFamily::Power && stimulus.polarity == Polarity::Opposite)
        return "a dark and a light dot cancel at low frequencies, so the dots an edge leaves "
               "alone, and those a fade weighs unequally, show there; how many depends on the "
               "dipoles' direction against the edges: the pattern's own; a wider " +
               named("aperture_edge") + " against the " + named("distance") + " lessens it";
    switch (statistic.family) {
    case CueFamily::Light:
    case CueFamily::Power:
        if (stimulus.blend == Blend::Over && stimulus.geometry == Geometry::Subpixel)
            return "overlapping dots paint over one another under " + named("blend", "over") +
                   ", and dipoles along the flow overlap their neighbours otherwise than random "
                   "ones: the pattern's own; " +
                   named("blend", "add") + " with levels that do not clip avoids it";
        if (stimulus.blend == Blend::Add)
            return "added dots that clip at 0 or 255 lose light by how they overlap: use a "
                   "background between " +
                   named("dark") + " and " + named("light") +
                   " far enough from both, or fewer dipoles";
        return "dots drawn over one another on the pixel grid overlap by their direction: "
               "the pattern's own on the pixel grid; " +
               named("geometry", "subpixel") + " with " + named("blend", "add") + " avoids it";
    case CueFamily::CanvasEdge:
    case CueFamily::ApertureEdge:
        if (stimulus.geometry == Geometry::Pixel || stimulus.edge == Edge::WholeDipoles)
            return "whole dipoles keep off the edge by their direction: use " +
                   named("geometry", "subpixel") + " with " + named("edge", "dots");
        return "dots by the edge differ with the dipoles' direction";
    case CueFamily::SignalEdge:
        return "the signal region's edge shows: dots and contrast on its two sides differ";
    case CueFamily::Centre:
        return "the flow's centre: dipoles along the flow leave it emptier or fuller than random "
               "ones, the pattern's own; give " +
               named("inner") + " at least " + d + " px";
    case CueFamily::Partnerless:
        return "a sharp edge hides the other dot of a dipole that crosses it, which depends on "
               "the dipoles' direction against the edge: the pattern's own wherever an edge cuts "
               "it; a soft " +
               named("aperture_edge") + " of a few " + named("distance") + " fades those dots";
    case CueFamily::Neighbours:
        if (stimulus.minSeparation > 0)
            return "dipoles kept apart by " + named("min_separation") +
                   " pack by their direction: the pattern's own; a smaller separation lessens it";
        return "the dots' neighbours differ with the dipoles' direction";
    case CueFamily::Frames:
        return "the dots shown change from frame to frame otherwise with " + named("lifetime");
    }
    return {};
}

// Whether a cue in the statistic belongs to the pattern under these settings.
bool isPatternOwn(const CueStatisticName &statistic, const Settings &settings)
{
    const Stimulus &stimulus = settings.stimulus;
    // The pixel grid's pairs are built otherwise than the pattern asks.
    if (stimulus.geometry == Geometry::Pixel && statistic.family != CueFamily::Centre)
        return false;
    // There is no default, so a compiler that warns of unhandled enumerators can point here when a
    // family is added; the return below the switch covers values outside them.
    switch (statistic.family) {
    case CueFamily::Centre:
    case CueFamily::Partnerless:
    case CueFamily::Frames: // dots come and go in pairs where fewer are cut
        return true;
    case CueFamily::Neighbours:
        // With no separation set, nothing asks the dipoles to pack, so a difference in neighbours
        // counts as the drawing's.
        return stimulus.minSeparation > 0;
    case CueFamily::Light:
        return stimulus.blend == Blend::Over;
    case CueFamily::Power:
        // Unlike light, power also takes in opposite polarity, matching the hint that hintFor
        // gives before its switch.
        return stimulus.blend == Blend::Over || stimulus.polarity == Polarity::Opposite;
    case CueFamily::CanvasEdge:
    case CueFamily::ApertureEdge:
    case CueFamily::SignalEdge:
        return false;
    }
    return false;
}

} // namespace

std::vector<std::string> CueAudit::flaggedByTheDrawing() const
{
    std::vector<std::string> names;
    // Both marks are tested because auditCues sets patternOwn for each statistic, flagged or not.
    for (const CueResult &result : statistics)
        if (result.flagged && !result.patternOwn)
            names.push_back(result.name);
    return names;
}

std::vector<std::string> CueAudit::flagged() const
{
    std::vector<std::string> names;
    for (const CueResult &result : statistics)
        if (result.flagged)
            names.push_back(result.name);
    return names;
}

CueAudit auditCues(const Settings &settings, const AuditRequest &request, const StopFlag &stop)
{
    // The upper limit also keeps 2 * seeds, at most 200000, well within the int that the split
    // among cores takes.
    if (request.seeds < 10 || request.seeds > 100000)
        throw UserError(named("audit_seeds") + " " + std::to_string(request.seeds) +
                        " is out of range: from 10 to 100000 seeds a side");
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(request.threshold > 0.5 && request.threshold < 1))
        throw UserError(named("audit_threshold") + " " + numberText(request.threshold) +
                        " is out of range: above 0.5 and below 1");
    if (settings.randomDotsOnly)
        throw UserError("the audit compares pairs: draw the pairs, not the field alone");
    const auto started = std::chrono::steady_clock::now();
    if (request.against < 0 || request.against > 100)
        throw UserError(named("audit_against") + " " + std::to_string(request.against) +
                        " is out of range: a coherence from 0 to 100");
    // The other side starts as a full copy and differs in one setting only, the control or the
    // coherence, so whatever separates the two sides comes from that setting or from chance.
    Settings noise = settings;
    if (request.againstControl) {
        if (settings.stimulus.control != Control::None)
            throw UserError("the audit sets a pattern against its control: give the pattern, "
                            "with " +
                            named("control", "none"));
        // The coherence stays the settings' own here, and request.against, though its range was
        // checked, plays no part in the drawing.
        noise.stimulus.control = Control::Orientation;
    } else {
        noise.stimulus.coherence = request.against;
    }
    // Both variants are checked before the costly drawing begins, since a setting that is fine for
    // one may not be for the other.
    Drawing::check(settings);
    Drawing::check(noise);
    // Built once from the settings and used for both sides, so that column k means the same
    // statistic with the same bins in each row.
    const CueStatistics statistics(settings);
    const std::size_t count = statistics.names().size();
    const auto seeds = std::size_t(request.seeds);
    // Drawing 2n is seed firstSeed + 2n at the coherence set against, 2n + 1 the next at the
    // settings' own.
    std::vector<std::vector<double>> values(2 * seeds);
    // A thread holds a drawing and the statistics' copies of its levels, about 64 bytes a pixel:
    // as many threads as fit in 2 GiB, so a large canvas does not run the machine out of memory.
    const double perThread = 64.0 * settings.width * settings.height + (64 << 20);
    const auto threads = std::size_t(std::clamp(double(1U << 31) / perThread, 1.0, 1024.0));
    // Each drawing n writes its own element of a vector sized beforehand, so ranges that do not
    // overlap need no lock. The Drawing is local to the call and reused from seed to seed.
    splitAmongCores(int(2 * seeds), threads << 16, [&](int first, int last) {
        Drawing drawing;
        for (int n = first; n < last && !stop.requested(); ++n)
            values[std::size_t(n)] = statistics.measure(
                n % 2 ? settings : noise, request.firstSeed + std::uint64_t(n), drawing);
    });
    // After a stop, rows not reached are still empty, and reading values[n][k] from them would run
    // past their end, so this has to come before the columns are gathered.
    throwIfStopped(stop);

    std::vector<bool> second(2 * seeds);
    for (std::size_t n = 0; n < second.size(); ++n)
        second[n] = n % 2 == 1;
    std::vector<std::vector<double>> ranks(count);
    std::vector<double> column(2 * seeds);
    CueAudit audit;
    for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t n = 0; n < column.size(); ++n)
            column[n] = values[n][k];
        // Kept for the null below: a random split changes which side a drawing is on but not its
        // rank, so nothing is sorted again.
        ranks[k] = ranksOf(column);
        // The flags and hint stay blank until the null bound is known.
        audit.statistics.push_back(
            {statistics.names()[k].name, areaUnderCurve(ranks[k], second), false, false, {}});
    }
    // The null: the same drawings split at random, the farthest any statistic strays each time.
    std::mt19937_64 shuffler(0x5eed);
    std::vector<double> farthest;
    // Shuffling moves the marks but keeps their number, so each split has as many drawings a side
    // as the real one.
    std::vector<bool> split = second;
    for (int s = 0; s < NullSplits; ++s) {
        std::shuffle(split.begin(), split.end(), shuffler);
        double most = 0;
        // Taking the largest stray over all statistics makes the bound hold for the whole set at
        // once; a bound for each alone would let more chance flags through the more statistics
        // there are.
        for (std::size_t k = 0; k < count; ++k)
            most = std::max(most, std::abs(areaUnderCurve(ranks[k], split) - 0.5));
        farthest.push_back(most);
    }
    std::sort(farthest.begin(), farthest.end());
    // Index 396 of the 400 sorted values, so only three lie above it.
    audit.nullBound = farthest[std::size_t(NullSplits * 99 / 100)];
    // The stricter of the two limits wins: a threshold of 0.6 allows 0.1, but with a null bound of
    // 0.13 only areas above 0.63 or below 0.37 are flagged. Both directions count, as a statistic
    // that is smaller tells the sides apart just as well.
    const double beyond = std::max(request.threshold - 0.5, audit.nullBound);
    for (std::size_t k = 0; k < count; ++k) {
        CueResult &result = audit.statistics[k];
        result.flagged = std::abs(result.auc - 0.5) > beyond;
        result.patternOwn = isPatternOwn(statistics.names()[k], settings);
        if (result.flagged)
            result.hint = hintFor(statistics.names()[k], settings);
    }
    audit.seeds = request.seeds;
    audit.frames = statistics.frames();
    audit.coherence = settings.stimulus.coherence;
    audit.against = request.against;
    audit.againstControl = request.againstControl;
    audit.threshold = request.threshold;
    audit.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return audit;
}

std::string auditJson(const CueAudit &audit, const NameStyle &style)
{
    // The ordered type writes keys in the order they are set here; the plain one would sort them
    // by name.
    nlohmann::ordered_json json;
    json["seeds"] = audit.seeds;
    json["frames"] = audit.frames;
    json["coherence"] = audit.coherence;
    // The key holds a string or a number, so a reader has to accept both.
    if (audit.againstControl)
        json["against"] = "control";
    else
        json["against"] = audit.against;
    json["threshold"] = audit.threshold;
    json["null_bound"] = std::round(audit.nullBound * 1e4) / 1e4;
    json["statistics"] = nlohmann::ordered_json::array();
    for (const CueResult &result : audit.statistics) {
        nlohmann::ordered_json row;
        row["name"] = result.name;
        row["auc"] = std::round(result.auc * 1e4) / 1e4;
        row["flagged"] = result.flagged;
        row["pattern_own"] = result.patternOwn;
        // Rows that are not flagged lack the key altogether, since their hint was never filled.
        if (result.flagged)
            row["hint"] = spelled(result.hint, style);
        json["statistics"].push_back(row);
    }
    json["flagged"] = audit.flagged();
    json["flagged_by_the_drawing"] = audit.flaggedByTheDrawing();
    return json.dump(2) + "\n";
}

std::string auditTable(const CueAudit &audit, const NameStyle &style)
{
    std::string text =
        "coherence " + std::to_string(audit.coherence) + " against " +
        (audit.againstControl ? std::string("its control") : std::to_string(audit.against)) + ", " +
        std::to_string(audit.seeds) + " seeds a side" +
        (audit.frames > 1 ? ", " + std::to_string(audit.frames) + " frames each" : std::string()) +
        "; flagged beyond " + numberText(audit.threshold) + " or " +
        numberText(std::round((1 - audit.threshold) * 1e4) / 1e4) + " (chance reaches " +
        numberText(std::round((0.5 + audit.nullBound) * 1e3) / 1e3) + ")\n";
    // The longest name sets the column, so the padding below is never less than two spaces and its
    // unsigned subtraction cannot wrap.
    std::size_t wide = 0;
    for (const CueResult &result : audit.statistics)
        wide = std::max(wide, result.name.size());
    for (const CueResult &result : audit.statistics) {
        // An area from 0 to 1 takes five characters and the terminator.
        char auc[16];
        std::snprintf(auc, sizeof auc, "%.3f", result.auc);
        text += "  " + result.name + std::string(wide - result.name.size() + 2, ' ') + auc +
                (result.flagged ? result.patternOwn ? "  flagged, the pattern's own" : "  flagged"
                                : "") +
                "\n";
    }
    const std::vector<std::string> flagged = audit.flagged();
    if (flagged.empty()) {
        text += "no statistic tells the two apart\n";
        return text;
    }
    // Only the count is taken; the list below gives the hints of all that are flagged, the
    // pattern's own among them.
    const std::size_t ours = audit.flaggedByTheDrawing().size();
    text += std::to_string(flagged.size()) + " flagged, " + std::to_string(ours) + " of them" +
            " by how the pattern is drawn:\n";
    for (const CueResult &result : audit.statistics)
        if (result.flagged)
            text += "  " + result.name + ": " + spelled(result.hint, style) + "\n";
    return text;
}

} // namespace glass
