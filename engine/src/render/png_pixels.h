// Row conversions between the engine's premultiplied RGBA8 pixels and the straight colours a PNG
// file holds. Internal to the render module: the PNG codec runs them one row at a time, right
// after libpng hands a row over (loading) or right before it takes one (saving), so each row is
// converted while it is still in the first-level cache.
//
// Both directions are exact inverses on premultiplied pixels: a picture saved with alpha and read
// back is bit for bit the picture that was saved. Most pixels of drawn content are opaque, so the
// SSE2 bodies (the x86-64 baseline) test four pixels at a time and pass opaque groups through
// untouched; other groups take the same arithmetic as the scalar loops.
#pragma once

#include <cstdint>

// The x86-64 baseline has SSE2; other targets take the scalar loops.
#if defined(__SSE2__)
#include <emmintrin.h>
#define MOONPETAL_PNG_SSE2 1
#else
#define MOONPETAL_PNG_SSE2 0
#endif

namespace engine::render {

// Multiplies colour by alpha in place: straight RGBA8 (r in the low byte) to premultiplied, each
// channel round(c * a / 255).
void premultiplyRow(uint32_t* pixels, int count);

// Writes `count` premultiplied pixels as straight RGBA bytes (withAlpha) or as RGB bytes of the
// picture over black (without). Fully transparent pixels become zero.
void writeStraightRow(const uint32_t* pixels, int count, bool withAlpha, uint8_t* out);

}  // namespace engine::render
