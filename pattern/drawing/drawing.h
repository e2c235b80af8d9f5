#pragma once

#include "base/stop_flag.h"
#include "pattern/drawing/spiral_pattern.h"
#include "pattern/records/drawing_metadata.h"
#include "pattern/records/pair_record.h"
#include "pattern/settings/display.h"
#include "pattern/store/pattern_store.h"
#include "picture/colour_picture.h"
#include "picture/grey_field.h"
#include "picture/raster.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glass {

// One drawing: its field, its pairs, its picture and its grey levels before rounding. The window,
// the renderer, the module and the browser each hold one and ask it for pictures, records and
// counts; it draws in the geometry its settings choose (geometryOf).
class Drawing
{
public:
    // "draw RD": lays the field of `seed` and draws its dots.
    void layField(const Settings &settings, std::uint64_t seed,
                  const StopFlag &stop = StopFlag::never());
    // "draw spiral": the pairs of the field last laid, in the settings' geometry. `storage` says
    // whether the pairs' ends must be kept for reading afterwards.
    void drawPairs(const Settings &settings, PairStorage storage = PairStorage::Kept,
                   const StopFlag &stop = StopFlag::never());
    // Frame `frame` of the dynamic sequence of `seed`, as the renderer and the module make it: the
    // field of frameSeed(seed, p), then its pairs unless the field alone is asked for, p the
    // pattern the settings' schedule shows in that frame (the frame itself by default).
    void draw(const Settings &settings, std::uint64_t seed, std::int64_t frame = 0,
              PairStorage storage = PairStorage::Kept, const StopFlag &stop = StopFlag::never());

    // Refuses what draw would refuse before drawing anything, without drawing.
    static void check(const Settings &settings);

    // The settings the last drawing read, and the sequence it belongs to.
    const Settings &settings() const { return m_store.LastDrawing.settings; }
    std::uint64_t seed() const { return m_seed; }
    std::int64_t frame() const { return m_frame; }
    std::int64_t pattern() const { return m_pattern; }

    const Raster &picture() const { return m_picture; }
    Raster &picture() { return m_picture; }
    const PatternStore &store() const { return m_store; }
    PatternStore &store() { return m_store; }
    // The grey levels before rounding, where the geometry draws in real levels; a colour
    // drawing's are its signs (colour_dots.h).
    const GreyField *levels() const { return m_hasLevels && !m_hasColour ? &m_levels : nullptr; }
    // A colour drawing's picture, its levels before rounding; nothing for a grey one, whose
    // picture() is then all there is. A colour drawing's picture() is only its background.
    const ColourPicture *colour() const { return m_hasColour ? &m_colour : nullptr; }
    GreyField &levelsToReuse() { return m_levels; }

    PairRecord pairs() const { return PairRecord(m_store); }
    DrawingCounts counts() const { return drawingCounts(m_store); }

    // The levels a 16-bit PNG holds: round(v * 257) of the levels before rounding, or the
    // picture's levels times 257; for a colour drawing, 3 a pixel.
    std::vector<std::uint16_t> deepLevels() const;
    // Saved and hashed in 16-bit levels.
    bool isDeep() const { return settings().stimulus.depth == 16; }
    // The SHA-256 of the levels the drawing is saved in: the picture's rows, one byte a pixel,
    // or for depth 16 two bytes a pixel, most significant first; in colour, red, green and blue
    // of each pixel so.
    std::string sha256() const;
    // How to rebuild it, as JSON, for a sequence of `frames` frames.
    std::string metadata(std::int64_t frames, const std::string &sha256,
                         const std::optional<Display> &display = std::nullopt) const;

private:
    // A colour drawing's picture painted from its signs.
    void paintColour(const StopFlag &stop);

    PatternStore m_store;
    Raster m_picture{600, 600};
    GreyField m_levels;
    bool m_hasLevels = false;
    ColourPicture m_colour;
    bool m_hasColour = false;
    std::uint64_t m_seed = 0;
    std::int64_t m_frame = 0;
    std::int64_t m_pattern = 0;
};

} // namespace glass
