// PNG reading and writing with libpng.
//
// libpng reports errors by longjmp. Each codec call keeps every C++ object it needs (the image,
// row buffers, the output bytes) in the caller's frame, allocated before `setjmp` or owned by the
// caller, so a jump back never skips a destructor. Our callbacks never throw into libpng: a failed
// allocation inside a callback becomes a libpng error.
#include "engine/image.h"
#include "engine/log.h"
#include "png_pixels.h"

#include <png.h>
#include <zlib.h>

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

// Deflate cannot shrink data by more than about 1032 : 1, so a header that promises far more
// pixels than the file could hold is a corrupt file; refusing it early avoids a huge allocation.
constexpr double kMaxDeflateRatio = 1100.0;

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
    if (rawBytes > double(src.size) * kMaxDeflateRatio) png_error(png, "the file is truncated");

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

// Decodes, or gives the reason it could not.
std::optional<Image> decodePng(std::span<const uint8_t> bytes, std::string& error)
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

// ---------------------------------------------------------------------------------------------
// Writing

struct PngSink {
    std::vector<uint8_t>* bytes = nullptr;
    char error[160] = "";
};

void writeBytes(png_structp png, png_bytep data, png_size_t count)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flushBytes(png_structp) {}

[[noreturn]] void onWriteError(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->error, sizeof sink->error, "%s", message);
    png_longjmp(png, 1);
}

// Settings chosen for pictures of drawn content (flat areas, smooth gradients, soft edges), from
// a matrix of zlib level (1-3) x strategy (default, filtered, Huffman only, run-length) x filter
// (each alone, and libpng's adaptive choice) x memLevel (8, 9) x output buffer (8 and 128 KiB)
// on a drawn 768 x 1024 capture, one core. The file we write is the file we read back, so each
// setting was timed writing and reading. Sizes are relative to libpng's default settings.
//
//   Average, run-length        1.166 x   write 29-31 ms   read 13.7 ms   (chosen)
//   Sub, run-length            1.225 x   write 28-29 ms   read 12.8 ms   (too large)
//   Up, run-length             1.265 x   write 29-31 ms   read 12.2 ms
//   Paeth, run-length          1.041 x   write 33-34 ms   read 19.0 ms   (slow Paeth unfilter)
//   adaptive, run-length       1.041 x   write 50 ms      read 19.1 ms   (picks Paeth everywhere)
//   Up, level 3 default        1.198 x   write 50 ms      read 10.4 ms
//   Up, level 1 default        1.286 x   write 29-30 ms   read 11.0 ms
//   Average, level 1 default   1.246 x   write 30 ms      read 12.2 ms
//   none, Huffman only         2.54 x    write 34 ms      read 13.5 ms
//
// Both directions are bound by zlib's cost per coded symbol: this content leaves about 2.2
// million literals after any of the filters (runs of three or more equal bytes cover only a
// third of the data), and deflate spends about 12 ns and inflate about 4.5 ns on each. memLevel
// 9, bigger IDAT chunks, smaller windows and one deflate call over the whole picture changed
// nothing or made it slower. The run-length strategy codes the literals with the tightest
// tables at the lowest cost, and Average is the cheapest filter whose file stays well inside
// the size budget. zlib's level makes no difference to the run-length strategy.
//
// Reading such a file takes about 14.5 ms: 72-75 % inflate (a tenth of it in zlib's slow loop,
// which libpng enters at the end of every row because it inflates one row at a time), 18 %
// libpng (the Average unfilter is a scalar loop in this build), 2 % our premultiplying. A
// libpng with vector unfilters and a faster inflate are what 12 ms would take; nothing in the
// file format or libpng's options gets there with this zlib.
constexpr int kCompressionLevel = 2;
constexpr int kStrategy = Z_RLE;
constexpr int kFilters = PNG_FILTER_AVG;

bool encodeFrom(png_structp png, png_infop info, const Image& image, bool withAlpha,
                std::vector<uint8_t>& rowBuffer)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kCompressionLevel);
    png_set_compression_strategy(png, kStrategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kFilters);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y) {
        render::writeStraightRow(image.row(y), image.width(), withAlpha, rowBuffer.data());
        png_write_row(png, rowBuffer.data());
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

std::optional<Image> Image::loadPngFromMemory(std::span<const uint8_t> bytes)
{
    std::string error;
    std::optional<Image> image = decodePng(bytes, error);
    if (!image) log("cannot read a PNG from memory: %s", error.c_str());
    return image;
}

std::optional<Image> Image::loadPng(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        log("cannot open the picture %s", path.c_str());
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 65536> chunk;
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        log("cannot read the picture %s", path.c_str());
        return std::nullopt;
    }
    std::string error;
    std::optional<Image> image = decodePng(bytes, error);
    if (!image) log("cannot read the picture %s: %s", path.c_str(), error.c_str());
    return image;
}

std::vector<uint8_t> Image::encodePng(bool withAlpha) const
{
    std::vector<uint8_t> bytes;
    if (empty()) return bytes;
    PngSink sink;
    sink.bytes = &bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onWriteError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        log("cannot encode a PNG: out of memory");
        return {};
    }
    png_set_write_fn(png, &sink, writeBytes, flushBytes);
    bool ok = false;
    try {
        bytes.reserve(size_t(m_width) * m_height + 1024);
        std::vector<uint8_t> rowBuffer(size_t(m_width) * 4);
        ok = encodeFrom(png, info, *this, withAlpha, rowBuffer);
    } catch (const std::bad_alloc&) {
        std::snprintf(sink.error, sizeof sink.error, "out of memory");
    }
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        log("cannot encode a PNG: %s", sink.error[0] ? sink.error : "unknown error");
        return {};
    }
    return bytes;
}

}  // namespace engine
