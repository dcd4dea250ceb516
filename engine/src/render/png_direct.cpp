#include "png_direct.h"

#include "png_file.h"
#include "png_pixels.h"
#include "vector_paths.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace engine::render {

namespace {

constexpr uint8_t kSignature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
constexpr uint8_t kColorTypeRgb = 2;
constexpr uint8_t kColorTypeRgba = 6;

enum Filter : uint8_t { kFilterNone, kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth };

// Settings chosen on a drawn 768 x 1024 capture (flat areas, smooth gradients, soft edges), one
// core, timing the save and the load of the same file, sizes relative to libpng's defaults:
//
//   zlib through libpng, Average filter, run-length   1.166 x   save 31-34 ms   load 14.5 ms
//   libdeflate level 1, Average filter                1.137 x   compress 12.5-13 ms, inflate 3.8 ms
//   libdeflate level 2, Average filter                1.088 x   compress 22 ms,      inflate 3.1 ms
//
// Level 1 is the one inside the save budget with room for the filtering and the file write.
// Average is the cheapest filter to undo whose files stay small on this content (Paeth files are
// a tenth smaller but take twice as long to unfilter; Sub and Up files are larger).
constexpr int kCompressionLevel = 1;
constexpr Filter kSaveFilter = kFilterAverage;

// The compressed stream is split into IDAT chunks of this size; any size is valid, and readers
// that stream the file work in pieces of about this much.
constexpr size_t kIdatChunkBytes = 256 * 1024;

// Zero bytes kept before each row buffer, so the pixel left of the first one reads as zero.
constexpr size_t kRowPadding = 16;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

inline uint32_t readBe32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void appendBe32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), bytes, bytes + 4);
}

void appendChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size)
{
    appendBe32(out, uint32_t(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    appendBe32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

// ---------------------------------------------------------------------------------------------
// Row filters. `left` is one pixel before the row (zeros before its first pixel), `up` the row
// above (zeros above the first row).

// Average filter: each byte minus the floor of the mean of its unfiltered left and upper
// neighbours. Encoding reads only unfiltered bytes, so it runs sixteen bytes at a time.
void filterAverage(const uint8_t* row, const uint8_t* up, size_t size, int bpp, uint8_t* out)
{
    // The pixel to the left of each byte, read from the padding before the first pixel. Indexing
    // `row` with `i - bpp` would wrap around as an unsigned index for the first pixel.
    const uint8_t* left = row - bpp;
    size_t i = has128() ? filterAverage128(row, left, up, size, out) : 0;
    for (; i < size; ++i) out[i] = uint8_t(row[i] - ((left[i] + up[i]) >> 1));
}

void unfilterSub(uint8_t* row, size_t size, int bpp)
{
    for (size_t i = size_t(bpp); i < size; ++i) row[i] = uint8_t(row[i] + row[i - size_t(bpp)]);
}

void unfilterUp(uint8_t* row, const uint8_t* up, size_t size)
{
    size_t i = has128() ? unfilterUp128(row, up, size) : 0;
    for (; i < size; ++i) row[i] = uint8_t(row[i] + up[i]);
}

// Undoing Average depends on the pixel just restored, so it goes one pixel at a time; for RGBA
// the four channels of a pixel go together in one register.
void unfilterAverage(uint8_t* row, const uint8_t* up, size_t size, int bpp)
{
    if (bpp == 4 && has128()) return unfilterAverageRgba128(row, up, size);
    for (size_t i = 0; i < size_t(bpp); ++i) row[i] = uint8_t(row[i] + (up[i] >> 1));
    for (size_t i = size_t(bpp); i < size; ++i) row[i] = uint8_t(row[i] + ((row[i - size_t(bpp)] + up[i]) >> 1));
}

inline uint8_t paethPredictor(int a, int b, int c)
{
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int pc = a + b - 2 * c >= 0 ? a + b - 2 * c : 2 * c - a - b;
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

void unfilterPaeth(uint8_t* row, const uint8_t* up, size_t size, int bpp)
{
    for (size_t i = 0; i < size_t(bpp); ++i) row[i] = uint8_t(row[i] + up[i]);
    for (size_t i = size_t(bpp); i < size; ++i)
        row[i] = uint8_t(row[i] + paethPredictor(row[i - size_t(bpp)], up[i], up[i - size_t(bpp)]));
}

bool unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* up, size_t size, int bpp)
{
    switch (filter) {
    case kFilterNone: return true;
    case kFilterSub: unfilterSub(row, size, bpp); return true;
    case kFilterUp: unfilterUp(row, up, size); return true;
    case kFilterAverage: unfilterAverage(row, up, size, bpp); return true;
    case kFilterPaeth: unfilterPaeth(row, up, size, bpp); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;
};

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The header of a file this path reads, or nothing.
std::optional<Header> parseHeader(const uint8_t* data)
{
    Header h;
    h.width = readBe32(data);
    h.height = readBe32(data + 4);
    const uint8_t depth = data[8], colorType = data[9], compression = data[10], filter = data[11],
                  interlace = data[12];
    if (h.width == 0 || h.height == 0 || h.width > uint32_t(Image::kMaxSide) || h.height > uint32_t(Image::kMaxSide))
        return std::nullopt;
    if (depth != 8 || compression != 0 || filter != 0 || interlace != 0) return std::nullopt;
    if (colorType == kColorTypeRgba) h.channels = 4;
    else if (colorType == kColorTypeRgb) h.channels = 3;
    else return std::nullopt;
    return h;
}

std::optional<Image> decodeDirect(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;

    // Walk the chunks: IHDR first, one unbroken run of IDAT, IEND last; every checksum right.
    std::optional<Header> header;
    std::vector<std::span<const uint8_t>> idat;
    size_t compressedSize = 0;
    bool idatEnded = false, sawEnd = false;
    for (size_t pos = 8; !sawEnd;) {
        if (bytes.size() - pos < 12) return std::nullopt;
        const uint8_t* chunk = bytes.data() + pos;
        const uint32_t size = readBe32(chunk);
        if (size > 0x7fffffffu || bytes.size() - pos - 12 < size) return std::nullopt;
        const uint8_t* type = chunk + 4;
        const uint8_t* data = chunk + 8;
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3])) return std::nullopt;
        if (libdeflate_crc32(0, type, size + 4) != readBe32(data + size)) return std::nullopt;
        auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        if (!header) {
            if (!is("IHDR") || size != 13) return std::nullopt;
            header = parseHeader(data);
            if (!header) return std::nullopt;
        } else if (is("IDAT")) {
            if (idatEnded) return std::nullopt;
            idat.emplace_back(data, size);
            compressedSize += size;
        } else {
            if (!idat.empty()) idatEnded = true;
            if (is("IEND")) sawEnd = true;
            // A transparent colour turns RGB into RGBA, which libpng does.
            else if (is("IHDR") || is("tRNS")) return std::nullopt;
            // A critical chunk we do not know cannot be skipped; a suggested palette can.
            else if ((type[0] & 0x20) == 0 && !is("PLTE")) return std::nullopt;
        }
        pos += 12 + size_t(size);
    }
    if (idat.empty()) return std::nullopt;

    const Header& h = *header;
    const size_t rowBytes = size_t(h.width) * size_t(h.channels);
    const size_t rawBytes = size_t(h.height) * (rowBytes + 1);
    if (double(rawBytes) > double(compressedSize) * kMaxDeflateRatio) return std::nullopt;

    std::vector<uint8_t> joined;
    std::span<const uint8_t> stream = idat.front();
    if (idat.size() > 1) {
        joined.reserve(compressedSize);
        for (std::span<const uint8_t> part : idat) joined.insert(joined.end(), part.begin(), part.end());
        stream = joined;
    }
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(libdeflate_alloc_decompressor());
    if (!inflater) return std::nullopt;
    auto inflate = [&](void* out) {
        // The exact size is asked for: a stream that ends early or runs long is refused.
        return libdeflate_zlib_decompress(inflater.get(), stream.data(), stream.size(), out, rawBytes, nullptr) ==
               LIBDEFLATE_SUCCESS;
    };
    const int bpp = h.channels;
    std::vector<uint8_t> upRow(rowBytes, 0);

    if (h.channels == 4) {
        // RGBA rows are the picture's rows with one filter byte each, so they are inflated into the
        // picture's own memory and moved down over the filter bytes as they are restored, which
        // saves a second picture-sized buffer. Each row moves over the start of itself, so the
        // unfiltered bytes the next row needs are kept aside first.
        PixelArray<uint32_t> pixels((rawBytes + 3) / 4);
        uint8_t* base = reinterpret_cast<uint8_t*>(pixels.data());
        if (!inflate(base)) return std::nullopt;
        for (uint32_t y = 0; y < h.height; ++y) {
            uint8_t* line = base + size_t(y) * (rowBytes + 1);
            if (!unfilterRow(line[0], line + 1, upRow.data(), rowBytes, bpp)) return std::nullopt;
            std::memcpy(upRow.data(), line + 1, rowBytes);
            std::memmove(base + size_t(y) * rowBytes, line + 1, rowBytes);
            premultiplyRow(pixels.data() + size_t(y) * h.width, int(h.width));
        }
        return Image::fromPixels(int(h.width), int(h.height), std::move(pixels));
    }

    // RGB rows grow by a quarter on the way into the picture.
    // Not value-initialised: every byte is written by the decompressor before it is read.
    std::unique_ptr<uint8_t[]> raw(new uint8_t[rawBytes]);
    if (!inflate(raw.get())) return std::nullopt;
    Image image(int(h.width), int(h.height));
    const uint8_t* up = upRow.data();
    for (uint32_t y = 0; y < h.height; ++y) {
        uint8_t* line = raw.get() + size_t(y) * (rowBytes + 1);
        uint8_t* row = line + 1;
        if (!unfilterRow(line[0], row, up, rowBytes, bpp)) return std::nullopt;
        uint32_t* out = image.row(int(y));
        for (uint32_t x = 0; x < h.width; ++x) {
            const uint8_t* p = row + size_t(x) * 3;
            out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xff000000u;
        }
        up = row;
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// Writing

std::vector<uint8_t> encodeDirect(const Image& image, bool withAlpha)
{
    const int channels = withAlpha ? 4 : 3;
    const size_t width = size_t(image.width()), height = size_t(image.height());
    const size_t rowBytes = width * size_t(channels);

    // The filtered rows, each after its filter byte, as the compressor takes them whole.
    std::unique_ptr<uint8_t[]> filtered(new uint8_t[height * (rowBytes + 1)]);
    // Two straight rows, this one and the one above, each after zero padding.
    const size_t stride = kRowPadding + rowBytes + 16;
    std::vector<uint8_t> rows(2 * stride, 0);
    uint8_t* row = rows.data() + kRowPadding;
    uint8_t* up = rows.data() + stride + kRowPadding;
    for (size_t y = 0; y < height; ++y) {
        writeStraightRow(image.row(int(y)), int(width), withAlpha, row);
        uint8_t* line = filtered.get() + y * (rowBytes + 1);
        line[0] = kSaveFilter;
        filterAverage(row, up, rowBytes, channels, line + 1);
        std::swap(row, up);
    }

    std::unique_ptr<libdeflate_compressor, CompressorDeleter> deflater(libdeflate_alloc_compressor(kCompressionLevel));
    if (!deflater) return {};
    const size_t rawBytes = height * (rowBytes + 1);
    // Room for the worst case, of which only the pages the stream fills are ever touched.
    const size_t bound = libdeflate_zlib_compress_bound(deflater.get(), rawBytes);
    std::unique_ptr<uint8_t[]> stream(new uint8_t[bound]);
    const size_t streamSize = libdeflate_zlib_compress(deflater.get(), filtered.get(), rawBytes, stream.get(), bound);
    if (streamSize == 0) return {};
    filtered.reset();

    std::vector<uint8_t> out;
    out.reserve(streamSize + (streamSize / kIdatChunkBytes + 1) * 12 + 64);
    out.insert(out.end(), kSignature, kSignature + 8);
    uint8_t ihdr[13] = {};
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = uint8_t(width >> (24 - 8 * i));
        ihdr[4 + i] = uint8_t(height >> (24 - 8 * i));
    }
    ihdr[8] = 8;
    ihdr[9] = withAlpha ? kColorTypeRgba : kColorTypeRgb;
    appendChunk(out, "IHDR", ihdr, sizeof ihdr);
    for (size_t done = 0; done < streamSize; done += kIdatChunkBytes)
        appendChunk(out, "IDAT", stream.get() + done, std::min(kIdatChunkBytes, streamSize - done));
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace

std::vector<uint8_t> encodePngDirect(const Image& image, bool withAlpha)
{
    if (image.empty()) return {};
    try {
        return encodeDirect(image, withAlpha);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::optional<Image> decodePngDirect(std::span<const uint8_t> bytes)
{
    try {
        return decodeDirect(bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace engine::render
