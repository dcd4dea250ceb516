// Eight-pixel bodies of the hottest span kernels for processors with AVX2, chosen at run time.
//
// The build targets the x86-64 baseline (SSE2), so these functions carry their own target
// attribute and are only called after `hasAvx2()` said yes. Each returns how many leading pixels
// it did (a multiple of 8); the caller's 128-bit or portable code finishes the rest. Results are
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

// round(x / 255) for x up to 255 x 255. With t = x + 128, (t + (t >> 8)) >> 8 is exact; a high
// multiply by 257 gives the same value, (t x 257) >> 16, in one instruction instead of three.
MOONPETAL_TARGET_AVX2 inline __m256i div255(__m256i x)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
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
    auto blend8 = [&](__m256i d, const uint8_t* sa8) MOONPETAL_TARGET_AVX2 {
        __m256i da = _mm256_srli_epi32(d, 24), a;
        if (kind == AlphaKind::Brush) {
            a = div255(_mm256_mullo_epi16(da, _mm256_sub_epi16(ff, da)));
        } else {
            long long bytes;
            std::memcpy(&bytes, sa8, 8);
            __m256i sa = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(bytes));
            a = div255(_mm256_mullo_epi16(da, _mm256_sub_epi16(ff, sa)));
            if (kind == AlphaKind::Restore) a = _mm256_add_epi16(a, sa);
        }
        return _mm256_or_si256(_mm256_and_si256(d, colour), _mm256_slli_epi32(a, 24));
    };
    if (n < 8) return 0;
    // A row whose length is not a multiple of 8 ends with a group that overlaps the one before it:
    // it is computed first, from the target as it was, and stored last (each pixel's result
    // depends only on its own values, so the overlapped pixels come out the same either way).
    const int last = n - 8, end = (n & 7) ? last : n;
    const __m256i lastOut = blend8(load8(dst + last), srcAlpha ? srcAlpha + last : nullptr);
    for (int i = 0; i < end; i += 8) store8(dst + i, blend8(load8(dst + i), srcAlpha ? srcAlpha + i : nullptr));
    store8(dst + last, lastOut);
    return n;
}

