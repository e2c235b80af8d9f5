#include "picture/png_encoder.h"

#include "base/old_texts.h"
#include "base/user_error.h"
#include "picture/raster.h"

#include <png.h>

#include <csetjmp>
#include <exception>

namespace glass {

namespace {

// What libpng hands back through its callbacks: the sink, and whatever stopped the encoding.
struct Output {
    const ByteSink *sink;
    std::exception_ptr failure;
};

void writeBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto *output = static_cast<Output *>(png_get_io_ptr(png));
    try {
        if (!(*output->sink)(reinterpret_cast<const char *>(data), size))
            throw UserError(WriteErrorText);
    } catch (...) {
        output->failure = std::current_exception();
    }
    if (output->failure)
        png_error(png, "write failed"); // outside the handler: it leaves by longjmp
}

void flushNothing(png_structp) {}

[[noreturn]] void stop(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warnNothing(png_structp, png_const_charp) {}

} // namespace

void encodePng(const Raster &raster, const std::string &metadata, const ByteSink &sink)
{
    Output output{&sink, nullptr};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, stop, warnNothing);
    if (png == nullptr)
        throw std::bad_alloc();
    png_infop info = png_create_info_struct(png);
    // Nothing with a destructor may live between here and the last libpng call: an error
    // returns through longjmp.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        if (output.failure)
            std::rethrow_exception(output.failure);
        throw UserError(WriteErrorText);
    }
    png_set_write_fn(png, &output, writeBytes, flushNothing);
    // Pictures of a few levels compress well without filters at zlib's fastest level, at a
    // fraction of the default's time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(raster.width()), png_uint_32(raster.height()), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_text text{};
    if (!metadata.empty()) {
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>("glasspattern");
        text.text = const_cast<png_charp>(metadata.c_str());
        text.itxt_length = metadata.size();
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    for (int y = 0; y < raster.height(); ++y)
        png_write_row(png, raster.row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

} // namespace glass
