#pragma once

#include "plan/manifest.h"
#include "plan/run_plan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glass {

// At most this many drawings a run.
inline constexpr std::size_t MaxDrawings = 100000;

// Throws UsageError for a run that cannot be made as asked: depth 16 but not PNG, a grid or a
// movie of a size that cannot be, too many drawings, names that are not one file a drawing.
void checkRun(const RunPlan &options, const std::vector<std::uint64_t> &seeds);

// The drawings of one run, worked out before any is drawn: what each is (its seed, combination
// and frame, and the files it goes to), which of them this run's shard makes, and which an
// earlier run's manifest lists whole with all their files (with --skip-existing), whose rows are
// kept.
class BatchPlan
{
public:
    // Throws RunFailure for a manifest of an earlier run that cannot be read.
    BatchPlan(const RunPlan &options, const std::vector<std::uint64_t> &seeds);

    DrawingKey keyOf(std::size_t drawing) const;
    std::vector<std::string> filesOf(const DrawingKey &key) const;

    // The drawings this run makes, in drawing order.
    const std::vector<std::size_t> &todo() const { return m_todo; }
    std::size_t total() const { return m_total; }
    std::size_t kept() const { return m_kept; }
    // A stimulus setting other than its default in any drawing: the pairs tables list styles.
    bool stimulusGiven() const { return m_stimulusGiven; }
    // The manifest's rows by drawing: the kept ones, taken once, for the run to fill in.
    std::vector<std::optional<ManifestRow>> takeManifest() { return std::move(m_manifest); }

private:
    void chooseDrawings();

    const RunPlan &m_options;
    const std::vector<std::uint64_t> &m_seeds;
    const std::size_t m_combinations; // of the settings' values, for each seed
    const std::size_t m_total;
    bool m_stimulusGiven = false;
    std::vector<std::optional<ManifestRow>> m_manifest;
    std::vector<std::size_t> m_todo;
    std::size_t m_kept = 0;
};

} // namespace glass
