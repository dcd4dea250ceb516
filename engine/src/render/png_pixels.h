// Row conversions between the engine's premultiplied RGBA8 pixels and the straight colours a PNG
// file holds. Internal to the render module: the PNG codec runs them one row at a time, right
// after libpng hands a row over (loading) or right before it takes one (saving), so each row is
// converted while it is still in the first-level cache.
//
// Both directions are exact inverses on premultiplied pixels: a picture saved with alpha and read
// back is bit for bit the picture that was saved. Most pixels of drawn content are opaque, so the
// 128-bit bodies (png_rows_128.cpp) test four pixels at a time and pass opaque groups through
// untouched; other groups take the same arithmetic as the scalar loops.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::render {

// 255 / a, and 0 for a = 0 so transparent pixels come out black. Straight colour is c * 255 / a
// rounded to nearest (the vector body rounds the same way). Any rounding gives back c when
// premultiplied again, since the error is at most a / 510 < 0.5; colours above their alpha (not
// premultiplied) end past 255 and are clamped.
struct ReciprocalTable {
    float value[256];
    constexpr ReciprocalTable() : value()
    {
        for (int a = 1; a < 256; ++a) value[a] = 255.0f / float(a);
    }
};
inline constexpr ReciprocalTable kReciprocal;


// Multiplies colour by alpha in place: straight RGBA8 (r in the low byte) to premultiplied, each
// channel round(c * a / 255).
void premultiplyRow(uint32_t* pixels, int count);

// Writes `count` premultiplied pixels as straight RGBA bytes (withAlpha) or as RGB bytes of the
// picture over black (without). Fully transparent pixels become zero.
void writeStraightRow(const uint32_t* pixels, int count, bool withAlpha, uint8_t* out);

// The 128-bit bodies of the row conversions and of the PNG row filters (png_direct.cpp), for
// `has128()` (vector_paths.h). Each returns how many leading pixels (bytes for the filters) it
// did; the portable loops finish the rest with the same values.
int premultiplyRow128(uint32_t* pixels, int count);
int writeStraightRow128(const uint32_t* pixels, int count, uint8_t* out);
size_t filterAverage128(const uint8_t* row, const uint8_t* left, const uint8_t* up, size_t size, uint8_t* out);
size_t unfilterUp128(uint8_t* row, const uint8_t* up, size_t size);
// Undoing Average for four bytes a pixel, the whole row.
void unfilterAverageRgba128(uint8_t* row, const uint8_t* up, size_t size);

}  // namespace engine::render
