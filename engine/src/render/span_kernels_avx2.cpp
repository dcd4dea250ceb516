// Eight-pixel bodies of the hottest span kernels for processors with AVX2, chosen at run time.
//
// The build targets the x86-64 baseline (SSE2), so these functions carry their own target
// attribute and are only called after `hasAvx2()` said yes. Each returns how many leading pixels
// it did (a multiple of 8); the caller's SSE2 or scalar code finishes the rest. Results are
// bit-identical to the scalar kernels: the same exact division by 255.
#include "span_kernels.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MOONPETAL_AVX2 1
#endif

namespace engine::render {

#if MOONPETAL_AVX2

namespace {

#define MOONPETAL_TARGET_AVX2 __attribute__((target("avx2")))

MOONPETAL_TARGET_AVX2 inline __m256i div255(__m256i x)
{
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

MOONPETAL_TARGET_AVX2 inline __m256i load8(const uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

MOONPETAL_TARGET_AVX2 inline void store8(uint32_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// dst x (255 - source alpha) / 255 on all four channels of eight pixels.
MOONPETAL_TARGET_AVX2 inline __m256i scaleByInverseAlpha(__m256i s, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ff = _mm256_set1_epi16(255);
    // Each pixel's alpha in the four 16-bit lanes of that pixel, matching unpacklo/hi below.
    const __m256i spreadLo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,
                                              3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i spreadHi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,
                                              11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    __m256i aLo = _mm256_sub_epi16(ff, _mm256_shuffle_epi8(s, spreadLo));
    __m256i aHi = _mm256_sub_epi16(ff, _mm256_shuffle_epi8(s, spreadHi));
    __m256i lo = div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), aLo));
    __m256i hi = div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), aHi));
    return _mm256_packus_epi16(lo, hi);
}

}  // namespace

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

MOONPETAL_TARGET_AVX2 int blendOverAvx2(const uint32_t* src, uint32_t* dst, int n)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = load8(src + i);
        __m256i sa = _mm256_and_si256(s, alphaMask);
        if (_mm256_testz_si256(sa, sa)) {
            // Transparent premultiplied texels are all zero in a valid picture; anything else
            // (colour without alpha, as additive art has) still adds.
            if (_mm256_testz_si256(s, s)) continue;
            store8(dst + i, _mm256_adds_epu8(s, load8(dst + i)));
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alphaMask)) == -1) {
            store8(dst + i, s);
            continue;
        }
        store8(dst + i, _mm256_adds_epu8(s, scaleByInverseAlpha(s, load8(dst + i))));
    }
    return i;
}

MOONPETAL_TARGET_AVX2 int blendEraseAvx2(const uint32_t* src, uint32_t* dst, int n)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = load8(src + i);
        __m256i sa = _mm256_and_si256(s, alphaMask);
        if (_mm256_testz_si256(sa, sa)) continue;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alphaMask)) == -1) {
            store8(dst + i, _mm256_setzero_si256());
            continue;
        }
        store8(dst + i, scaleByInverseAlpha(s, load8(dst + i)));
    }
    return i;
}

MOONPETAL_TARGET_AVX2 int blendAlphaAvx2(AlphaKind kind, const uint8_t* srcAlpha, uint32_t* dst, int n)
{
    const __m256i ff = _mm256_set1_epi32(255);
    const __m256i colour = _mm256_set1_epi32(0x00ffffff);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i d = load8(dst + i);
        __m256i da = _mm256_srli_epi32(d, 24), a;
        if (kind == AlphaKind::Brush) {
            a = div255(_mm256_mullo_epi16(da, _mm256_sub_epi16(ff, da)));
        } else {
            long long bytes;
            std::memcpy(&bytes, srcAlpha + i, 8);
            __m256i sa = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(bytes));
            a = div255(_mm256_mullo_epi16(da, _mm256_sub_epi16(ff, sa)));
            if (kind == AlphaKind::Restore) a = _mm256_add_epi16(a, sa);
        }
        store8(dst + i, _mm256_or_si256(_mm256_and_si256(d, colour), _mm256_slli_epi32(a, 24)));
    }
    return i;
}

// The two 16-bit halves of each 32-bit lane hold one channel each (0..255), as do `w` and `iw`
// (weight and 256 - weight); the result is round((a iw + b w) / 256), the same rounding as the
// SSE2 sampler's.
MOONPETAL_TARGET_AVX2 inline __m256i lerp16(__m256i a, __m256i b, __m256i w, __m256i iw)
{
    __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(a, iw), _mm256_mullo_epi16(b, w));
    return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), 8);
}

// Picks the even (`kSelect` 0x88) or odd (0xdd) 32-bit elements of two vectors of texel pairs.
template <int kSelect>
MOONPETAL_TARGET_AVX2 inline __m256i pick(__m256i lo, __m256i hi)
{
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(lo), _mm256_castsi256_ps(hi), kSelect));
}