namespace {

// Eight bilinear samples, the same values as `bilinearTexel` (span_kernels.h) gives, with or
// without a folded modulate colour.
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
    const uint64_t* table;  // the sample table's entry (0, 0), or null
    __m256i stride, sMin, sMax, tMin, tMax, maxX, maxY;
    // The modulate colour folded into the rounding (`FoldedModulate`), once per pixel's four 16-bit
    // channels: the bias already holds the columns' offset of 128 x 128.
    __m256i foldScale, foldBias;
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

// Where eight samples read: each one's texel index (upper left), its coordinates (clamped when
// asked), and, for clamped samples of the picture's own texels, which lanes sit at the last
// column or row (see `locate8`). Found apart from the reads so that a row can find the next
// group's indices while the current group is read.
struct Locations {
    alignas(32) int at[8];
    __m256i S, T, atRight, atBottom;
};

// S and T hold the coordinates of pixels 0..7 in order. With `kTable` the texels come from the
// picture's sample table (sample_table.h): one load per sample, already interleaved and offset,
// and a clamped coordinate needs no care at the last column or row, where the entry's second
// texel gets no weight.
template <bool kClamp, bool kTable>
MOONPETAL_TARGET_AVX2 inline void locate8(const Sampler& k, __m256i S, __m256i T, Locations& l)
{
    if constexpr (kClamp) {
        S = _mm256_min_epi32(_mm256_max_epi32(S, k.sMin), k.sMax);
        T = _mm256_min_epi32(_mm256_max_epi32(T, k.tMin), k.tMax);
    }
    __m256i x0 = _mm256_srai_epi32(S, 16), y0 = _mm256_srai_epi32(T, 16);
    l.atRight = _mm256_setzero_si256();
    if constexpr (kClamp && !kTable) {
        // A clamped coordinate has no fraction there, so the flags add to it without a select:
        // the pair before the last column or row, with the full weight on its second texel.
        l.atRight = _mm256_cmpeq_epi32(x0, k.maxX);
        l.atBottom = _mm256_cmpeq_epi32(y0, k.maxY);
        x0 = _mm256_add_epi32(x0, l.atRight);
        y0 = _mm256_add_epi32(y0, l.atBottom);
    }
    l.S = S, l.T = T;
    // Column and row are below 2^15 (pictures are at most 16384 wide), so one multiply-add of
    // 16-bit pairs (x0, y0) x (1, stride) gives the index (negative at column or row -1 of a table,
    // whose base pointer is offset for it). Unless a flag moved it, the row is the upper half of T
    // as it stands.
    const __m256i packed = kClamp && !kTable ? _mm256_blend_epi16(x0, _mm256_slli_epi32(y0, 16), 0xaa)
                                             : _mm256_blend_epi16(x0, T, 0xaa);
    // Plain loads: the gather instructions measured slower on the processors we tried. The empty
    // asm keeps the compiler from turning the loads back into lane extracts, which cost more.
    _mm256_store_si256(reinterpret_cast<__m256i*>(l.at), _mm256_madd_epi16(packed, k.stride));
    asm volatile("" : "+m"(l.at));
}

// Weighted sums of samples (see `bilinearSum`), offset by -128 x 128, rounded to channel values
// or multiplied by the folded modulate colour. The offset sums wrap to 0 .. 32640 plus the bias,
// unsigned.
template <bool kModulated>
MOONPETAL_TARGET_AVX2 inline __m256i rounded(const Sampler& k, __m256i h)
{
    if constexpr (kModulated) return _mm256_mulhi_epu16(_mm256_add_epi16(h, k.foldBias), k.foldScale);
    return _mm256_srli_epi16(_mm256_add_epi16(h, _mm256_set1_epi16(128 * 128 + 64)), 7);
}

// Columns mixed across: c0 .. c3 hold the left and right column of pixels 0 | 4, 1 | 5, 2 | 6 and
// 3 | 7 (offset by -128 x 128), `fx` each pixel's horizontal weight in 32-bit lanes, in order.
// Gives the weighted sums of pixels 0 1 | 4 5 in `hA` and 2 3 | 6 7 in `hB`, and the right columns
// alone (for the clamp at the last column).
struct Across {
    __m256i hA, hB, rightA, rightB;
};
MOONPETAL_TARGET_AVX2 inline Across across(__m256i c0, __m256i c1, __m256i c2, __m256i c3, __m256i fx)
{
    // Pixels 0 1 | 4 5 and 2 3 | 6 7.
    const __m256i leftA = _mm256_unpacklo_epi64(c0, c1), rightA = _mm256_unpackhi_epi64(c0, c1);
    const __m256i leftB = _mm256_unpacklo_epi64(c2, c3), rightB = _mm256_unpackhi_epi64(c2, c3);
    // fx x 256 in the four channels of each pixel.
    const __m256i wx = _mm256_shuffle_epi8(
        fx, _mm256_setr_epi8(-1, 0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4,
                             -1, 0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4));
    const __m256i wx2 = _mm256_shuffle_epi8(
        fx, _mm256_setr_epi8(-1, 8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12,
                             -1, 8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12));
    return {_mm256_add_epi16(leftA, _mm256_mulhrs_epi16(_mm256_sub_epi16(rightA, leftA), wx)),
            _mm256_add_epi16(leftB, _mm256_mulhrs_epi16(_mm256_sub_epi16(rightB, leftB), wx2)), rightA, rightB};
}

// The eight samples at `l`.
template <bool kClamp, bool kTable, bool kModulated>
MOONPETAL_TARGET_AVX2 inline Samples16 fetch8(const Sampler& k, const Locations& l)
{
    const __m256i k127 = _mm256_set1_epi32(127), k128 = _mm256_set1_epi32(128);
    const int* at = l.at;
    const __m256i atRight = l.atRight;
    const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(l.S, 9), k127);
    __m256i fy = _mm256_and_si256(_mm256_srli_epi32(l.T, 9), k127);
    if constexpr (kClamp && !kTable) fy = _mm256_or_si256(fy, _mm256_and_si256(l.atBottom, k128));
    // Byte weights (128 - fy, fy) of each pixel, for the upper and lower texel of its columns.
    const __m256i wy = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(fy, 8), fy), k128);
    auto spreadWord = [&](int e) MOONPETAL_TARGET_AVX2 {
        const char b0 = char(4 * e), b1 = char(4 * e + 1);
        return _mm256_shuffle_epi8(wy, _mm256_setr_epi8(b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1,
                                                        b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1));
    };
    // Columns, offset by -128 x 128: left and right of one pixel per 128-bit lane, pixels
    // 0 | 4 in c0, 1 | 5 in c1, 2 | 6 in c2 and 3 | 7 in c3.
    __m256i c0, c1, c2, c3;
    if constexpr (kTable) {
        auto entries = [&](int a, int b) MOONPETAL_TARGET_AVX2 {
            return _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k.table + at[a])),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.table + at[b])));
        };
        c0 = _mm256_maddubs_epi16(spreadWord(0), entries(0, 4));
        c1 = _mm256_maddubs_epi16(spreadWord(1), entries(1, 5));
        c2 = _mm256_maddubs_epi16(spreadWord(2), entries(2, 6));
        c3 = _mm256_maddubs_epi16(spreadWord(3), entries(3, 7));
    } else {
        // Pixels 0 1 | 4 5 and 2 3 | 6 7, matching the halves that the per-pixel spreads use.
        __m256i topA = pairs4(k.pixels, at[0], at[1], at[4], at[5]);
        __m256i topB = pairs4(k.pixels, at[2], at[3], at[6], at[7]);
        __m256i botA = pairs4(k.below, at[0], at[1], at[4], at[5]);
        __m256i botB = pairs4(k.below, at[2], at[3], at[6], at[7]);
        const __m256i bias = _mm256_set1_epi8(char(0x80));
        topA = _mm256_xor_si256(topA, bias), topB = _mm256_xor_si256(topB, bias);
        botA = _mm256_xor_si256(botA, bias), botB = _mm256_xor_si256(botB, bias);
        c0 = _mm256_maddubs_epi16(spreadWord(0), _mm256_unpacklo_epi8(topA, botA));
        c1 = _mm256_maddubs_epi16(spreadWord(1), _mm256_unpackhi_epi8(topA, botA));
        c2 = _mm256_maddubs_epi16(spreadWord(2), _mm256_unpacklo_epi8(topB, botB));
        c3 = _mm256_maddubs_epi16(spreadWord(3), _mm256_unpackhi_epi8(topB, botB));
    }
    Across a = across(c0, c1, c2, c3, fx);
    if constexpr (kClamp) {
        a.hA = _mm256_blendv_epi8(a.hA, a.rightA, _mm256_unpacklo_epi32(atRight, atRight));
        a.hB = _mm256_blendv_epi8(a.hB, a.rightB, _mm256_unpackhi_epi32(atRight, atRight));
    }
    return {rounded<kModulated>(k, a.hA), rounded<kModulated>(k, a.hB)};
}

