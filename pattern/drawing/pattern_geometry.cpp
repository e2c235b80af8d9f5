#include "pattern/drawing/pattern_geometry.h"

#include "pattern/drawing/random_dot_field.h"
#include "pattern/drawing/spiral_pattern.h"
#include "pattern/drawing/subpixel_pattern.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/random/frame_seed.h"
#include "pattern/settings/setting_table.h"

namespace glass {

namespace {

// The partner found on the pixel grid, every end rounded to a pixel: the field, then its pairs.
class PixelGeometry final : public PatternGeometry
{
public:
    void drawPairs(const Settings &settings, PatternStore &store, Raster &picture, GreyField &,
                   PairStorage storage, const StopFlag &stop) const override
    {
        drawSpiral(settings, store, picture, storage, stop);
    }

    void draw(const Settings &settings, std::uint64_t seed, std::int64_t frame, PatternStore &store,
              Raster &picture, GreyField &, PairStorage storage,
              const StopFlag &stop) const override
    {
        // The pairs clear the field away at once: it is laid, not drawn.
        drawRandomDots(settings, store, picture, frameSeed(seed, frame), settings.randomDotsOnly,
                       stop);
        if (!settings.randomDotsOnly)
            drawSpiral(settings, store, picture, storage, stop);
    }

    void check(const Settings &settings) const override
    {
        checkStimulus(settings);
        gridSize(settings.width, settings.height, settings.blockX, settings.blockY);
    }

    bool drawsLevels() const override { return false; }
};

// Each dipole centred on a real point, its dots covering pixels in part, in real levels.
class SubpixelGeometry final : public PatternGeometry
{
public:
    void drawPairs(const Settings &settings, PatternStore &store, Raster &picture,
                   GreyField &levels, PairStorage, const StopFlag &stop) const override
    {
        // Dipoles from the seed of the field last laid.
        drawSubpixelPattern(settings, store, levels, store.Seed, stop, &picture);
    }

    void draw(const Settings &settings, std::uint64_t seed, std::int64_t frame, PatternStore &store,
              Raster &picture, GreyField &levels, PairStorage, const StopFlag &stop) const override
    {
        drawSubpixelPattern(settings, store, levels, seed, stop, &picture, frame);
    }

    void check(const Settings &settings) const override { checkSubpixelPattern(settings); }

    bool drawsLevels() const override { return true; }
};

} // namespace

const PatternGeometry &geometryOf(const Settings &settings)
{
    static const PixelGeometry pixel;
    static const SubpixelGeometry subpixel;
    if (settings.stimulus.geometry == Geometry::Subpixel)
        return subpixel;
    return pixel;
}

} // namespace glass