MOONPETAL_TARGET_AVX2 int sampleBilinearInteriorAvx2(const uint32_t* pixels, int stride, int32_t s, int32_t t,
                                                     int32_t ds, int32_t dt, int n, uint32_t modulate, uint32_t* out)
{
    // Texels are fetched as horizontal pairs (one 64-bit load per pixel and row). Unpacking the
    // pairs leaves the pixels in the order 0 1 4 5 2 3 6 7, so the coordinates are kept in that
    // order too and one permute at the end puts the results back in place.
    const __m256i lane = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    const __m256i laneS = _mm256_mullo_epi32(lane, _mm256_set1_epi32(ds));
    const __m256i laneT = _mm256_mullo_epi32(lane, _mm256_set1_epi32(dt));
    const __m256i strideV = _mm256_set1_epi32(stride);
    const __m256i low = _mm256_set1_epi32(0x00ff00ff);
    const __m256i both256 = _mm256_set1_epi32(0x01000100);
    const bool modulated = modulate != kOpaqueWhite;
    const __m256i modRB = _mm256_set1_epi32(int((modulate & 0xff) | ((modulate >> 16) & 0xff) << 16));
    const __m256i modGA = _mm256_set1_epi32(int(((modulate >> 8) & 0xff) | (modulate >> 24) << 16));
    const uint32_t* below = pixels + stride;
    if (n < 8) return 0;
    // The last step is moved back to end at n: it redoes a few pixels rather than leaving a tail.
    for (int i = 0; i < n; i += 8) {
        if (i > n - 8) i = n - 8;
        const __m256i S = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(s) + uint32_t(i) * uint32_t(ds))), laneS);
        const __m256i T = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(t) + uint32_t(i) * uint32_t(dt))), laneT);
        __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(T, 16), strideV), _mm256_srai_epi32(S, 16));
        alignas(32) int at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), idx);
        // Plain 64-bit loads beat the gather instructions on the processors we measured.
        auto pairs = [](const uint32_t* row, int a, int b) {
            return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + a)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + b)));
        };
        __m256i top0 = _mm256_setr_m128i(pairs(pixels, at[0], at[1]), pairs(pixels, at[4], at[5]));
        __m256i top1 = _mm256_setr_m128i(pairs(pixels, at[2], at[3]), pairs(pixels, at[6], at[7]));
        __m256i bot0 = _mm256_setr_m128i(pairs(below, at[0], at[1]), pairs(below, at[4], at[5]));
        __m256i bot1 = _mm256_setr_m128i(pairs(below, at[2], at[3]), pairs(below, at[6], at[7]));
        __m256i p00 = pick<0x88>(top0, top1), p01 = pick<0xdd>(top0, top1);
        __m256i p10 = pick<0x88>(bot0, bot1), p11 = pick<0xdd>(bot0, bot1);

        __m256i fx = _mm256_and_si256(_mm256_srli_epi32(S, 8), _mm256_set1_epi32(0xff));
        __m256i fy = _mm256_and_si256(_mm256_srli_epi32(T, 8), _mm256_set1_epi32(0xff));
        fx = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
        fy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
        const __m256i ifx = _mm256_sub_epi16(both256, fx), ify = _mm256_sub_epi16(both256, fy);
        // Down first, then across, as the SSE2 sampler does.
        __m256i rbL = lerp16(_mm256_and_si256(p00, low), _mm256_and_si256(p10, low), fy, ify);
        __m256i rbR = lerp16(_mm256_and_si256(p01, low), _mm256_and_si256(p11, low), fy, ify);
        __m256i gaL = lerp16(_mm256_and_si256(_mm256_srli_epi32(p00, 8), low),
                             _mm256_and_si256(_mm256_srli_epi32(p10, 8), low), fy, ify);
        __m256i gaR = lerp16(_mm256_and_si256(_mm256_srli_epi32(p01, 8), low),
                             _mm256_and_si256(_mm256_srli_epi32(p11, 8), low), fy, ify);
        __m256i rb = lerp16(rbL, rbR, fx, ifx), ga = lerp16(gaL, gaR, fx, ifx);
        if (modulated) {
            const __m256i half = _mm256_set1_epi16(128);
            rb = _mm256_add_epi16(_mm256_mullo_epi16(rb, modRB), half);
            rb = _mm256_srli_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), 8);
            ga = _mm256_add_epi16(_mm256_mullo_epi16(ga, modGA), half);
            ga = _mm256_srli_epi16(_mm256_add_epi16(ga, _mm256_srli_epi16(ga, 8)), 8);
        }
        __m256i result = _mm256_or_si256(rb, _mm256_slli_epi32(ga, 8));
        store8(out + i, _mm256_permute4x64_epi64(result, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return n;
}

#else

bool hasAvx2() { return false; }
int sampleBilinearInteriorAvx2(const uint32_t*, int, int32_t, int32_t, int32_t, int32_t, int, uint32_t, uint32_t*)
{
    return 0;
}
int blendOverAvx2(const uint32_t*, uint32_t*, int) { return 0; }
int blendEraseAvx2(const uint32_t*, uint32_t*, int) { return 0; }
int blendAlphaAvx2(AlphaKind, const uint8_t*, uint32_t*, int) { return 0; }

#endif

}  // namespace engine::render
