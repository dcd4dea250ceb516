// PNG files from outside: the engine's own reader and libpng's. The direct path may decline any
// file, but a file it accepts must be one libpng accepts, with the same pixels; and a picture read
// must save (with and without alpha) and read back the same. The check a texture makes before it
// decodes must refuse no file libpng reads and give its size, and the texture decoded later must
// hold libpng's pixels, or none when libpng refuses.
#include "engine/image.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "png_direct.h"
#include "png_file.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// The same file with every chunk's checksum made right, so that mutations reach the chunks' data
// instead of stopping at the checksum; the file as given is read too.
std::vector<uint8_t> withGoodChecksums(std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> out(bytes.begin(), bytes.end());
    for (size_t at = 8; at + 12 <= out.size();) {
        const uint32_t length = uint32_t(out[at]) << 24 | uint32_t(out[at + 1]) << 16 | uint32_t(out[at + 2]) << 8 | out[at + 3];
        if (length > out.size() - at - 12) break;
        const uint32_t crc = uint32_t(crc32(0, out.data() + at + 4, length + 4));
        for (int i = 0; i < 4; ++i) out[at + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return out;
}

bool samePixels(const engine::Image& a, const engine::Image& b)
{
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 4) != 0) return false;
    return true;
}


void checkFile(std::span<const uint8_t> bytes)
{
    std::string error;
    const std::optional<engine::Image> direct = engine::render::decodePngDirect(bytes);
    const std::optional<engine::Image> reference = engine::render::decodePngWithLibpng(bytes, error);
    if (direct && (!reference || !samePixels(*direct, *reference))) std::abort();

    std::string checkError;
    const std::optional<engine::render::PngSize> size = engine::render::checkPng(bytes, checkError);
    if (reference && (!size || size->width != reference->width() || size->height != reference->height())) std::abort();
    if (size) {
        std::string textureError;
        engine::Ptr<engine::Texture> texture = engine::Texture::createFromPng(
            std::vector<uint8_t>(bytes.begin(), bytes.end()), "fuzz.png", "fuzz.png", 1, textureError);
        if (!texture || texture->width() != size->width || texture->height() != size->height) std::abort();
        const engine::Image& pixels = texture->image();
        if (reference ? !samePixels(pixels, *reference) : !pixels.empty()) std::abort();
    }

    const std::optional<engine::Image> picture = engine::Image::loadPngFromMemory(bytes);
    if (!picture || picture->empty() || size_t(picture->width()) * size_t(picture->height()) > (size_t(1) << 20)) return;
    // Premultiplied colour survives a save with alpha exactly.
    const std::optional<engine::Image> again = engine::Image::loadPngFromMemory(picture->encodePng(true));
    if (!again || !samePixels(*picture, *again)) std::abort();
    // Without alpha: the picture over black, opaque.
    const std::optional<engine::Image> opaque = engine::Image::loadPngFromMemory(picture->encodePng(false));
    if (!opaque || opaque->width() != picture->width() || opaque->height() != picture->height()) std::abort();
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x) {
            const uint8_t* p = picture->pixel(x, y);
            const uint8_t* q = opaque->pixel(x, y);
            if (q[0] != p[0] || q[1] != p[1] || q[2] != p[2] || q[3] != 255) std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::setLogEnabled(false);
    checkFile({data, size});
    checkFile(withGoodChecksums({data, size}));
    return 0;
}