// The eight samples at coordinates S, T.
template <bool kClamp, bool kTable, bool kModulated>
MOONPETAL_TARGET_AVX2 inline Samples16 sample8(const Sampler& k, __m256i S, __m256i T)
{
    Locations l;
    locate8<kClamp, kTable>(k, S, T, l);
    return fetch8<kClamp, kTable, kModulated>(k, l);
}

MOONPETAL_TARGET_AVX2 Sampler makeSampler(const BilinearSource& src, uint32_t modulate)
{
    Sampler k;
    k.pixels = src.pixels;
    k.below = src.pixels + src.stride;
    // Entry (x, y) sits at index (y + 1) x stride + x + 1: the base is moved to entry (0, 0) so
    // that the sampler's index is x + y x stride, as for the picture.
    k.table = src.table ? src.table->at(0, 0) : nullptr;
    const int stride = src.table ? src.table->stride : src.stride;
    k.stride = _mm256_set1_epi32(int32_t(uint32_t(stride) << 16 | 1u));
    k.sMin = _mm256_set1_epi32(int32_t(uint32_t(src.minX) << 16));
    k.sMax = _mm256_set1_epi32(int32_t(uint32_t(src.maxX) << 16));
    k.tMin = _mm256_set1_epi32(int32_t(uint32_t(src.minY) << 16));
    k.tMax = _mm256_set1_epi32(int32_t(uint32_t(src.maxY) << 16));
    k.maxX = _mm256_set1_epi32(src.maxX);
    k.maxY = _mm256_set1_epi32(src.maxY);
    // Unmodulated samples round without the fold (most sprites are drawn so).
    if (modulate == kOpaqueWhite) {
        k.foldScale = k.foldBias = _mm256_setzero_si256();
        return k;
    }
    const FoldedModulate fold = foldModulate(modulate);
    alignas(32) uint16_t scale[16], bias[16];
    for (int i = 0; i < 16; ++i) {
        scale[i] = fold.scale[i & 3];
        bias[i] = uint16_t(fold.bias[i & 3] + 128 * 128);
    }
    k.foldScale = _mm256_load_si256(reinterpret_cast<const __m256i*>(scale));
    k.foldBias = _mm256_load_si256(reinterpret_cast<const __m256i*>(bias));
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
    Sampler k;
    int32_t ds, dt;
    __m256i laneS, laneT;
    UnclampedBounds bounds;

    MOONPETAL_TARGET_AVX2 RowWalker(const BilinearSource& src, int32_t stepS, int32_t stepT, uint32_t modulate)
        : k(makeSampler(src, modulate)), ds(stepS), dt(stepT), bounds(src)
    {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        laneS = _mm256_mullo_epi32(lane, _mm256_set1_epi32(ds));
        laneT = _mm256_mullo_epi32(lane, _mm256_set1_epi32(dt));
    }

    // The group of eight pixels starting `i` pixels into a row that starts at (s, t). Groups
    // whose first and last pixel (and so all between) read texels inside the bounds skip the
    // clamps; `full` is false for a group that runs past the row's end.
    template <bool kTable, bool kModulated>
    MOONPETAL_TARGET_AVX2 Samples16 group(int32_t s, int32_t t, int i, bool full) const
    {
        const int64_t s0 = int64_t(s) + int64_t(i) * ds, t0 = int64_t(t) + int64_t(i) * dt;
        const bool inside = full && bounds.contain(s0, t0, ds, dt, 8);
        const __m256i S = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(s0))), laneS);
        const __m256i T = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(t0))), laneT);
        return inside ? sample8<false, kTable, kModulated>(k, S, T) : sample8<true, kTable, kModulated>(k, S, T);
    }

    // Samples stored as they are.
    template <bool kTable, bool kModulated>
    MOONPETAL_TARGET_AVX2 void store(int32_t s, int32_t t, int n, uint32_t* out) const
    {
        int i = 0;
        for (; i + 8 <= n; i += 8) store8(out + i, pack(group<kTable, kModulated>(s, t, i, true)));
        if (i < n) {
            alignas(32) uint32_t tail[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(tail), pack(group<kTable, kModulated>(s, t, i, false)));
            std::memcpy(out + i, tail, size_t(n - i) * 4);
        }
    }

    // Samples drawn over the target. A row of 8 pixels or more ends with a group at its last 8
    // pixels, which may overlap the one before it: that group is blended first, from the target as
    // it was, and stored last, so the overlapped pixels get the same values either way.
    // A row inside the bounds throughout steps its coordinates group by group without tests.
    // Inlined into the loop over a batch's rows, so that its constants are set up once per batch.
    template <bool kTable, bool kModulated>
    MOONPETAL_TARGET_AVX2 __attribute__((always_inline)) inline void over(const RowSpan& row) const
    {
        const int n = row.n;
        uint32_t* dst = row.dst;
        if (n < 8) {
            if (n <= 0) return;
            const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), keep);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), keep, over8(group<kTable, kModulated>(row.s, row.t, 0, false), d));
            return;
        }
        // The last group always goes last, ragged row or not: whole groups then stop before it,
        // so rows of every length take the same branches.
        const int last = n - 8;
        __m256i lastOut;
        if (bounds.contain(row.s, row.t, ds, dt, n)) {
            __m256i S = _mm256_add_epi32(_mm256_set1_epi32(row.s), laneS);
            __m256i T = _mm256_add_epi32(_mm256_set1_epi32(row.t), laneT);
            const __m256i lastS = _mm256_add_epi32(S, _mm256_set1_epi32(int32_t(uint32_t(last) * uint32_t(ds))));
            const __m256i lastT = _mm256_add_epi32(T, _mm256_set1_epi32(int32_t(uint32_t(last) * uint32_t(dt))));
            lastOut = over8(sample8<false, kTable, kModulated>(k, lastS, lastT), load8(dst + last));
            const __m256i stepS = _mm256_set1_epi32(int32_t(uint32_t(ds) * 8u));
            const __m256i stepT = _mm256_set1_epi32(int32_t(uint32_t(dt) * 8u));
            // Each group's texel indices are found one group ahead, so that the loads of a group
            // do not wait on its own index arithmetic. (The group after the row is located and
            // never read.)
            Locations one, two;
            locate8<false, kTable>(k, S, T, one);
            auto step = [&](int i, const Locations& here, Locations& next) MOONPETAL_TARGET_AVX2 {
                S = _mm256_add_epi32(S, stepS);
                T = _mm256_add_epi32(T, stepT);
                locate8<false, kTable>(k, S, T, next);
                store8(dst + i, over8(fetch8<false, kTable, kModulated>(k, here), load8(dst + i)));
            };
            for (int i = 0; i < last; i += 16) {
                step(i, one, two);
                if (i + 8 >= last) break;
                step(i + 8, two, one);
            }
        } else {
            lastOut = over8(group<kTable, kModulated>(row.s, row.t, last, true), load8(dst + last));
            for (int i = 0; i < last; i += 8)
                store8(dst + i, over8(group<kTable, kModulated>(row.s, row.t, i, true), load8(dst + i)));
        }
        store8(dst + last, lastOut);
    }
};

