#include "picture/png_encoder.h"

#include "base/user_error.h"
#include "picture/raster.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <exception>
#include <vector>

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
        (*output->sink)(reinterpret_cast<const char *>(data), size);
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

namespace {

// An unfiltered grey PNG of `depth` bits, rows(y) giving each row's bytes as PNG holds them.
template <class Rows>
void encodeGreyPng(int width, int height, int depth, Greys greys, Rows rows,
                   const std::string &metadata, const ByteSink &sink)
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
        throw std::bad_alloc(); // libpng fails of itself only when it cannot have memory
    }
    png_set_write_fn(png, &output, writeBytes, flushNothing);
    // Pictures of a few levels compress well without filters at zlib's fastest level, at a
    // fraction of the default's time. Pictures of many levels hold few long repeats: matching
    // runs alone packs them smaller than that level, in half its time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    if (greys == Greys::Many)
        png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text{};
    if (!metadata.empty()) {
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>("glasspattern");
        text.text = const_cast<png_charp>(metadata.c_str());
        text.itxt_length = metadata.size();
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

} // namespace

void encodePng(const Raster &raster, const std::string &metadata, const ByteSink &sink, Greys greys)
{
    encodeGreyPng(
        raster.width(), raster.height(), 8, greys, [&](int y) { return raster.row(y); }, metadata,
        sink);
}

void encodeDeepPng(const std::vector<std::uint16_t> &levels, int width, int height,
                   const std::string &metadata, const ByteSink &sink, Greys greys)
{
    std::vector<png_byte> row(2 * std::size_t(width));
    encodeGreyPng(
        width, height, 16, greys,
        [&](int y) {
            const std::uint16_t *level = levels.data() + std::size_t(y) * std::size_t(width);
            for (std::size_t x = 0; x < std::size_t(width); ++x) {
                row[2 * x] = png_byte(level[x] >> 8); // PNG holds the high byte first
                row[2 * x + 1] = png_byte(level[x] & 0xff);
            }
            return row.data();
        },
        metadata, sink);
}

} // namespace glass
