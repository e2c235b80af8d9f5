#include "picture/png_reader.h"

#include "base/printable_text.h"
#include "base/user_error.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace glass {

Raster readGreyPng(const std::string &fileName)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const auto fail = [&]() -> Raster {
        const std::string reason = image.message;
        png_image_free(&image);
        throw UserError("cannot read " + printable(fileName) + " as a PNG: " + reason);
    };
    if (!png_image_begin_read_from_file(&image, fileName.c_str()))
        return fail();
    image.format = PNG_FORMAT_GRAY;
    if (image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        throw UserError("cannot read " + printable(fileName) +
                        " as a mask: larger than any canvas (16384 x 16384)");
    }
    std::vector<std::uint8_t> levels(std::size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, levels.data(), 0, nullptr))
        return fail();
    Raster raster(int(image.width), int(image.height));
    for (int y = 0; y < raster.height(); ++y)
        std::memcpy(raster.rowToSet(y), levels.data() + std::size_t(y) * image.width,
                    image.width);
    return raster;
}

} // namespace glass
