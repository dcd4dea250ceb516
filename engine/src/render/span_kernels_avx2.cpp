// Eight-pixel bodies of the hottest span kernels for processors with AVX2, chosen at run time.
//
// The build targets the x86-64 baseline (SSE2), so these functions carry their own target
// attribute and are only called after `hasAvx2()` said yes. Each returns how many leading pixels
// it did (a multiple of 8); the caller's SSE2 or scalar code finishes the rest. Results are
// bit-identical to the scalar kernels: the same exact division by 255.
#include "span_kernels.h"

#include <algorithm>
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

namespace {
bool g_avx2Allowed = true;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has && g_avx2Allowed;
}

void allowAvx2(bool allowed) { g_avx2Allowed = allowed; }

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

namespace {

// Eight bilinear samples, the same values as `bilinearTexel` (span_kernels.h) gives.
//
// Texels are gathered as horizontal pairs (one 64-bit element per pixel and row) and shifted to
// signed bytes, so one multiply-add of byte pairs weighs the upper and the lower texel of a column
// with weights that sum to 128; the columns are then mixed with a rounding high multiply. With
// `kClamp` every lane is first clamped to the source rectangle: a lane at the last column or row
// reads the pair that ends there and puts the full weight on its second texel, so no lane reads
// outside the rectangle (this needs a rectangle of at least 2 x 2 texels).
struct Sampler {
    const uint32_t* pixels;
    const uint32_t* below;
    __m256i stride, sMin, sMax, tMin, tMax, maxX, maxY;
    __m256i mod;  // the modulate colour once per pixel's four 16-bit channels
    bool modulated;
};

// Eight samples as 16-bit channels: pixels 0 1 | 4 5 in `a` and 2 3 | 6 7 in `b`, the order in
// which unpacking eight target pixels to 16 bits gives them, so blends need no reordering and one
// pack gives the pixels in order.
struct Samples16 {
    __m256i a, b;
};

// The texel pairs at four indices: pixels a, b in the low half, c, d in the high half.
MOONPETAL_TARGET_AVX2 inline __m256i pairs4(const uint32_t* row, int a, int b, int c, int d)
{
    auto pair = [row](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)); };
    return _mm256_setr_m128i(_mm_unpacklo_epi64(pair(a), pair(b)), _mm_unpacklo_epi64(pair(c), pair(d)));
}

