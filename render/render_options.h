#pragma once

#include "base/stop_flag.h"
#include "pattern/settings/display.h"
#include "pattern/settings/setting_table.h"

#include <cstdint>
#include <functional>
#include <map>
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

// What one run of the renderer draws and writes, as given on its command line.
struct RenderOptions {
    Settings settings; // the first value of every setting
    // The values of each setting of the table, in its order: every combination is drawn.
    std::array<std::vector<SettingValue>, SettingTable.size()> values;
    // Or, where given, the combinations themselves, in order (the module's list of conditions).
    std::vector<Settings> listed;
    std::optional<std::vector<std::uint64_t>> seeds; // none given: one seed from the clock
    std::int32_t frames = 1;                         // fresh fields per seed and angle
    std::string output;   // picture: PNG for .png, BMP otherwise; {phi}, {seed}, {frame} replaced
    std::string pairs;    // CSV, likewise
    std::string metadata; // JSON, likewise
    std::string video;    // the frames as one lossless movie per seed and angle; {phi}, {seed}
    std::string manifest; // a row per drawing: CSV, or JSON lines for a name ending in .jsonl
    std::optional<Display> display;           // for lengths given in degrees of visual angle
    std::shared_ptr<const Raster> signalMask; // every drawing's, from --signal-mask
    std::int32_t fps = 60;
    std::int32_t jobs = 1; // drawings at once; the number of cores unless given
    // This run draws the seed-and-combination units u with u % parts == part - 1.
    struct Shard {
        std::size_t part = 1;
        std::size_t parts = 1;
    } shard;
    bool skipExisting = false; // leave drawings whose files exist and match the manifest
    enum class Progress { OnATerminal, Always, Never } progress = Progress::OnATerminal;
    bool help = false;
    bool version = false;
    std::string program = "render"; // as called, for messages
    // Where the files go: names (and the manifest's) are relative to it; empty for here.
    std::string folder;
    // How messages name settings: the renderer's options or the module's keywords.
    Spelling spelling = Spelling::Option;
    // Told of each drawing made, with how many this run makes; may throw to stop the run.
    std::function<void(std::size_t done, std::size_t total)> onProgress;
    // A request to stop after the drawings being written, as a signal asks.
    const StopFlag *stop = nullptr;

    // How many combinations of the settings' values there are; more than MaxValues counts as
    // MaxValues + 1.
    std::size_t combinations() const;
    // The settings of combination `n`: the table's last setting changes fastest.
    Settings settingsOf(std::size_t n) const;
    // Whether the setting takes more than one value among the combinations.
    bool varies(const Setting &setting) const;
    // A file name of the run as it is written: in the folder.
    std::string inFolder(const std::string &name) const;

    // Values given in another unit than the one they are drawn in (degrees, minutes of arc, a
    // density per square degree), by the value drawn: as given, for names and the manifest.
    std::array<std::map<double, std::string>, SettingTable.size()> givenAs;
    // A setting's value as names and the manifest show it: as given where it was given in
    // another unit, else the number or name.
    std::string shownValue(const Setting &setting, const Settings &drawn) const;
    bool givenWithUnit(const Setting &setting, const Settings &drawn) const;
    static std::size_t indexOf(const Setting &setting)
    {
        return std::size_t(&setting - SettingTable.data());
    }
};

inline constexpr Range FramesRange{1, 100000};
inline constexpr Range FpsRange{1, 1000};
inline constexpr Range JobsRange{1, 256};

// Throws UsageError naming the bad option or value; says nothing of what is to be written.
RenderOptions parseRenderOptions(const std::vector<std::string> &arguments);

// The help, its usage line naming the program as called.
// One length as a renderer's list item gives it ("15arcmin", "0.5deg", "12px", "12"), in pixels:
// degrees need the display, and in pixel geometry it must come to whole pixels. Throws
// UsageError naming the setting as an option; the caller may say it otherwise.
double lengthInPixels(const Setting &setting, const std::string &text,
                      const std::optional<Display> &display, Geometry geometry);
// The display as given: pixels per degree, or worked out from the screen's three figures;
// throws UsageError for a screen given in part, or both.
std::optional<Display> displayFrom(const std::optional<Display> &given);

// A message of the renderer's with its options spelt as the module's keywords: --dot-size as
// dot_size.
std::string inKeywords(std::string message);

std::string renderHelp(const std::string &program = "render");

} // namespace glass
