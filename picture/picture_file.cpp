/*
 * Saves pictures by giving writeFileSafely() a lambda that runs the right encoder on the sink it
 * receives. The encoders see only that sink, never the file. Just savePicture() chooses a format
 * by name; the other two write PNG whatever the name.
 */
#include "picture/picture_file.h"

#include "picture/bmp_encoder.h"
#include "picture/png_encoder.h"
#include "picture/safe_file.h"

#include <algorithm>
#include <cctype>

namespace glass {

bool isPngName(const std::string &fileName)
{
    constexpr std::string_view Extension = ".png";
    // The length test keeps end() - 4 inside the string. "A.PNG" matches, and so does a bare
    // ".png".
    return fileName.size() >= Extension.size() &&
           std::equal(Extension.begin(), Extension.end(), fileName.end() - 4, [](char a, char b) {
               // The cast keeps bytes above 127, as in UTF-8 names, from reaching tolower as
               // negative values.
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

void savePicture(const Raster &raster, const std::string &fileName, const std::string &metadata)
{
    writeFileSafely(fileName, [&](const ByteSink &sink) {
        // Only the PNG branch takes the metadata; a BMP is written without it.
        if (isPngName(fileName))
            encodePng(raster, metadata, sink);
        else
            encodeBmp(raster, sink);
    });
}

void saveDeepPng(const std::vector<std::uint16_t> &levels, int width, int height,
                 const std::string &fileName, const std::string &metadata)
{
    writeFileSafely(fileName, [&](const ByteSink &sink) {
        encodeDeepPng(levels, width, height, metadata, sink);
    });
}

void saveColourPng(const ColourPicture &picture, int depth, const std::string &fileName,
                   const std::string &metadata)
{
    writeFileSafely(fileName,
                    [&](const ByteSink &sink) { encodeColourPng(picture, depth, metadata, sink); });
}

} // namespace glass