// Rows along which the sample row does not change (dt = 0: a picture moved and scaled but not
// turned): every sample of the row mixes the same two source rows with the same vertical weight.
// Where the samples also step exactly one texel per pixel (a picture not scaled across, as the
// layers squashed only in height are drawn), every pixel has the same horizontal weight too, and
// eight samples come from two runs of eight texels of each source row, with no gathers. Scaled
// across, a picture with a sample table reads one entry per sample from the table's row, with the
// row's one vertical weight and indices found in scalar registers, so the loads need not wait on
// vector arithmetic. Other rows, and the groups that reach the rectangle's edges, go through the
// row walker; the values are the same.
struct FlatRows {
    const RowWalker& w;
    const BilinearSource& src;

    template <bool kTable, bool kModulated>
    MOONPETAL_TARGET_AVX2 __attribute__((always_inline)) inline void over(const RowSpan& row) const
    {
        if (row.n >= 8 && w.ds == 65536) return overStepping<kTable, kModulated>(row);
        if constexpr (kTable) {
            if (row.n >= 8 && int64_t(row.t) >= w.bounds.tLo && int64_t(row.t) < w.bounds.tHi)
                return overFromTable<kModulated>(row);
        }
        w.template over<kTable, kModulated>(row);
    }

    // Groups drawn over the target as the row walker does: the last group first, from the target
    // as it was, stored last. Groups of samples all opaque replace the target without reading it
    // (the large pictures drawn so are mostly opaque).
    template <class Group>
    MOONPETAL_TARGET_AVX2 __attribute__((always_inline)) inline void overGroups(const RowSpan& row, Group group,
                                                                                bool opaqueCopies) const
    {
        uint32_t* dst = row.dst;
        const __m256i alpha = _mm256_set1_epi32(int(0xff000000u));
        auto blended = [&](int i) __attribute__((always_inline)) MOONPETAL_TARGET_AVX2 {
            const Samples16 samples = group(i);
            if (opaqueCopies) {
                const __m256i packed = pack(samples);
                if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(packed, alpha), alpha)) == -1) return packed;
            }
            return over8(samples, load8(dst + i));
        };
        const int last = row.n - 8;
        const __m256i lastOut = blended(last);
        for (int i = 0; i < last; i += 8) store8(dst + i, blended(i));
        store8(dst + last, lastOut);
    }

    static constexpr int64_t kTexelsAhead = 1024;

    template <bool kTable, bool kModulated>
    MOONPETAL_TARGET_AVX2 __attribute__((always_inline)) inline void overStepping(const RowSpan& row) const
    {
        const FlatRow f(src, row.s, row.t, row.n);
        const __m256i wy = _mm256_set1_epi16(f.verticalWeights());
        const __m256i wx = _mm256_set1_epi16(int16_t(f.fx << 8));
        const __m256i bias = _mm256_set1_epi8(char(0x80));
        // Upper and lower texels of eight columns, mixed: columns 0 1 | 4 5 in `a`, 2 3 | 6 7 in
        // `b`, each offset by -128 x 128 as the sampler's columns are.
        auto mix = [&](int64_t x, __m256i& a, __m256i& b) MOONPETAL_TARGET_AVX2 {
            const __m256i u = _mm256_xor_si256(load8(f.top + x), bias), l = _mm256_xor_si256(load8(f.bottom + x), bias);
            a = _mm256_maddubs_epi16(wy, _mm256_unpacklo_epi8(u, l));
            b = _mm256_maddubs_epi16(wy, _mm256_unpackhi_epi8(u, l));
        };
        overGroups(row, [&](int i) __attribute__((always_inline)) MOONPETAL_TARGET_AVX2 {
            if (!f.inside(i, 8)) return w.template group<kTable, kModulated>(row.s, row.t, i, true);
            // The large pictures drawn so stream their texels from memory faster than the
            // processor fetches them unasked: both source rows are fetched 1,024 texels (a
            // cache line every other group) ahead, which reaches into the next rows at a row's end.
            // The address is found as a number: it may lie past the picture, which a fetch
            // hint may name but a pointer may not.
            if (i & 8) {
                const uintptr_t ahead = uintptr_t(f.column + i + kTexelsAhead) * sizeof(uint32_t);
                _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(f.top) + ahead), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(f.bottom) + ahead), _MM_HINT_T0);
            }
            __m256i a, b;
            mix(f.column + i, a, b);
            if (f.fx != 0) {
                __m256i ra, rb;
                mix(f.column + i + 1, ra, rb);
                a = _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(ra, a), wx));
                b = _mm256_add_epi16(b, _mm256_mulhrs_epi16(_mm256_sub_epi16(rb, b), wx));
            }
            return Samples16{rounded<kModulated>(w.k, a), rounded<kModulated>(w.k, b)};
        }, true);
    }

    // A row whose t lies inside the bounds that need no clamp (see `UnclampedBounds`).
    template <bool kModulated>
    MOONPETAL_TARGET_AVX2 __attribute__((always_inline)) inline void overFromTable(const RowSpan& row) const
    {
        const int64_t t = row.t, ds = w.ds;
        const uint64_t* entries = w.k.table + (t >> 16) * int64_t(src.table->stride);
        const int fy = (row.t >> 9) & 127;
        const __m256i wy = _mm256_set1_epi16(int16_t(fy << 8 | (128 - fy)));
        const __m256i k127 = _mm256_set1_epi32(127);
        overGroups(row, [&](int i) __attribute__((always_inline)) MOONPETAL_TARGET_AVX2 {
            const int64_t s0 = int64_t(row.s) + int64_t(i) * ds;
            if (!w.bounds.contain(s0, t, ds, 0, 8)) return w.template group<true, kModulated>(row.s, row.t, i, true);
            // Inside the bounds every coordinate fits 32 bits. The empty asm keeps the compiler from
            // turning the scalar steps into vector arithmetic and lane extracts.
            const uint64_t* at[8];
            int32_t se = int32_t(s0);
            for (int e = 0; e < 8; ++e) {
                at[e] = entries + (se >> 16);
                se += int32_t(ds);
                asm("" : "+r"(se));
            }
            auto pair = [&](int a, int b) MOONPETAL_TARGET_AVX2 {
                return _mm256_maddubs_epi16(wy, _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at[a])),
                                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(at[b]))));
            };
            const __m256i S = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(s0))), w.laneS);
            const Across a = across(pair(0, 4), pair(1, 5), pair(2, 6), pair(3, 7),
                                    _mm256_and_si256(_mm256_srli_epi32(S, 9), k127));
            return Samples16{rounded<kModulated>(w.k, a.hA), rounded<kModulated>(w.k, a.hB)};
        }, false);
    }
};

}  // namespace

