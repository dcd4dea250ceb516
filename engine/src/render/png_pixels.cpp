/*
 * Converts pixel rows between straight and premultiplied colour: the 128-bit bodies take leading
 * groups of four where available, and scalar helpers finish the row with the same values.
 */
#include "png_pixels.h"

#include "pixel_math.h"
#include "vector_paths.h"

#include <cmath>
#include <cstring>

namespace engine::render {

namespace {

inline uint32_t premultiplyPixel(uint32_t v)
{
    uint32_t a = v >> 24;
    if (a == 255) return v;
    if (a == 0) return 0;
    return mulDiv255(v & 0xff, a) | mulDiv255((v >> 8) & 0xff, a) << 8 |
           mulDiv255((v >> 16) & 0xff, a) << 16 | a << 24;
}

inline uint8_t unpremultiplyChannel(uint32_t c, float reciprocal)
{
    // For c = 50 and a = 128 the product is 99.6, stored as 100; c = 200 and a = 100 gives 510,
    // which the cast alone would wrap to 254.
    long v = std::lrint(float(c) * reciprocal);
    return uint8_t(v > 255 ? 255 : v);
}

inline void writeStraightPixel(uint32_t v, uint8_t* out)
{
    uint32_t a = v >> 24;
    if (a == 255) {
        // Copying the whole word puts red first only where the low byte is stored first.
        std::memcpy(out, &v, 4);
    } else if (a == 0) {
        std::memset(out, 0, 4);
    } else {
        const float r = kReciprocal.value[a];
        out[0] = unpremultiplyChannel(v & 0xff, r);
        out[1] = unpremultiplyChannel((v >> 8) & 0xff, r);
        out[2] = unpremultiplyChannel((v >> 16) & 0xff, r);
        out[3] = uint8_t(a);
    }
}

}  // namespace

void premultiplyRow(uint32_t* pixels, int count)
{
    // Of ten pixels the vector body does eight, leaving 8 and 9 to the loop.
    int x = has128() ? premultiplyRow128(pixels, count) : 0;
    for (; x < count; ++x) pixels[x] = premultiplyPixel(pixels[x]);
}

void writeStraightRow(const uint32_t* pixels, int count, bool withAlpha, uint8_t* out)
{
    if (!withAlpha) {
        // Premultiplied colour is the picture over black.
        for (int x = 0; x < count; ++x) {
            uint32_t v = pixels[x];
            out[0] = uint8_t(v);
            out[1] = uint8_t(v >> 8);
            out[2] = uint8_t(v >> 16);
            out += 3;
        }
        return;
    }
    int x = has128() ? writeStraightRow128(pixels, count, out) : 0;
    // The offset counts from the row's start, as in the vector body.
    for (; x < count; ++x) writeStraightPixel(pixels[x], out + size_t(x) * 4);
}

}  // namespace engine::render
