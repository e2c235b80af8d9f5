/*
 * Sends a drawing down one of two paths by its geometry: subpixel dipoles on the grey field, or a
 * random dot field and then its pairs.
 */
#include "pattern/drawing/pattern_drawing.h"

#include "pattern/drawing/random_dot_field.h"
#include "pattern/drawing/subpixel_pattern.h"
#include "pattern/settings/settings.h"
#include "picture/grey_field.h"
#include "picture/raster.h"

namespace glass {

void drawPattern(const Settings &settings, PatternStore &store, Raster &picture,
                 GreyField &field, std::uint64_t fieldSeed, PairStorage storage,
                 const StopFlag &stop)
{
    if (settings.stimulus.get().geometry == Geometry::Subpixel) {
        drawSubpixelPattern(settings, store, field, fieldSeed, stop, &picture);
        return;
    }
    // The pairs clear the field away at once: it is laid, not drawn.
    drawRandomDots(settings, store, picture, fieldSeed, settings.randomDotsOnly, stop);
    // Has to follow drawRandomDots, which sizes the picture and records the seed and centre in the
    // store.
    if (!settings.randomDotsOnly)
        drawSpiral(settings, store, picture, storage, stop);
}

} // namespace glass
