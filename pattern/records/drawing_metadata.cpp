/*
 * Writes the JSON record from which a drawing can be rebuilt and compared, and hashes pixels and
 * text for it. The hash functions all feed rows of bytes to one helper. The record starts from the
 * settings in effect, takes seeds, counts and layers from the store's last drawing, and then adds
 * rules and conventions that depend on geometry, dot shape, colour and depth. Later steps change
 * or replace entries made by earlier ones, so their order matters.
 */
#include "pattern/records/drawing_metadata.h"

#include "pattern/random/block_streams.h"

#include "pattern/geometry/signal_region.h"
#include "picture/soft_dot.h"

#include "base/sha256.h"
#include "pattern/geometry/flat_screen.h"
#include "pattern/random/frame_schedule.h"
#include "pattern/random/frame_seed.h"
#include "pattern/random/life_generator.h"
#include "pattern/records/pair_record.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/layers.h"
#include "pattern/settings/monitor_colours.h"
#include "pattern/settings/setting_table.h"
#include "pattern/store/pattern_store.h"
#include "picture/colour_picture.h"
#include "picture/raster.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <vector>

namespace glass {

using Json = nlohmann::ordered_json;

// Gives a number and its unit as one object, such as {"value": 3, "unit": "pixel"}, to which
// callers may add further keys.
static Json valued(Json value, const char *unit)
{
    return {{"value", std::move(value)}, {"unit", unit}};
}

namespace {

// The SHA-256 of rows(y) for every row, in lower-case hex.
template <class Row> std::string sha256OfRows(int rows, Row row)
{
    Sha256 hash;
    for (int y = 0; y < rows; ++y) {
        // The bytes are joined without separators, so splitting the same bytes into rows
        // differently gives the same hash. They are added before the next row is asked for, which
        // lets callers refill one buffer for each row.
        const auto [bytes, length] = row(y);
        hash.add(bytes, length);
    }
    return hash.finishHex();
}

} // namespace

std::string textSha256(std::string_view text)
{
    return sha256OfRows(1, [&](int) { return std::pair{text.data(), text.size()}; });
}

std::string pixelSha256(const Raster &picture)
{
    const auto width = std::size_t(picture.width());
    const int height = picture.height();
    // A negative height is clamped before the cast, which would otherwise turn it into a huge row
    // count.
    const auto rows = std::size_t(std::max(height, 0));
    // Rows that follow one another in memory are hashed in one call: a call a row costs as much
    // as hashing a small picture.
    if (rows > 1 && picture.row(height - 1) == picture.row(0) + (rows - 1) * width)
        return sha256OfRows(1, [&](int) { return std::pair{picture.row(0), rows * width}; });
    // Rows that don't follow on directly are hashed one by one, so bytes between them stay out of
    // the hash. With no rows it is the hash of no bytes.
    return sha256OfRows(height, [&](int y) { return std::pair{picture.row(y), width}; });
}

std::string deepPixelSha256(const std::vector<std::uint16_t> &levels, int width, int height)
{
    std::vector<unsigned char> row(2 * std::size_t(width));
    return sha256OfRows(height, [&](int y) {
        // The levels must hold width times height values, row after row, as nothing here checks
        // their number.
        const std::uint16_t *level = levels.data() + std::size_t(y) * std::size_t(width);
        for (std::size_t x = 0; x < std::size_t(width); ++x) {
            // Splitting by shifts makes the result independent of the machine's byte order: 0x1234
            // gives 0x12, then 0x34.
            row[2 * x] = static_cast<unsigned char>(level[x] >> 8);
            row[2 * x + 1] = static_cast<unsigned char>(level[x] & 0xff);
        }
        return std::pair{row.data(), row.size()};
    });
}

std::string colourPixelSha256(const ColourPicture &picture)
{
    // Three bytes a pixel, filled afresh by roundRow for each row.
    std::vector<std::uint8_t> row(3 * std::size_t(picture.width()));
    return sha256OfRows(picture.height(), [&](int y) {
        picture.roundRow(y, row.data());
        return std::pair{row.data(), row.size()};
    });
}

static Json counts(const PatternStore &store)
{
    const DrawingCounts counted = drawingCounts(store);
    Json json = {{"cells", counted.cells},
                 {"pairs_drawn", counted.pairsDrawn},
                 {"signal_pairs", counted.signalPairs},
                 {"light_pairs", counted.lightPairs}};
    const Stimulus &stimulus = store.LastDrawing.settings.stimulus;
    // The dots shown are recorded for dipole drawings alone, and clipped pixels only where
    // contrasts are added or the dots have a colour.
    if (store.LastDrawing.dipoles)
        json["dots_shown"] = counted.dotsShown;
    if (stimulus.blend == Blend::Add || stimulus.colour)
        json["clipped_pixels"] = store.ClippedPixels;
    return json;
}

// A setting's value as the metadata writes it: a number, yes or no, or a choice's name.
static Json jsonOf(const Setting &setting, double value)
{
    // Whole values become integers, so 3.0 is written as 3 while 2.5 stays a fraction.
    if (setting.isNumber() && value == std::trunc(value))
        return std::int64_t(value);
    if (setting.isNumber())
        return value;
    if (setting.kind == SettingKind::Switch)
        return value != 0;
    // For this kind the double is not itself the value but what numberListOf finds the list by. A
    // negative word index means that the list has no word and is written as a plain array.
    if (setting.kind == SettingKind::Numbers) { // [n, ...], or {"word": [n, ...]}
        const NumberList &list = numberListOf(value);
        Json numbers = list.values;
        if (list.word < 0)
            return numbers;
        return Json{{setting.choices[std::size_t(list.word)], std::move(numbers)}};
    }
    // The sign is tested before the cast to an unsigned index; a value outside the choices is
    // written as "none".
    if (value >= 0 && std::size_t(value) < setting.choices.size())
        return setting.choices[std::size_t(value)];
    return "none";
}

// Each layer's own settings (as given, where in another unit), the seed it was laid from and
// what it realised.
static Json layersOf(const PatternStore &store)
{
    // The given settings, the laid layers and their counts are matched by index, so all three must
    // have the same order and at least as many entries as the store has layers. The layer list
    // must be present, which is why the caller asks for layers only when the store holds some.
    const LayerList &list = *store.LastDrawing.settings.stimulus.layers;
    const std::vector<DrawingCounts> counted = layerCounts(store);
    Json layers = Json::array();
    for (std::size_t n = 0; n < store.Layers.size(); ++n) {
        Json settings = Json::object();
        for (const auto &[setting, given] : list.layers[n].given) {
            if (!given.value)
                continue;
            // The value is in the setting's own unit. Text given in another unit is kept beside
            // it, so the record also shows what was asked for.
            settings[setting->name] = valued(jsonOf(*setting, *given.value), setting->unit);
            if (given.inOtherUnit)
                settings[setting->name]["given"] = given.text;
        }
        const DrawingCounts &c = counted[n];
        layers.push_back({{"settings", settings},
                          {"field_seed", store.Layers[n].seed},
                          {"counts",
                           {{"dipoles", c.cells},
                            {"pairs_drawn", c.pairsDrawn},
                            {"signal_pairs", c.signalPairs},
                            {"light_pairs", c.lightPairs},
                            {"dots_shown", c.dotsShown}}}});
    }
    return layers;
}

// Every setting the table records, in its place, with its unit.
static Json recordedSettings(const DrawingRecord &drawn)
{
    // Sorted once, on the first call, and kept as pointers into SettingTable. The sort is not
    // stable, so two settings with the same recordedAt would have no fixed order between them.
    static const std::vector<const Setting *> rows = [] {
        std::vector<const Setting *> inOrder;
        for (const Setting &setting : SettingTable)
            inOrder.push_back(&setting);
        std::sort(inOrder.begin(), inOrder.end(),
                  [](const Setting *a, const Setting *b) { return a->recordedAt < b->recordedAt; });
        return inOrder;
    }();
    Json settings = Json::object();
    for (const Setting *setting : rows) {
        if (setting->recorded == Recorded::WithPairs && !drawn.hasPairs)
            continue;
        // The effective value is taken, not the raw field, so the record shows what the drawing
        // used.
        const SettingValue value = effectiveValue(*setting, drawn.settings);
        if (!value)
            continue; // an optional setting not given
        const bool subpixel = drawn.dipoles;
        // A WhenGiven setting is left out while it equals its default, and an InSubpixel one only
        // if the drawing is also not made of dipoles. A value that differs from the default is
        // therefore kept by this test.
        if ((setting->recorded == Recorded::WhenGiven ||
             (setting->recorded == Recorded::InSubpixel && !subpixel)) &&
            value == setting->defaultValue())
            continue;
        settings[setting->name] = valued(jsonOf(*setting, *value), setting->unit);
    }
    return settings;
}

std::string drawingMetadata(const PatternStore &store, const Raster &picture,
                            const FrameInfo &frame)
{
    // This hashes the picture's one-byte rows. A drawing saved at depth 16 or in colour needs the
    // other overload, with the hash of the levels it is saved in.
    return drawingMetadata(store, picture, frame, pixelSha256(picture));
}

std::string drawingMetadata(const PatternStore &store, const Raster &picture,
                            const FrameInfo &frame, const std::string &sha256,
                            const std::optional<Display> &display)
{
    const DrawingRecord &drawn = store.LastDrawing;
    Json settings = recordedSettings(drawn);
    // The mask goes in as a hash alone: a rebuild needs the mask itself, and the hash tells
    // whether it is the same one.
    if (const auto &mask = drawn.settings.stimulus.signalMask)
        settings["signal_mask"] = {
            {"sha256", pixelSha256(*mask)},
            {"of", "the mask's rows, one byte a pixel: 1 inside the signal region, 0 outside"}};
    if (display) {
        // Settings left out earlier are skipped, since indexing them would create empty entries.
        // At 40 pixels per degree, a length of 120 px is 3 degrees, and a density of 0.01 per
        // square pixel is 0.01 * 40 * 40 = 16 per square degree.
        for (const Setting &setting : SettingTable)
            if (setting.isLength() && settings.contains(setting.name))
                settings[setting.name]["degrees"] =
                    settings[setting.name]["value"].get<double>() / display->pixelsPerDegree;
            else if (setting.isDensity() && settings.contains(setting.name))
                settings[setting.name]["per_square_degree"] =
                    settings[setting.name]["value"].get<double>() * display->pixelsPerDegree *
                    display->pixelsPerDegree;
    }
    // The ordered JSON type keeps keys as inserted, so this order is the order of the text. The
    // strings under "random" state the arithmetic of the generator code, so a change there must be
    // made here too.
    Json metadata = {
        {"program", {{"name", "glasspattern"}, {"version", GLASS_VERSION}}},
        {"random",
         {{"generator", "mt19937, the 32-bit Mersenne Twister of C++"},
          {"field_seed",
           "mt19937 seeded with std::seed_seq{field_seed & 0xffffffff, field_seed >> 32}"},
          {"choices_seed", "the pairs' choices (signal cells, noise, levels): mt19937 seeded "
                           "with std::seed_seq{field_seed & 0xffffffff, field_seed >> 32, "
                           "0x676c6173}"},
          {"whole_numbers", "r < n: one output x, drawn again while x < 2^32 mod n, then x mod n"},
          {"fractions", "two outputs a, b: ((a >> 5) * 2^26 + (b >> 6)) / 2^53"},
          {"frame_seed", FrameSeedRule}}},
        {"seed", frame.seed},
        {"frame", frame.index},
        {"frames", frame.count},
        {"field_seed", drawn.seed},
        {"settings", settings},
        {"conventions",
         {{"origin", "top-left pixel"},
          {"y", "grows downwards"},
          {"angles", "degrees, counter-clockwise on the screen"},
          {"phi", "0 radial and 90 circular for the spiral flow"},
          {"rounding", "to the nearest pixel, halves to even"}}},
        {"counts", counts(store)},
        {"picture", {{"width", picture.width()}, {"height", picture.height()}, {"sha256", sha256}}},
    };
    if (!store.Layers.empty()) {
        metadata["layers"] = layersOf(store);
        metadata["random"]["layer_seed"] = LayerSeedRule;
    }
    if (!drawn.settings.stimulus.schedule.isDefault())
        metadata["pattern"] = frame.pattern;
    if (drawn.settings.stimulus.schedule.order == PatternOrder::Shuffle)
        metadata["random"]["pattern_order"] = PatternOrderRule;
    const Stimulus &stimulus = drawn.settings.stimulus;
    if (drawn.dipoles) {
        Json &conventions = metadata["conventions"];
        // Dipoles lie at real positions, so the rule of rounding to whole pixels does not hold for
        // them and gives way to the conventions below.
        conventions.erase("rounding");
        conventions.update(
            {{"pixels", "pixel (i, j) covers [i, i + 1) x [j, j + 1); positions are real"},
             {"centre", "(width / 2, height / 2) unless given"},
             {"dipoles",
              "end 1 = midpoint + d/2 u, end 2 = midpoint - d/2 u, u the flow's "
              "direction turned by phi: (x cos phi + y sin phi, -x sin phi + y cos phi)"},
             {"levels", stimulus.depth == 16 ? "round(v * 257), halves to even"
                                             : "v rounded to the nearest level, halves to even"}});
        // For N = 4 the dots lie at 1.5, 0.5, -0.5 and -1.5 times d along u, so neighbours are d
        // apart and the group is centred on its midpoint.
        if (stimulus.groupDots > 2)
            conventions["groups"] =
                "N dots on one line: dot j = midpoint + ((N - 1) / 2 - j) d u, j = 0 .. N - 1; end "
                "1 "
                "and end 2 are dots 0 and N - 1; dots take level 1 and level 2 in turn";
    }
    // A dipole drawing records one of two rules: the lifetime rule when dipoles outlive a frame,
    // the laying rule otherwise.
    if (drawn.dipoles && stimulus.lifetime > 1)
        metadata["random"]["lifetime"] = LifetimeRule;
    else if (drawn.dipoles)
        metadata["random"]["laying"] = LayingRule;
    if (drawn.dipoles && stimulus.dotShape == DotShape::Gaussian)
        metadata["conventions"]["gaussian_dots"] = GaussianDotRule;
    if (drawn.dipoles && stimulus.dotShape == DotShape::Gabor)
        metadata["conventions"]["gabor_dots"] = GaborDotRule;
    if (drawn.dipoles && stimulus.dotShape == DotShape::Dog)
        metadata["conventions"]["dog_dots"] = DogDotRule;
    // The edge rule is recorded only when dots decide the edge, noise comes in pairs and there is
    // a signal region; without any one of these it is left out.
    if (drawn.dipoles && stimulus.edge == Edge::Dots && stimulus.noise == Noise::Pairs &&
        hasSignalRegion(stimulus))
        metadata["conventions"]["signal_edge"] = SignalEdgeRule;
    if (stimulus.depth == 16) {
        metadata["picture"]["depth"] = 16;
        metadata["picture"]["sha256_of"] = "the rows, two bytes a pixel, most significant first";
    }
    // This must follow the depth block: in colour at depth 16 it replaces the one-channel
    // "sha256_of" text but leaves the depth entry in place.
    if (stimulus.colour && drawn.dipoles) {
        const MonitorColours monitor = monitorColoursOf(stimulus);
        metadata["picture"]["channels"] = "rgb";
        metadata["picture"]["sha256_of"] =
            stimulus.depth == 16 ? "the rows, red, green and blue of each pixel, two bytes each, "
                                   "most significant first"
                                 : "the rows, red, green and blue of each pixel, a byte each";
        const auto lms = [&](const Triple &rgb) -> Json {
            // Without a calibration matrix the cone values are written as null, so the keys are
            // there either way.
            if (!stimulus.rgbToLms)
                return nullptr;
            return times(*stimulus.rgbToLms, rgb);
        };
        metadata["conventions"]["colour"] = {{"rule", ColourRule},
                                             {"gamma", monitor.gamma},
                                             {"background_linear", monitor.background},
                                             {"light_linear", monitor.light()},
                                             {"dark_linear", monitor.dark()},
                                             {"background_lms", lms(monitor.background)},
                                             {"light_lms", lms(monitor.light())},
                                             {"dark_lms", lms(monitor.dark())}};
    }
    if (display) {
        Json shown = Json::object();
        // Figures that the display does not have are left out, not written as zero or null.
        for (const ContextSetting &row : ContextTable)
            if (row.kind == ContextKind::DisplayFigure)
                if (const std::optional<double> figure = figureOf(*display, row))
                    shown[row.recordedAs] = *figure;
        if (display->viewingDistanceCm)
            shown["pixels_per_degree_rule"] = PixelsPerDegreeRule;
        if (display->roundLengths)
            shown.update({{"round_lengths", true}, {"round_lengths_rule", RoundLengthsRule}});
        if (stimulus.degrees != Degrees::Constant)
            shown.update({{"viewing_distance_px", stimulus.viewingDistancePx},
                          {"degrees_rule", FlatDegreesRule}});
        metadata["display"] = shown;
    }
    // Indented by two spaces. The library throws if a string in the record is not valid UTF-8.
    return metadata.dump(2);
}

} // namespace glass