MOONPETAL_TARGET_AVX2 int blitRowAvx2(const uint32_t* src, uint32_t* dst, int n, uint32_t modulate, bool additive)
{
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    const __m256i mod16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(modulate)), zero);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = load8(src + i);
        // Clear corners of round pictures change nothing under either blend.
        if (_mm256_testz_si256(s, s)) continue;
        const __m256i lo = div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), mod16));
        const __m256i hi = div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), mod16));
        __m256i d = load8(dst + i);
        if (additive) {
            d = _mm256_adds_epu8(d, _mm256_packus_epi16(lo, hi));
        } else {
            // Each pixel's alpha word in its four channels.
            const __m256i aLo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xff), 0xff);
            const __m256i aHi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xff), 0xff);
            const __m256i dlo = div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, aLo)));
            const __m256i dhi = div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, aHi)));
            d = _mm256_packus_epi16(_mm256_add_epi16(lo, dlo), _mm256_add_epi16(hi, dhi));
        }
        store8(dst + i, d);
    }
    return i;
}

MOONPETAL_TARGET_AVX2 bool sampleBilinearAvx2(const BilinearSource& src, const SampleSpan& span, int n,
                                              uint32_t modulate, uint32_t* out)
{
    if (!hasAvx2() || src.maxX <= src.minX || src.maxY <= src.minY) return false;
    const RowWalker walker(src, span.ds, span.dt, modulate);
    withSamplerVariant(src, modulate, [&](auto table, auto modulated) MOONPETAL_TARGET_AVX2 {
        walker.store<decltype(table)::value, decltype(modulated)::value>(span.s, span.t, n, out);
    });
    return true;
}

