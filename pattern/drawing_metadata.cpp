/*
 * Describes a finished drawing as indented JSON text. The settings come from store.LastDrawing,
 * the record of what was drawn, while the frame's numbers come from the caller and the size and
 * hash from the picture itself, so all three must belong to the same drawing. Settings carry their
 * units, the pairs are tallied from the store, and the ordered object keeps keys in the order they
 * are added. frameSeed stands apart and derives a later frame's seed from the sequence's seed.
 */
#include "drawing_metadata.h"

#include "pattern_store.h"
#include "raster.h"
#include "stimulus.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// Adding an odd multiple, multiplying by an odd constant and xoring with a right shift can each be
// undone modulo 2^64, so for one seed two different frames other than 0 never get the same result.
// Frame 0 keeps the seed itself.
std::uint64_t frameSeed(std::uint64_t seed, std::int64_t frame)
{
    if (frame == 0)
        return seed;
    std::uint64_t z = seed + std::uint64_t(frame) * 0x9e3779b97f4a7c15u;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

static Json valued(Json value, const char *unit)
{
    return {{"value", std::move(value)}, {"unit", unit}};
}

static std::string pixelHash(const Raster &picture)
{
    // Only the first width() bytes of each row go in, top row first, so padding between rows
    // cannot change the hash. The size is not hashed: a 2 x 3 and a 3 x 2 picture of the same
    // bytes hash alike.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < picture.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(picture.row(y)),
                                    qsizetype(picture.width())));
    return hash.result().toHex().toStdString();
}

static Json counts(const PatternStore &store)
{
    const DrawingRecord &drawn = store.LastDrawing;
    std::int64_t shown = 0, signal = 0, light = 0;
    // Without pairs, PairStyles is not read and the three tallies stay 0.
    if (drawn.hasPairs)
        for (int i = 0; i < drawn.columns; ++i)
            for (int j = 0; j < drawn.rows; ++j) {
                const PairStyle &style = store.PairStyles(i, j);
                shown += style.shown;
                signal += style.shown && !style.noise;
                // The polarity test keeps a Dark drawing at 0 light pairs even where level1 equals
                // the light level.
                light += style.shown && drawn.stimulus.polarity != Polarity::Dark &&
                         style.level1 == drawn.stimulus.light;
            }
    return {{"cells", std::int64_t(drawn.columns) * drawn.rows},
            {"pairs_drawn", shown},
            {"signal_pairs", signal},
            {"light_pairs", light}};
}

std::string drawingMetadata(const PatternStore &store, const Raster &picture,
                            const FrameInfo &frame)
{
    const DrawingRecord &drawn = store.LastDrawing;
    const Stimulus &stimulus = drawn.stimulus;
    // Names are looked up by enum value, so each table must keep its enum's order.
    Json settings = {
        {"block_x", valued(drawn.blockX, "pixel")},
        {"block_y", valued(drawn.blockY, "pixel")},
        {"dot_size", valued(drawn.dotSize, "pixel")},
        {"width", valued(drawn.width, "pixel")},
        {"height", valued(drawn.height, "pixel")},
        {"placement", valued(PlacementNames[int(stimulus.placement)], "kind")},
        {"random_dots_only", valued(!drawn.hasPairs, "yes or no")},
    };
    // These keys are left out, not written empty, when only random dots were drawn.
    if (drawn.hasPairs) {
        settings.update({
            {"distance", valued(drawn.distance, "pixel")},
            {"phi", valued(drawn.phi, "degree")},
            {"type", valued(drawn.type == 0   ? "dots"
                            : drawn.type == 1 ? "lines"
                                              : "none",
                            "kind")},
            {"flow", valued(FlowNames[int(stimulus.flow)], "kind")},
            {"coherence", valued(stimulus.coherence, "percent")},
            {"noise", valued(NoiseNames[int(stimulus.noise)], "kind")},
            {"aperture", valued(stimulus.aperture, "pixel")},
            {"inner", valued(stimulus.inner, "pixel")},
            {"polarity", valued(PolarityNames[int(stimulus.polarity)], "kind")},
            {"dark", valued(stimulus.dark, "grey level")},
            {"light", valued(stimulus.light, "grey level")},
        });
    }
    settings.update({
        {"background", valued(stimulus.background, "grey level")},
        {"dot_shape", valued(DotShapeNames[int(stimulus.dotShape)], "kind")},
    });
    // The descriptions under "random" are fixed text, so a change to frameSeed or to how numbers
    // are drawn has to be repeated here by hand.
    const Json metadata = {
        {"program", {{"name", "glasspattern"}, {"version", "1.1"}}},
        {"random",
         {{"generator", "mt19937, the 32-bit Mersenne Twister of C++"},
          {"field_seed",
           "mt19937 seeded with std::seed_seq{field_seed & 0xffffffff, field_seed >> 32}"},
          {"choices_seed", "the pairs' choices (signal cells, noise, levels): mt19937 seeded "
                           "with std::seed_seq{field_seed & 0xffffffff, field_seed >> 32, "
                           "0x676c6173}"},
          {"whole_numbers", "r < n: one output x, drawn again while x < 2^32 mod n, then x mod n"},
          {"fractions", "two outputs a, b: ((a >> 5) * 2^26 + (b >> 6)) / 2^53"},
          {"frame_seed", "frame 0: the seed; frame k > 0: splitmix64(seed + k * "
                         "0x9e3779b97f4a7c15)"}}},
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
        {"picture",
         {{"width", picture.width()},
          {"height", picture.height()},
          {"sha256", pixelHash(picture)}}},
    };
    return metadata.dump(2);
}
