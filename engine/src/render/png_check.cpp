// The check of a PNG file before decoding (png_file.h). It refuses only what both readers refuse
// (the direct path declines more, and libpng decides), so a picture accepted here and decoded
// later shows as it would have shown when decoded at once; the fuzz target holds it to that.
#include "png_file.h"

#include <libdeflate.h>

#include <cmath>
#include <cstring>

namespace engine::render {

namespace {

constexpr uint8_t kSignature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
constexpr uint8_t kColorTypePalette = 3;

inline uint32_t readBe32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Channels of a valid colour type and bit depth, or 0 for a combination PNG does not allow.
int channelsOf(uint8_t colorType, uint8_t depth)
{
    const bool anyDepth = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    switch (colorType) {
    case 0: return anyDepth ? 1 : 0;                          // grey
    case 3: return anyDepth && depth <= 8 ? 1 : 0;            // palette
    case 2: return depth == 8 || depth == 16 ? 3 : 0;         // RGB
    case 4: return depth == 8 || depth == 16 ? 2 : 0;         // grey and alpha
    case 6: return depth == 8 || depth == 16 ? 4 : 0;         // RGBA
    default: return 0;
    }
}

}  // namespace

std::optional<PngSize> checkPng(std::span<const uint8_t> bytes, std::string& error)
{
    auto refuse = [&error](const char* reason) -> std::optional<PngSize> {
        error = reason;
        return std::nullopt;
    };
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return refuse("not a PNG file");

    bool haveHeader = false, havePalette = false, haveData = false;
    PngSize size;
    uint8_t colorType = 0;
    for (size_t pos = 8;;) {
        if (bytes.size() - pos < 12) return refuse("the file is truncated");
        const uint8_t* chunk = bytes.data() + pos;
        const uint32_t length = readBe32(chunk);
        if (length > 0x7fffffffu) return refuse("a chunk length out of range");
        if (bytes.size() - pos - 12 < length) return refuse("the file is truncated");
        const uint8_t* type = chunk + 4;
        const uint8_t* data = chunk + 8;
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            return refuse("an invalid chunk type");
        auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        // Readers skip a damaged chunk they may ignore; a damaged chunk they must read is an error.
        const bool critical = (type[0] & 0x20) == 0;
        if (critical && libdeflate_crc32(0, type, length + 4) != readBe32(data + length))
            return refuse("a chunk's checksum is wrong");
        if (is("IHDR")) {
            if (haveHeader || length != 13) return refuse("a bad header chunk");
            haveHeader = true;
            const uint32_t w = readBe32(data), h = readBe32(data + 4);
            const uint8_t depth = data[8];
            colorType = data[9];
            if (w == 0 || h == 0 || w > uint32_t(Image::kMaxSide) || h > uint32_t(Image::kMaxSide))
                return refuse("unsupported picture size");
            const int channels = channelsOf(colorType, depth);
            if (channels == 0 || data[10] != 0 || data[11] != 0 || data[12] > 1)
                return refuse("invalid header data");
            const double rowBytes = std::ceil(double(w) * channels * depth / 8.0);
            if (double(h) * (rowBytes + 1) > double(bytes.size()) * kMaxDeflateRatio)
                return refuse("the file is truncated");
            size = {int(w), int(h)};
        } else if (critical && !haveHeader) {
            return refuse("a chunk before the header");
        } else if (is("PLTE")) {
            havePalette = true;
        } else if (is("IDAT")) {
            if (colorType == kColorTypePalette && !havePalette) return refuse("no palette before the pixels");
            haveData = true;
        } else if (is("IEND")) {
            if (!haveData) return refuse("no pixel data");
            return size;
        } else if (critical && !haveData) {
            // Before the pixels a reader must understand every critical chunk; after them libpng
            // only checks their checksums.
            return refuse("an unknown critical chunk");
        }
        pos += 12 + size_t(length);
    }
}

}  // namespace engine::render
