#include "pattern/records/drawing_metadata.h"

#include "pattern/settings/stimulus.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <memory>

namespace glass {

using Json = nlohmann::ordered_json;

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
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    bool hashed = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    for (int y = 0; hashed && y < picture.height(); ++y)
        hashed = EVP_DigestUpdate(context.get(), picture.row(y), std::size_t(picture.width())) == 1;
    if (!hashed || EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
        throw std::bad_alloc(); // the digest fails only when it cannot have memory
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int n = 0; n < size; ++n)
        text += {Hex[digest[n] >> 4], Hex[digest[n] & 15]};
    return text;
}

static Json counts(const PatternStore &store)
{
    const DrawingRecord &drawn = store.LastDrawing;
    std::int64_t shown = 0, signal = 0, light = 0;
    if (drawn.hasPairs)
        for (int i = 0; i < drawn.columns; ++i)
            for (int j = 0; j < drawn.rows; ++j) {
                const PairStyle &style = store.PairStyles(i, j);
                shown += style.shown;
                signal += style.shown && !style.noise;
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
    Json settings = {
        {"block_x", valued(drawn.blockX, "pixel")},
        {"block_y", valued(drawn.blockY, "pixel")},
        {"dot_size", valued(drawn.dotSize, "pixel")},
        {"width", valued(drawn.width, "pixel")},
        {"height", valued(drawn.height, "pixel")},
        {"placement", valued(PlacementNames[int(stimulus.placement)], "kind")},
        {"random_dots_only", valued(!drawn.hasPairs, "yes or no")},
    };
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
    const Json metadata = {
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

} // namespace glass
