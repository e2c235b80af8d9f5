/*
 * Carries a drawing through its stages over one store, one raster and one field of real levels,
 * reused from call to call. The geometry chosen by the settings lays and draws the pairs, then a
 * colour drawing is painted from the levels. m_hasLevels and m_hasColour record which buffer holds
 * the current result, and the readers at the end choose by them.
 */
#include "pattern/drawing/drawing.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/drawing/colour_dots.h"
#include "pattern/drawing/pattern_geometry.h"
#include "pattern/drawing/random_dot_field.h"
#include "pattern/random/frame_schedule.h"

#include <cstring>

namespace glass {

void Drawing::check(const Settings &settings)
{
    geometryOf(settings).check(settings);
}

void Drawing::layField(const Settings &settings, std::uint64_t seed, const StopFlag &stop)
{
    // Cleared first, so if the drawing throws midway, no earlier drawing's levels or colours pass
    // for this one's.
    m_hasLevels = false;
    m_hasColour = false;
    m_seed = seed;
    m_frame = 0;
    m_pattern = 0;
    drawRandomDots(settings, m_store, m_picture, seed, true, stop);
}

void Drawing::drawPairs(const Settings &settings, PairStorage storage, const StopFlag &stop)
{
    // The seed, frame and pattern stay as they were, since the pairs belong to the field already
    // in the store.
    m_hasLevels = false;
    m_hasColour = false;
    const PatternGeometry &geometry = geometryOf(settings);
    geometry.drawPairs(settings, m_store, m_picture, m_levels, storage, stop);
    m_hasLevels = geometry.drawsLevels();
    paintColour(stop);
}

void Drawing::draw(const Settings &settings, std::uint64_t seed, std::int64_t frame,
                   PairStorage storage, const StopFlag &stop)
{
    m_hasLevels = false;
    m_hasColour = false;
    m_seed = seed;
    m_frame = frame;
    // The geometry is given the pattern, not the frame, so frames that share a pattern ask for the
    // same drawing.
    m_pattern = patternOf(settings.stimulus.schedule, seed, frame);
    const PatternGeometry &geometry = geometryOf(settings);
    geometry.draw(settings, seed, m_pattern, m_store, m_picture, m_levels, storage, stop);
    m_hasLevels = geometry.drawsLevels();
    paintColour(stop);
}

void Drawing::paintColour(const StopFlag &stop)
{
    // These are the last drawing's settings, read from the store, so this must run after the
    // geometry has drawn.
    const Stimulus &stimulus = settings().stimulus;
    if (!stimulus.colour || !m_hasLevels)
        return;
    m_store.ClippedPixels += paintColours(m_levels, monitorColoursOf(stimulus), m_colour);
    // A stop thrown here leaves m_hasColour false, so colour() stays null.
    throwIfStopped(stop);
    // Nothing that shows a grey picture may show a colour drawing's signs.
    m_picture.setSizeToOverwrite(m_levels.width(), m_levels.height());
    for (int y = 0; y < m_picture.height(); ++y)
        std::memset(m_picture.rowToSet(y), stimulus.background, std::size_t(m_picture.width()));
    m_hasColour = true;
}

std::vector<std::uint16_t> Drawing::deepLevels() const
{
    // Colour is asked first: such a drawing has both flags set, and its m_levels holds signs, not
    // greys.
    if (m_hasColour)
        return m_colour.deepLevels();
    if (m_hasLevels)
        return m_levels.deepLevels();
    std::vector<std::uint16_t> levels;
    levels.reserve(std::size_t(m_picture.width()) * std::size_t(m_picture.height()));
    // 257 is 65535 / 255, so 0 stays 0, 128 becomes 32896 and 255 becomes 65535.
    for (int y = 0; y < m_picture.height(); ++y)
        for (int x = 0; x < m_picture.width(); ++x)
            levels.push_back(std::uint16_t(m_picture.row(y)[x] * 257));
    return levels;
}

std::string Drawing::sha256() const
{
    // Three samples a pixel: a picture 600 wide is hashed as rows of 1800.
    if (m_hasColour)
        return isDeep() ? deepPixelSha256(deepLevels(), 3 * m_colour.width(), m_colour.height())
                        : colourPixelSha256(m_colour);
    if (!isDeep())
        return pixelSha256(m_picture);
    return deepPixelSha256(deepLevels(), m_picture.width(), m_picture.height());
}

std::string Drawing::metadata(std::int64_t frames, const std::string &sha256,
                              const std::optional<Display> &display) const
{
    return drawingMetadata(m_store, m_picture, {m_seed, m_frame, frames, m_pattern}, sha256,
                           display);
}

} // namespace glass
