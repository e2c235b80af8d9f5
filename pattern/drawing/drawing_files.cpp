/*
 * Chooses the PNG or picture writer for a finished drawing, with colour tested first, then 16-bit
 * grey, then 8-bit grey, in both functions, so file and sink get the same kind of picture.
 */
#include "pattern/drawing/drawing_files.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "picture/picture_file.h"
#include "picture/png_encoder.h"

namespace glass {

void encodeDrawingPng(const Drawing &drawing, const ByteSink &sink, const std::string &metadata)
{
    const Raster &picture = drawing.picture();
    // Colour must come before isDeep(), as a colour drawing can be deep too, and its deepLevels()
    // holds three samples a pixel where the grey branch passes one per pixel.
    if (const ColourPicture *colour = drawing.colour())
        encodeColourPng(*colour, drawing.settings().stimulus.depth, metadata, sink);
    else if (drawing.isDeep())
        encodeDeepPng(drawing.deepLevels(), picture.width(), picture.height(), metadata, sink);
    else
        encodePng(picture, metadata, sink);
}

void saveDrawing(const Drawing &drawing, const std::string &fileName, const std::string &metadata)
{
    const Raster &picture = drawing.picture();
    if (const ColourPicture *colour = drawing.colour()) {
        // Refused before the save is called, so nothing is written under the wrong name.
        if (!isPngName(fileName))
            throw UserError(named("colour") +
                            " pictures are written as PNG: give a name ending "
                            "in .png, not " +
                            printable(fileName));
        saveColourPng(*colour, drawing.settings().stimulus.depth, fileName, metadata);
        return;
    }
    if (!drawing.isDeep()) {
        // Other names are accepted at this depth, but without the metadata.
        savePicture(picture, fileName, isPngName(fileName) ? metadata : std::string());
        return;
    }
    if (!isPngName(fileName))
        throw UserError(named("depth") + " 16 is written as PNG: give a name ending in .png, not " +
                        printable(fileName));
    saveDeepPng(drawing.deepLevels(), picture.width(), picture.height(), fileName, metadata);
}

} // namespace glass