// S and T hold the coordinates of pixels 0..7 in order.
template <bool kClamp>
MOONPETAL_TARGET_AVX2 inline Samples16 sample8(const Sampler& k, __m256i S, __m256i T)
{
    const __m256i k127 = _mm256_set1_epi32(127), k128 = _mm256_set1_epi32(128);
    if constexpr (kClamp) {
        S = _mm256_min_epi32(_mm256_max_epi32(S, k.sMin), k.sMax);
        T = _mm256_min_epi32(_mm256_max_epi32(T, k.tMin), k.tMax);
    }
    __m256i x0 = _mm256_srai_epi32(S, 16), y0 = _mm256_srai_epi32(T, 16);
    __m256i fx = _mm256_and_si256(_mm256_srli_epi32(S, 9), k127);
    __m256i fy = _mm256_and_si256(_mm256_srli_epi32(T, 9), k127);
    __m256i atRight = _mm256_setzero_si256();
    if constexpr (kClamp) {
        // A clamped coordinate has no fraction there, so the flags add to it without a select.
        atRight = _mm256_cmpeq_epi32(x0, k.maxX);
        __m256i atBottom = _mm256_cmpeq_epi32(y0, k.maxY);
        x0 = _mm256_add_epi32(x0, atRight);
        y0 = _mm256_add_epi32(y0, atBottom);
        fy = _mm256_or_si256(fy, _mm256_and_si256(atBottom, k128));
    }
    // Column and row are below 2^15 (pictures are at most 16384 wide), so one multiply-add of
    // 16-bit pairs (x0, y0) x (1, stride) gives the index.
    const __m256i idx = _mm256_madd_epi16(_mm256_or_si256(x0, _mm256_slli_epi32(y0, 16)), k.stride);
    // Plain 64-bit loads: the gather instructions measured slower on the processors we tried.
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), idx);
    asm volatile("" : : "m"(at) : "memory");
    // Pixels 0 1 | 4 5 and 2 3 | 6 7, matching the halves that the per-pixel spreads below use.
    __m256i topA = pairs4(k.pixels, at[0], at[1], at[4], at[5]), topB = pairs4(k.pixels, at[2], at[3], at[6], at[7]);
    __m256i botA = pairs4(k.below, at[0], at[1], at[4], at[5]), botB = pairs4(k.below, at[2], at[3], at[6], at[7]);

    const __m256i bias = _mm256_set1_epi8(char(0x80));
    topA = _mm256_xor_si256(topA, bias), topB = _mm256_xor_si256(topB, bias);
    botA = _mm256_xor_si256(botA, bias), botB = _mm256_xor_si256(botB, bias);
    // Byte weights (128 - fy, fy) of each pixel, for the upper and lower texel of its columns.
    const __m256i wy = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(fy, 8), fy), k128);
    auto spreadWord = [&](int e) MOONPETAL_TARGET_AVX2 {
        const char b0 = char(4 * e), b1 = char(4 * e + 1);
        return _mm256_shuffle_epi8(wy, _mm256_setr_epi8(b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1,
                                                        b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1));
    };
    // Columns, offset by -128 x 128: left and right of one pixel per 128-bit lane.
    __m256i c0 = _mm256_maddubs_epi16(spreadWord(0), _mm256_unpacklo_epi8(topA, botA));
    __m256i c1 = _mm256_maddubs_epi16(spreadWord(1), _mm256_unpackhi_epi8(topA, botA));
    __m256i c2 = _mm256_maddubs_epi16(spreadWord(2), _mm256_unpacklo_epi8(topB, botB));
    __m256i c3 = _mm256_maddubs_epi16(spreadWord(3), _mm256_unpackhi_epi8(topB, botB));
    // Pixels 0 1 | 4 5 and 2 3 | 6 7.
    __m256i leftA = _mm256_unpacklo_epi64(c0, c1), rightA = _mm256_unpackhi_epi64(c0, c1);
    __m256i leftB = _mm256_unpacklo_epi64(c2, c3), rightB = _mm256_unpackhi_epi64(c2, c3);
    // fx x 256 in the four channels of each pixel.
    const __m256i wx = _mm256_shuffle_epi8(
        fx, _mm256_setr_epi8(-1, 0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4,
                             -1, 0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4));
    const __m256i wx2 = _mm256_shuffle_epi8(
        fx, _mm256_setr_epi8(-1, 8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12,
                             -1, 8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12));
    __m256i hA = _mm256_add_epi16(leftA, _mm256_mulhrs_epi16(_mm256_sub_epi16(rightA, leftA), wx));
    __m256i hB = _mm256_add_epi16(leftB, _mm256_mulhrs_epi16(_mm256_sub_epi16(rightB, leftB), wx2));
    if constexpr (kClamp) {
        hA = _mm256_blendv_epi8(hA, rightA, _mm256_unpacklo_epi32(atRight, atRight));
        hB = _mm256_blendv_epi8(hB, rightB, _mm256_unpackhi_epi32(atRight, atRight));
    }
    const __m256i round = _mm256_set1_epi16(128 * 128 + 64);
    hA = _mm256_srli_epi16(_mm256_add_epi16(hA, round), 7);
    hB = _mm256_srli_epi16(_mm256_add_epi16(hB, round), 7);
    if (k.modulated) {
        hA = div255(_mm256_mullo_epi16(hA, k.mod));
        hB = div255(_mm256_mullo_epi16(hB, k.mod));
    }
    return {hA, hB};
}

MOONPETAL_TARGET_AVX2 Sampler makeSampler(const BilinearSource& src, uint32_t modulate)
{
    Sampler k;
    k.pixels = src.pixels;
    k.below = src.pixels + src.stride;
    k.stride = _mm256_set1_epi32(int32_t(uint32_t(src.stride) << 16 | 1u));
    k.sMin = _mm256_set1_epi32(int32_t(uint32_t(src.minX) << 16));
    k.sMax = _mm256_set1_epi32(int32_t(uint32_t(src.maxX) << 16));
    k.tMin = _mm256_set1_epi32(int32_t(uint32_t(src.minY) << 16));
    k.tMax = _mm256_set1_epi32(int32_t(uint32_t(src.maxY) << 16));
    k.maxX = _mm256_set1_epi32(src.maxX);
    k.maxY = _mm256_set1_epi32(src.maxY);
    k.modulated = modulate != kOpaqueWhite;
    k.mod = _mm256_unpacklo_epi8(_mm256_set1_epi32(int32_t(modulate)), _mm256_setzero_si256());
    return k;
}

MOONPETAL_TARGET_AVX2 inline __m256i pack(const Samples16& s) { return _mm256_packus_epi16(s.a, s.b); }

// Premultiplied OVER of eight samples on eight target pixels: s + d (255 - sa) / 255 per channel,
// saturated by the pack. No tests for transparent or opaque groups: at the edges of sprites those
// branches were mispredicted more often than the arithmetic they saved costs.
MOONPETAL_TARGET_AVX2 inline __m256i over8(const Samples16& s, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ff = _mm256_set1_epi16(255);
    // Each pixel's alpha word (channel 3) in its four channels.
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                            6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    __m256i lo = div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero),
                                           _mm256_sub_epi16(ff, _mm256_shuffle_epi8(s.a, spread))));
    __m256i hi = div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero),
                                           _mm256_sub_epi16(ff, _mm256_shuffle_epi8(s.b, spread))));
    return _mm256_packus_epi16(_mm256_add_epi16(s.a, lo), _mm256_add_epi16(s.b, hi));
}

