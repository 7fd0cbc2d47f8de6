/*
 * Converts between RGBA pictures and PNG or JPEG bytes, all in memory, with libpng for the one and
 * TurboJPEG for the other. The small callbacks at the top replace libpng's file access with a
 * vector for writing and a bounded byte range for reading. Encoders report failure as an empty
 * vector and tryDecode as an empty optional.
 */
#include "ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstring>

namespace tovira::assets {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing to flush in memory, but a function must be given: with a null pointer libpng falls back
// to its default, which treats the io pointer as a FILE.
void noFlush(png_structp) {}

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

// png_error does not return; it jumps to the setjmp point in tryDecode, so the copy below runs
// only when enough bytes remain.
void readBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->offset + length > src->size)
        png_error(png, "truncated");
    std::memcpy(out, src->data + src->offset, length);
    src->offset += length;
}

}  // namespace

std::vector<std::uint8_t> ImageCodec::encodePng(const RgbaImage& image)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, with setjmp then returning non-zero. It must be
    // set before the calls that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.at(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> ImageCodec::encodeJpeg(const RgbaImage& image, int quality)
{
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Rows are tightly packed at width * 4 bytes. TJSAMP_420 stores colour at half resolution in
    // both directions.
    int rc = tjCompress2(handle, image.pixels.data(), image.width, image.width * 4, image.height, TJPF_RGBA, &buffer,
                         &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    std::vector<std::uint8_t> out;
    if (rc == 0)
        out.assign(buffer, buffer + size);
    // TurboJPEG allocated the buffer, so it must be released with tjFree once its bytes are
    // copied.
    tjFree(buffer);
    tjDestroy(handle);
    return out;
}

std::optional<RgbaImage> ImageCodec::tryDecode(const std::uint8_t* data, std::size_t size)
{
    if (size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        RgbaImage image;
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            return std::nullopt;
        }
        PngSource src{data, size, 0};
        png_set_read_fn(png, &src, readBytes);
        png_read_info(png, info);
        // These steps bring every PNG colour type to 8-bit RGBA: palettes and low bit depths are
        // expanded, 16 bits cut to 8, grey tripled to RGB, and an alpha of 255 added where the
        // file has none.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        // Puts the transformations into effect, so it has to come after them and before the first
        // row is read.
        png_read_update_info(png, info);
        image = RgbaImage(static_cast<int>(png_get_image_width(png, info)), static_cast<int>(png_get_image_height(png, info)));
        for (int y = 0; y < image.height; ++y)
            png_read_row(png, image.at(0, y), nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        return image;
    }
    // FF D8 is the marker that opens every JPEG file.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8) {
        tjhandle handle = tjInitDecompress();
        int w = 0, h = 0, sub = 0, colour = 0;
        // The header is read first because the picture must be allocated at its final size before
        // the pixels are decoded into it.
        if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &w, &h, &sub, &colour) != 0) {
            tjDestroy(handle);
            return std::nullopt;
        }
        RgbaImage image(w, h);
        int rc = tjDecompress2(handle, data, static_cast<unsigned long>(size), image.pixels.data(), w, w * 4, h, TJPF_RGBA, 0);
        tjDestroy(handle);
        if (rc != 0)
            return std::nullopt;
        return image;
    }
    return std::nullopt;
}

// The suffix test is case-sensitive, and every other name, ".jpeg" included, gives PNG.
std::vector<std::uint8_t> ImageCodec::encodeFor(std::string_view fileName, const RgbaImage& image)
{
    if (fileName.size() >= 4 && fileName.substr(fileName.size() - 4) == ".jpg")
        return encodeJpeg(image);
    return encodePng(image);
}

}  // namespace tovira::assets