MOONPETAL_TARGET_AVX2 bool sampleOverRowsAvx2(const BilinearSource& src, int32_t ds, int32_t dt, uint32_t modulate,
                                              const RowSpan* rows, int count)
{
    if (!hasAvx2() || src.maxX <= src.minX || src.maxY <= src.minY) return false;
    const RowWalker walker(src, ds, dt, modulate);
    const FlatRows flat{walker, src};
    withSamplerVariant(src, modulate, [&](auto table, auto modulated) MOONPETAL_TARGET_AVX2 {
        for (int r = 0; r < count; ++r) {
            // The next row's target pixels are fetched while this row is drawn: without it each
            // row's first load waits on memory (measured: 3-5 % of a layer of sprites).
            if (r + 1 < count) {
                _mm_prefetch(reinterpret_cast<const char*>(rows[r + 1].dst), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(rows[r + 1].dst + rows[r + 1].n - 1), _MM_HINT_T0);
            }
            if (dt == 0)
                flat.over<decltype(table)::value, decltype(modulated)::value>(rows[r]);
            else
                walker.over<decltype(table)::value, decltype(modulated)::value>(rows[r]);
        }
    });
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
int blitRowAvx2(const uint32_t*, uint32_t*, int, uint32_t, bool) { return 0; }

#endif

}  // namespace engine::render
