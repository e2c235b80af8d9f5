#pragma once

#include "base/stop_flag.h"
#include "base/user_error.h"
#include "pattern/settings/display.h"
#include "pattern/settings/setting_input.h"
#include "pattern/settings/setting_table.h"
#include "picture/raster.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glass {

// A range of whole numbers, both ends included.
struct Range {
    std::int32_t min;
    std::int32_t max;
};

inline constexpr Range FramesRange{1, 100000};
inline constexpr Range FpsRange{1, 1000};
inline constexpr Range JobsRange{1, 256};

// One combination of the settings' values, where it is listed as a whole (a condition of the
// module's sets): its settings and what each was given as.
struct Condition {
    Settings settings;
    std::array<GivenValue, SettingTable.size()> given;
    std::string maskSha256; // of its signal mask, where it has one
};

// What one run draws and writes: every combination of the settings' values, for every seed,
// --frames times each, and the files each drawing goes to. The renderer's command line and the
// module's sets both make one.
struct RunPlan {
    Settings settings; // the first combination's
    // The values of each setting of the table, in its order, as given: every combination is drawn.
    std::array<std::vector<GivenValue>, SettingTable.size()> values;
    // Or, where given, the combinations themselves, in order.
    std::vector<Condition> listed;
    std::optional<std::vector<std::uint64_t>> seeds; // none given: one seed from the clock
    std::int32_t frames = 1;                         // fresh fields per seed and angle
    // Frame K alone of each seed and angle, as the last of K + 1 frames.
    std::optional<std::int64_t> frame;
    std::string output;   // picture: PNG for .png, BMP otherwise; {phi}, {seed}, {frame} replaced
    std::string pairs;    // CSV, likewise
    std::string metadata; // JSON, likewise
    std::string video;    // the frames as one lossless movie per seed and angle; {phi}, {seed}
    std::string manifest; // a row per drawing: CSV, or JSON lines for a name ending in .jsonl
    std::optional<Display> display;           // for lengths given in degrees of visual angle
    std::shared_ptr<const Raster> signalMask; // every drawing's
    std::shared_ptr<const LayerList> layers;  // every drawing's
    std::int32_t fps = 60;
    std::int32_t jobs = 1; // drawings at once
    // This run draws the seed-and-combination units u with u % parts == part - 1.
    struct Shard {
        std::size_t part = 1;
        std::size_t parts = 1;
    } shard;
    bool skipExisting = false; // leave drawings whose files exist and match the manifest
    enum class Progress { OnATerminal, Always, Never } progress = Progress::OnATerminal;
    std::string program = "render"; // as called, for messages
    // Where the files go: names (and the manifest's) are relative to it; empty for here.
    std::string folder;
    // How messages name settings: the renderer's options or the module's keywords.
    NameStyle names = KeywordNames;
    // How messages name the run's own options, which each front end calls its own way.
    struct RunNames {
        std::string output = "--output", pairs = "--pairs", metadata = "--metadata",
                    video = "--video", manifest = "--manifest", seeds = "--seed",
                    frames = "--frames";
    } runNames;
    // Told of each drawing made, with how many this run makes; may throw to stop the run.
    std::function<void(std::size_t done, std::size_t total)> onProgress;
    // A request to stop after the drawings being written, as a signal asks.
    const StopFlag *stop = nullptr;

    // Every setting at its one default value.
    RunPlan();

    // The frames of each sequence, and those drawn of them: all, or the last alone.
    std::int64_t sequenceFrames() const { return frame ? *frame + 1 : frames; }
    std::size_t framesDrawn() const { return frame ? 1 : std::size_t(frames); }
    std::int64_t firstFrameDrawn() const { return frame.value_or(0); }

    // How many combinations of the settings' values there are; more than MaxValues counts as
    // MaxValues + 1.
    std::size_t combinations() const;
    // The settings of combination `n`: the table's last setting changes fastest.
    Settings settingsOf(std::size_t n) const;
    // Whether the setting takes more than one value among the combinations.
    bool varies(const Setting &setting) const;
    // A file name of the run as it is written: in the folder.
    std::string inFolder(const std::string &name) const;
    // A setting's value in combination `n` as names and the manifest show it: as given where it
    // was given in another unit (1deg, 15arcmin, per square degree), else the number or name.
    std::string shownValue(const Setting &setting, std::size_t n) const;
    bool givenWithUnit(const Setting &setting, std::size_t n) const;
    // Whether the listed combinations differ in their signal masks, and combination n's as the
    // manifest shows it: the SHA-256 of its pixels, or none.
    bool maskVaries() const;
    std::string maskShown(std::size_t n) const;
    // A message with its setting names spelt as this run's front end spells them.
    std::string spell(const UserError &error) const { return error.in(names); }

    static std::size_t indexOf(const Setting &setting)
    {
        return std::size_t(&setting - SettingTable.data());
    }

private:
    const GivenValue &givenIn(const Setting &setting, std::size_t n) const;
};

// One drawing of a batch: its number in the run (of `drawings`), its seed, its combination and
// that combination's settings, and its frame (of `frames`).
struct DrawingKey {
    std::uint64_t seed = 0;
    Settings settings;
    std::int64_t frame = 0;
    std::size_t drawing = 0;
    std::size_t drawings = 1;
    std::int64_t frames = 1;
    std::size_t combination = 0;
};

} // namespace glass
