// The PNG rows in the 128-bit vector form (vector128.h): the conversions between premultiplied
// and straight colour four pixels at a time, and the row filters sixteen bytes at a time. The same
// values as the portable loops of png_pixels.cpp and png_direct.cpp.
#include "png_pixels.h"
#include "vector128.h"

#include <cstring>

namespace engine::render {

using namespace v128;

namespace {

// Whether all four pixels of `v` are opaque.
inline bool allOpaque(V v)
{
    const V alpha = simde_mm_set1_epi32(int(0xff000000u));
    return allEqual(simde_mm_and_si128(v, alpha), alpha);
}

// Two pixels widened to 16 bits per channel, times their alphas, with alpha itself kept.
inline V premultiplyPair(V wide)
{
    const V colourLanes = simde_mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const V alphaLanes = simde_mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    V a = simde_mm_shufflehi_epi16(simde_mm_shufflelo_epi16(wide, 0xff), 0xff);
    a = simde_mm_or_si128(simde_mm_and_si128(a, colourLanes), alphaLanes);
    return div255(mullo16(wide, a));
}

// One pixel (channels in 32-bit lanes) to straight colour; colours past 255 saturate when packed.
inline V unpremultiplyPixel(V channels)
{
    const float r = kReciprocal.value[simde_mm_extract_epi32(channels, 3)];
    return roundToInt32(simde_mm_mul_ps(simde_mm_cvtepi32_ps(channels), simde_mm_set_ps(1.0f, r, r, r)));
}

// The floor of the mean of a and b per byte: the rounding-up mean minus the odd bit.
inline V floorMean(V a, V b)
{
    return simde_mm_sub_epi8(simde_mm_avg_epu8(a, b), simde_mm_and_si128(simde_mm_xor_si128(a, b), simde_mm_set1_epi8(1)));
}

}  // namespace

int premultiplyRow128(uint32_t* pixels, int count)
{
    const V zero = simde_mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        const V v = load(pixels + x);
        if (allOpaque(v)) continue;
        const V lo = premultiplyPair(simde_mm_unpacklo_epi8(v, zero));
        const V hi = premultiplyPair(simde_mm_unpackhi_epi8(v, zero));
        store(pixels + x, simde_mm_packus_epi16(lo, hi));
    }
    return x;
}

int writeStraightRow128(const uint32_t* pixels, int count, uint8_t* out)
{
    const V zero = simde_mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        const V v = load(pixels + x);
        if (allOpaque(v)) {
            store(out + size_t(x) * 4, v);
            continue;
        }
        const V lo = simde_mm_unpacklo_epi8(v, zero), hi = simde_mm_unpackhi_epi8(v, zero);
        const V p0 = unpremultiplyPixel(simde_mm_unpacklo_epi16(lo, zero));
        const V p1 = unpremultiplyPixel(simde_mm_unpackhi_epi16(lo, zero));
        const V p2 = unpremultiplyPixel(simde_mm_unpacklo_epi16(hi, zero));
        const V p3 = unpremultiplyPixel(simde_mm_unpackhi_epi16(hi, zero));
        store(out + size_t(x) * 4, simde_mm_packus_epi16(simde_mm_packs_epi32(p0, p1), simde_mm_packs_epi32(p2, p3)));
    }
    return x;
}

size_t filterAverage128(const uint8_t* row, const uint8_t* left, const uint8_t* up, size_t size, uint8_t* out)
{
    size_t i = 0;
    for (; i + 16 <= size; i += 16)
        store(out + i, simde_mm_sub_epi8(load(row + i), floorMean(load(left + i), load(up + i))));
    return i;
}

size_t unfilterUp128(uint8_t* row, const uint8_t* up, size_t size)
{
    size_t i = 0;
    for (; i + 16 <= size; i += 16) store(row + i, simde_mm_add_epi8(load(row + i), load(up + i)));
    return i;
}

void unfilterAverageRgba128(uint8_t* row, const uint8_t* up, size_t size)
{
    V left = simde_mm_setzero_si128();
    for (size_t i = 0; i < size; i += 4) {
        int32_t x, b;
        std::memcpy(&x, row + i, 4);
        std::memcpy(&b, up + i, 4);
        left = simde_mm_add_epi8(simde_mm_cvtsi32_si128(x), floorMean(left, simde_mm_cvtsi32_si128(b)));
        x = simde_mm_cvtsi128_si32(left);
        std::memcpy(row + i, &x, 4);
    }
}

}  // namespace engine::render
