#include "png_pixels.h"

#include "pixel_math.h"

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
constexpr ReciprocalTable kReciprocal;

inline uint8_t unpremultiplyChannel(uint32_t c, float reciprocal)
{
    long v = std::lrint(float(c) * reciprocal);
    return uint8_t(v > 255 ? 255 : v);
}

inline void writeStraightPixel(uint32_t v, uint8_t* out)
{
    uint32_t a = v >> 24;
    if (a == 255) {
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

#if MOONPETAL_PNG_SSE2
// 0xffff when all four pixels of `v` are opaque.
inline int alphaMaskOf(__m128i v)
{
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha));
}

// Two pixels widened to 16 bits per channel, times their alphas, with alpha itself kept.
inline __m128i premultiplyPair(__m128i wide)
{
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i bias = _mm_set1_epi16(128);
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xff), 0xff);
    a = _mm_or_si128(_mm_and_si128(a, colourLanes), alphaLanes);
    // c * a + 128 <= 65153 and t + (t >> 8) <= 65407: no lane overflows 16 bits.
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(wide, a), bias);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// One pixel (channels in 32-bit lanes) to straight colour; colours past 255 saturate when packed.
inline __m128i unpremultiplyPixel(__m128i channels)
{
    const int a = _mm_cvtsi128_si32(_mm_srli_si128(channels, 12));
    const float r = kReciprocal.value[a];
    return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(channels), _mm_set_ps(1.0f, r, r, r)));
}
#endif

}  // namespace

void premultiplyRow(uint32_t* pixels, int count)
{
    int x = 0;
#if MOONPETAL_PNG_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= count; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        if (alphaMaskOf(v) == 0xffff) continue;
        __m128i lo = premultiplyPair(_mm_unpacklo_epi8(v, zero));
        __m128i hi = premultiplyPair(_mm_unpackhi_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), _mm_packus_epi16(lo, hi));
    }
#endif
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
    int x = 0;
#if MOONPETAL_PNG_SSE2
    for (; x + 4 <= count; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        if (alphaMaskOf(v) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4), v);
            continue;
        }
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        const __m128i p0 = unpremultiplyPixel(_mm_unpacklo_epi16(lo, zero));
        const __m128i p1 = unpremultiplyPixel(_mm_unpackhi_epi16(lo, zero));
        const __m128i p2 = unpremultiplyPixel(_mm_unpacklo_epi16(hi, zero));
        const __m128i p3 = unpremultiplyPixel(_mm_unpackhi_epi16(hi, zero));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4), packed);
    }
#endif
    for (; x < count; ++x) writeStraightPixel(pixels[x], out + size_t(x) * 4);
}

}  // namespace engine::render