// The per-draw part of walking rows: the sampler and the offsets of a group's eight pixels.
struct RowWalker {
    const BilinearSource& src;
    Sampler k;
    int32_t ds, dt;
    __m256i laneS, laneT;
    int64_t sLo, sHi, tLo, tHi;

    MOONPETAL_TARGET_AVX2 RowWalker(const BilinearSource& source, int32_t stepS, int32_t stepT, uint32_t modulate)
        : src(source), k(makeSampler(source, modulate)), ds(stepS), dt(stepT)
    {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        laneS = _mm256_mullo_epi32(lane, _mm256_set1_epi32(ds));
        laneT = _mm256_mullo_epi32(lane, _mm256_set1_epi32(dt));
        sLo = int64_t(src.minX) << 16, sHi = int64_t(src.maxX) << 16;
        tLo = int64_t(src.minY) << 16, tHi = int64_t(src.maxY) << 16;
    }

    // The group of eight pixels starting `i` pixels into a row that starts at (s, t). Groups
    // whose first and last pixel (and so all between) read texels inside the rectangle skip the
    // clamps; `full` is false for a group that runs past the row's end.
    MOONPETAL_TARGET_AVX2 Samples16 group(int32_t s, int32_t t, int i, bool full) const
    {
        const int64_t s0 = int64_t(s) + int64_t(i) * ds, t0 = int64_t(t) + int64_t(i) * dt;
        const int64_t s7 = s0 + 7 * int64_t(ds), t7 = t0 + 7 * int64_t(dt);
        const bool inside = full && s0 >= sLo && s0 < sHi && s7 >= sLo && s7 < sHi && t0 >= tLo && t0 < tHi &&
                            t7 >= tLo && t7 < tHi;
        const __m256i S = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(s0))), laneS);
        const __m256i T = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(t0))), laneT);
        return inside ? sample8<false>(k, S, T) : sample8<true>(k, S, T);
    }

    // Samples stored as they are.
    MOONPETAL_TARGET_AVX2 void store(int32_t s, int32_t t, int n, uint32_t* out) const
    {
        int i = 0;
        for (; i + 8 <= n; i += 8) store8(out + i, pack(group(s, t, i, true)));
        if (i < n) {
            alignas(32) uint32_t tail[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(tail), pack(group(s, t, i, false)));
            std::memcpy(out + i, tail, size_t(n - i) * 4);
        }
    }

    // Samples drawn over the target. A row of 8 pixels or more whose length is not a multiple of 8
    // ends with a group that overlaps the one before it: that group is blended first, from the
    // target as it was, and stored last, so the overlapped pixels get the same values either way.
    MOONPETAL_TARGET_AVX2 void over(const RowSpan& row) const
    {
        const int n = row.n;
        uint32_t* dst = row.dst;
        if (n < 8) {
            if (n <= 0) return;
            const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), keep);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), keep, over8(group(row.s, row.t, 0, false), d));
            return;
        }
        const int last = n - 8;
        const bool ragged = (n & 7) != 0;
        __m256i lastOut = _mm256_setzero_si256();
        if (ragged) lastOut = over8(group(row.s, row.t, last, true), load8(dst + last));
        const int end = ragged ? last : n;
        for (int i = 0; i < end; i += 8) store8(dst + i, over8(group(row.s, row.t, i, true), load8(dst + i)));
        if (ragged) store8(dst + last, lastOut);
    }
};

}  // namespace

bool sampleBilinearAvx2(const BilinearSource& src, const SampleSpan& span, int n, uint32_t modulate, uint32_t* out)
{
    if (!hasAvx2() || src.maxX <= src.minX || src.maxY <= src.minY) return false;
    RowWalker(src, span.ds, span.dt, modulate).store(span.s, span.t, n, out);
    return true;
}

bool sampleOverRowsAvx2(const BilinearSource& src, int32_t ds, int32_t dt, uint32_t modulate, const RowSpan* rows,
                        int count)
{
    if (!hasAvx2() || src.maxX <= src.minX || src.maxY <= src.minY) return false;
    const RowWalker walker(src, ds, dt, modulate);
    for (int r = 0; r < count; ++r) walker.over(rows[r]);
    return true;
}

#else

bool hasAvx2() { return false; }
void allowAvx2(bool) {}
bool sampleBilinearAvx2(const BilinearSource&, const SampleSpan&, int, uint32_t, uint32_t*) { return false; }
bool sampleOverRowsAvx2(const BilinearSource&, int32_t, int32_t, uint32_t, const RowSpan*, int) { return false; }
int blendOverAvx2(const uint32_t*, uint32_t*, int) { return 0; }
int blendEraseAvx2(const uint32_t*, uint32_t*, int) { return 0; }
int blendAlphaAvx2(AlphaKind, const uint8_t*, uint32_t*, int) { return 0; }

#endif

}  // namespace engine::render
