/*
 * Decides from depth and geometry which levels a drawing is hashed and saved in. At depth 16 both
 * the hash and the PNG take their levels from deepLevels, so the recorded hash describes what is
 * written; at depth 8 both work from the picture itself.
 */
#include "pattern/records/drawing_file.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/records/drawing_metadata.h"
#include "pattern/settings/settings.h"
#include "picture/grey_field.h"
#include "picture/picture_file.h"
#include "picture/raster.h"

namespace glass {

namespace {

bool isDeep(const Settings &settings)
{
    return settings.stimulus.get().depth == 16;
}

} // namespace

Greys greysOf(const Settings &settings)
{
    // hasValue is asked first, so settings without a stimulus count as having few greys.
    return settings.stimulus.hasValue() && settings.stimulus.get().geometry == Geometry::Subpixel
               ? Greys::Many
               : Greys::Few;
}

std::vector<std::uint16_t> deepLevels(const Settings &settings, const Raster &picture,
                                      const GreyField &field)
{
    // The field still holds the fractions that the picture's one-byte levels have lost.
    if (settings.stimulus.get().geometry == Geometry::Subpixel)
        return field.deepLevels();
    std::vector<std::uint16_t> levels;
    levels.reserve(std::size_t(picture.width()) * std::size_t(picture.height()));
    // Rows go top down and pixels left to right, the order the hash and the PNG share. Times 257
    // repeats the byte: 128 becomes 0x8080, and 255 becomes 65535, the full 16-bit range.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            levels.push_back(std::uint16_t(picture.row(y)[x] * 257));
    return levels;
}

std::string drawingSha256(const Settings &settings, const Raster &picture,
                          const GreyField &field)
{
    if (!isDeep(settings))
        return pixelSha256(picture);
    return deepPixelSha256(deepLevels(settings, picture, field), picture.width(),
                           picture.height());
}

void saveDrawing(const Settings &settings, const Raster &picture, const GreyField &field,
                 const std::string &fileName, const std::string &metadata)
{
    if (!isDeep(settings)) {
        savePicture(picture, fileName, isPngName(fileName) ? metadata : std::string(),
                    greysOf(settings));
        return;
    }
    // The name is checked before the levels are worked out, so a refused name costs nothing and
    // writes no file here.
    if (!isPngName(fileName))
        throw UserError("depth 16 is written as PNG: give a name ending in .png, not " +
                        printable(fileName));
    saveDeepPng(deepLevels(settings, picture, field), picture.width(), picture.height(), fileName,
                metadata, greysOf(settings));
}

} // namespace glass
