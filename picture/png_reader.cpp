/*
 * Reads a PNG through libpng's simplified API into a Raster of 8-bit grey levels, or throws
 * UserError. The path is checked first, then the header is read, and pictures with colour, alpha
 * or too large a side are refused before pixel memory is allocated. The levels are decoded into a
 * tightly packed buffer, 16-bit ones are narrowed to 8, and the rows are copied into the Raster.
 */
#include "picture/png_reader.h"

#include "base/printable_text.h"
#include "base/user_error.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace glass {

Raster readGreyPng(const std::string &fileName)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Called once a libpng call has failed, when image.message holds the reason. It always throws;
    // the Raster return type only lets callers write return fail().
    const auto fail = [&]() -> Raster {
        const std::string reason = image.message;
        png_image_free(&image);
        throw UserError("cannot read " + printable(fileName) + " as a PNG: " + reason);
    };
    // Only a file's bytes: a folder or a pipe would fail late with a bare word, or never end.
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (error || !std::filesystem::is_regular_file(status))
        throw UserError("cannot read " + printable(fileName) + " as a PNG: " +
                        (error ? "there is no such file"
                         : std::filesystem::is_directory(status) ? "it is a folder"
                                                                 : "it is not a file"));
    if (std::filesystem::file_size(fileName, error) == 0 && !error)
        throw UserError("cannot read " + printable(fileName) + " as a PNG: the file is empty");
    if (!png_image_begin_read_from_file(&image, fileName.c_str()))
        return fail();
    // Grey levels alone, so non-zero means one thing in any file.
    if ((image.format & (PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA)) != 0) {
        const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
        const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        png_image_free(&image);
        throw UserError("cannot read " + printable(fileName) + " as grey levels: it has " +
                        (colour && alpha ? "colour and an alpha channel"
                         : colour        ? "colour"
                                         : "an alpha channel") +
                        "; save it as a grey PNG without alpha, non-zero inside");
    }
    // Tested before the buffers are sized from these numbers; it also keeps both sides within the
    // int casts below.
    if (image.width > std::uint32_t(Raster::MaxSide) || image.height > std::uint32_t(Raster::MaxSide)) {
        png_image_free(&image);
        throw UserError("cannot read " + printable(fileName) +
                        " as a mask: larger than any canvas (16384 x 16384)");
    }
    // 16-bit levels are read as they are (libpng takes them as linear), so 1 is not 0.
    const bool deep = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
    image.format = deep ? PNG_FORMAT_LINEAR_Y : PNG_FORMAT_GRAY;
    const std::size_t pixels = std::size_t(image.width) * image.height;
    std::vector<std::uint8_t> levels(pixels);
    std::vector<std::uint16_t> deepLevels(deep ? pixels : 0);
    // A row stride of 0 asks for rows without gaps, which the copy into the Raster relies on.
    if (!png_image_finish_read(&image, nullptr,
                               deep ? static_cast<void *>(deepLevels.data()) : levels.data(), 0,
                               nullptr))
        return fail();
    // Level 0 stays 0, 1 to 255 become 1, and 0x1234 becomes 0x12. For 8-bit files deepLevels is
    // empty and nothing runs.
    for (std::size_t n = 0; n < deepLevels.size(); ++n) // the level's top byte, at least 1
        levels[n] = deepLevels[n] == 0 ? 0 : std::uint8_t(std::max(1, deepLevels[n] >> 8));
    Raster raster(int(image.width), int(image.height));
    // Copied row by row because a Raster's rows may be padded: width 512 has a stride of 576.
    for (int y = 0; y < raster.height(); ++y)
        std::memcpy(raster.rowToSet(y), levels.data() + std::size_t(y) * image.width,
                    image.width);
    return raster;
}

} // namespace glass
