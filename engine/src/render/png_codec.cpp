// Reading and writing pictures as PNG files.
//
// The pictures the engine saves (8-bit RGB or RGBA, not interlaced) are written and, when read
// back, decoded by the direct path of png_direct.cpp. Every other file, and any file that path
// declines, is read by libpng.
//
// libpng reports errors by longjmp. Each decoding call keeps every C++ object it needs (the
// image, the row pointers) in the caller's frame, allocated before `setjmp` or owned by the
// caller, so a jump back never skips a destructor. Our callbacks never throw into libpng.
#include "engine/image.h"
#include "engine/log.h"
#include "png_direct.h"
#include "png_file.h"
#include "png_pixels.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

namespace engine {

namespace {

// ---------------------------------------------------------------------------------------------
// Reading

struct PngSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    char error[160] = "";
};

void readBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > src->size - src->pos) png_error(png, "the file is truncated");
    std::memcpy(out, src->data + src->pos, count);
    src->pos += count;
}

[[noreturn]] void onReadError(png_structp png, png_const_charp message)
{
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->error, sizeof src->error, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (odd colour profiles, bad ancillary chunks) do not stop a picture from showing.
void onWarning(png_structp, png_const_charp) {}

// The decoding steps that may jump back. Only the caller's objects are touched after setjmp.
bool decodeInto(png_structp png, png_infop info, const PngSource& src, Image& out,
                std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png))) return false;

    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > png_uint_32(Image::kMaxSide) ||
        height > png_uint_32(Image::kMaxSide))
        png_error(png, "unsupported picture size");
    double rawBytes = double(height) * double(png_get_rowbytes(png, info) + 1);
    if (rawBytes > double(src.size) * render::kMaxDeflateRatio) png_error(png, "the file is truncated");

    // Every colour type and depth to 8-bit RGBA: palettes and low-bit grey expand, a tRNS chunk
    // becomes alpha, 16 bits scale down, grey turns into RGB, and opaque types get alpha 255.
    // Each step is asked for only when the file needs it: the pictures the game saves are 8-bit
    // RGBA and go through none of them.
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE || depth < 8 || hasTransparency) png_set_expand(png);
    if (depth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;
    if (!hasAlpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected pixel layout");

    out = Image(int(width), int(height));
    if (passes > 1) {
        // Interlaced rows are only complete after the last pass.
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.data() + size_t(y) * width * 4;
        png_read_image(png, rows.data());
        if (hasAlpha)
            for (png_uint_32 y = 0; y < height; ++y) render::premultiplyRow(out.row(int(y)), int(width));
    } else {
        // One row at a time, straight into the picture, premultiplied while it is still in cache.
        for (png_uint_32 y = 0; y < height; ++y) {
            uint32_t* row = out.row(int(y));
            png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
            if (hasAlpha) render::premultiplyRow(row, int(width));
        }
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<Image> render::decodePngWithLibpng(std::span<const uint8_t> bytes, std::string& error)
{
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        error = "not a PNG file";
        return std::nullopt;
    }
    PngSource src;
    src.data = bytes.data();
    src.size = bytes.size();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, onReadError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return std::nullopt;
    }
    png_set_read_fn(png, &src, readBytes);
    png_set_user_limits(png, Image::kMaxSide, Image::kMaxSide);
    // Only the header, palette, transparency and pixels matter to the RGBA we make; every other
    // chunk is skipped unread. libpng allocates a chunk's declared length before it reads it (a
    // length past its limit is only warned about), so a damaged text or palette-suggestion chunk of
    // a few bytes could otherwise ask for gigabytes.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // A wrong CRC on a colour-profile or text chunk should not lose the picture.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_QUIET_USE);
#if defined(PNG_IGNORE_ADLER32)
    // The chunk CRCs already guard the compressed data; the second checksum inside the stream
    // costs several percent of the decoding time and finds nothing they miss.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif

    Image image;
    std::vector<png_bytep> rows;
    bool ok = false;
    try {
        ok = decodeInto(png, info, src, image, rows);
    } catch (const std::bad_alloc&) {
        std::snprintf(src.error, sizeof src.error, "out of memory");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        error = src.error[0] ? src.error : "unreadable PNG";
        return std::nullopt;
    }
    return image;
}

std::optional<Image> render::decodePng(std::span<const uint8_t> bytes, std::string& error)
{
    if (std::optional<Image> image = render::decodePngDirect(bytes)) return image;
    return render::decodePngWithLibpng(bytes, error);
}

bool render::readPictureFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        log("cannot open the picture %s", path.c_str());
        return false;
    }
    // Held as they are read until a picture is decoded: room for the whole file at once.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0) bytes.reserve(size_t(size));
        std::rewind(file);
    }
    std::array<uint8_t, 65536> chunk;
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        log("cannot read the picture %s", path.c_str());
        return false;
    }
    return true;
}

std::optional<Image> Image::loadPngFromMemory(std::span<const uint8_t> bytes)
{
    std::string error;
    std::optional<Image> image = render::decodePng(bytes, error);
    if (!image) log("cannot read a PNG from memory: %s", error.c_str());
    return image;
}

std::optional<Image> Image::loadPng(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!render::readPictureFile(path, bytes)) return std::nullopt;
    std::string error;
    std::optional<Image> image = render::decodePng(bytes, error);
    if (!image) log("cannot read the picture %s: %s", path.c_str(), error.c_str());
    return image;
}

std::vector<uint8_t> Image::encodePng(bool withAlpha) const
{
    if (empty()) return {};
    std::vector<uint8_t> bytes = render::encodePngDirect(*this, withAlpha);
    if (bytes.empty()) log("cannot encode a PNG: out of memory");
    return bytes;
}

}  // namespace engine
