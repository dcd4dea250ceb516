// Four-pixel bodies of the span kernels in the 128-bit vector form (vector128.h), chosen at run
// time by `has128`. Each returns how many leading pixels it did (a multiple of 4); the portable
// loops of span_kernels.cpp finish the rest, with the same values: the same exact division by 255.
#include "span_kernels.h"
#include "vector128.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace engine::render {

using namespace v128;

namespace {

// Each pixel's alpha in all four 16-bit lanes of that pixel: lanes 0..3 pixel 0, 4..7 pixel 1
// (`lo`) and pixels 2, 3 (`hi`).
inline void spreadAlpha(V p, V& lo, V& hi)
{
    V a = simde_mm_srli_epi32(p, 24);
    a = simde_mm_or_si128(a, simde_mm_slli_epi32(a, 16));
    lo = simde_mm_unpacklo_epi32(a, a);
    hi = simde_mm_unpackhi_epi32(a, a);
}

// d x (255 - source alpha) / 255 on all four channels of four pixels, as 16-bit halves.
inline void scaleByInverseAlpha(V s, V d, V& lo, V& hi)
{
    const V zero = simde_mm_setzero_si128(), ff = simde_mm_set1_epi16(255);
    V alo, ahi;
    spreadAlpha(s, alo, ahi);
    lo = div255(mullo16(simde_mm_unpacklo_epi8(d, zero), simde_mm_sub_epi16(ff, alo)));
    hi = div255(mullo16(simde_mm_unpackhi_epi8(d, zero), simde_mm_sub_epi16(ff, ahi)));
}

// Four pixels of a blend kind with a vector body (all but `Generic` and `Keep`).
inline void blend4(BlendKind kind, const uint32_t* src, uint32_t* dst)
{
    const V zero = simde_mm_setzero_si128();
    const V ff = simde_mm_set1_epi16(255);
    const V alphaMask = simde_mm_set1_epi32(int(0xff000000u));
    const V s = load(src);
    const V sa = simde_mm_and_si128(s, alphaMask);
    V lo, hi, alo, ahi;
    switch (kind) {
    case BlendKind::Over:
        if (allZero(s)) return;
        if (allEqual(sa, alphaMask)) return store(dst, s);
        scaleByInverseAlpha(s, load(dst), lo, hi);
        return store(dst, simde_mm_adds_epu8(s, simde_mm_packus_epi16(lo, hi)));
    case BlendKind::StraightOver: {
        if (allZero(sa)) return;
        const V d = load(dst);
        spreadAlpha(s, alo, ahi);
        lo = simde_mm_add_epi16(mullo16(simde_mm_unpacklo_epi8(s, zero), alo),
                                mullo16(simde_mm_unpacklo_epi8(d, zero), simde_mm_sub_epi16(ff, alo)));
        hi = simde_mm_add_epi16(mullo16(simde_mm_unpackhi_epi8(s, zero), ahi),
                                mullo16(simde_mm_unpackhi_epi8(d, zero), simde_mm_sub_epi16(ff, ahi)));
        return store(dst, simde_mm_packus_epi16(div255(lo), div255(hi)));
    }
    case BlendKind::AddAlpha:
        if (allZero(sa)) return;
        spreadAlpha(s, alo, ahi);
        lo = div255(mullo16(simde_mm_unpacklo_epi8(s, zero), alo));
        hi = div255(mullo16(simde_mm_unpackhi_epi8(s, zero), ahi));
        return store(dst, simde_mm_adds_epu8(load(dst), simde_mm_packus_epi16(lo, hi)));
    case BlendKind::Add: return store(dst, simde_mm_adds_epu8(load(dst), s));
    case BlendKind::Erase:
        if (allZero(sa)) return;
        if (allEqual(sa, alphaMask)) return store(dst, zero);
        scaleByInverseAlpha(s, load(dst), lo, hi);
        return store(dst, simde_mm_packus_epi16(lo, hi));
    case BlendKind::Copy: return store(dst, s);
    case BlendKind::Keep:
    case BlendKind::Generic: return;
    }
}

}  // namespace

int modulate128(const uint32_t* src, int n, uint32_t modulate, uint32_t* out)
{
    const V zero = simde_mm_setzero_si128();
    const V mod = simde_mm_unpacklo_epi8(simde_mm_set1_epi32(int(modulate)), zero);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const V p = load(src + i);
        const V lo = div255(mullo16(simde_mm_unpacklo_epi8(p, zero), mod));
        const V hi = div255(mullo16(simde_mm_unpackhi_epi8(p, zero), mod));
        store(out + i, simde_mm_packus_epi16(lo, hi));
    }
    return i;
}

int zeroPrefix128(const uint32_t* p, int n)
{
    int i = 0;
    while (i + 4 <= n && allZero(load(p + i))) i += 4;
    return i;
}

int zeroSuffix128(const uint32_t* p, int n)
{
    int i = n;
    while (i >= 4 && allZero(load(p + i - 4))) i -= 4;
    return n - i;
}

int blend128(BlendKind kind, const uint32_t* src, uint32_t* dst, int n)
{
    if (kind == BlendKind::Generic) return 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) blend4(kind, src + i, dst + i);
    return i;
}

// Alphas sit in the low byte of 32-bit lanes, so 16-bit products never overflow.
int blendAlpha128(AlphaKind kind, const uint8_t* srcAlpha, uint32_t* dst, int n)
{
    const V ff = simde_mm_set1_epi32(255);
    const V colour = simde_mm_set1_epi32(0x00ffffff);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const V d = load(dst + i);
        const V da = simde_mm_srli_epi32(d, 24);
        V a;
        if (kind == AlphaKind::Brush) {
            a = div255(mullo16(da, simde_mm_sub_epi16(ff, da)));
        } else {
            int32_t bytes;
            std::memcpy(&bytes, srcAlpha + i, 4);
            const V sa = simde_mm_cvtepu8_epi32(simde_mm_cvtsi32_si128(bytes));
            a = div255(mullo16(da, simde_mm_sub_epi16(ff, sa)));
            if (kind == AlphaKind::Restore) a = simde_mm_add_epi16(a, sa);
        }
        store(dst + i, simde_mm_or_si128(simde_mm_and_si128(d, colour), simde_mm_slli_epi32(a, 24)));
    }
    return i;
}

namespace {

// Four bilinear samples, the same values as `bilinearTexel` (span_kernels.h) gives, with or
// without a folded modulate colour: the eight-pixel sampler of span_kernels_avx2.cpp at half the
// width, which explains the steps in more detail.
//
// Texels are read as horizontal pairs of the upper and the lower row, offset to signed bytes and
// interleaved, so one multiply-add of byte pairs weighs the upper and the lower texel of a column
// with weights that sum to 128; the columns are then mixed with a rounding high multiply
// (WebAssembly, which has neither, takes each sum whole instead: see `weighWhole`). With
// `kClamp` every lane is first clamped to the source rectangle: a lane at the last column or row
// reads the pair that ends there and puts the full weight on its second texel (this needs a
// rectangle of at least 2 x 2 texels).
struct Sampler {
    const uint32_t* pixels;
    const uint32_t* below;
    const uint64_t* table;  // the sample table's entry (0, 0), or null
    V stride, sMin, sMax, tMin, tMax, maxX, maxY;
    // The modulate colour folded into the rounding, once per channel of two pixels; the bias holds
    // the columns' offset of 128 x 128.
    V foldScale, foldBias;
#if MOONPETAL_WASM_SIMD
    // WebAssembly has no high multiply of 16-bit lanes: the scales of the even and of the odd
    // channels for multiply-adds of 16-bit pairs (the other lane of each pair zero), and the
    // products of the scales and 2^15 that the sums, biased to signed lanes, lack.
    V foldScaleEven, foldScaleOdd, foldCarryEven, foldCarryOdd;
    // For `weighWhole`, per channel of one pixel in 32-bit lanes: what the whole sums add before
    // their shift (the texels' offset, the rounding and, when modulated, the fold's bias), and the
    // fold's scales.
    V wholeAdd, wholeScale;
#endif
};

// Four samples as 16-bit channels: pixels 0 1 in `a` and 2 3 in `b`, the order in which unpacking
// four target pixels to 16 bits gives them.
struct Samples16 {
    V a, b;
};

// Where four samples read (see the AVX2 sampler's `Locations`).
struct Locations {
    alignas(16) int at[4];
    V S, T, atRight, atBottom;
};

template <bool kClamp, bool kTable>
inline void locate4(const Sampler& k, V S, V T, Locations& l)
{
    if constexpr (kClamp) {
        S = simde_mm_min_epi32(simde_mm_max_epi32(S, k.sMin), k.sMax);
        T = simde_mm_min_epi32(simde_mm_max_epi32(T, k.tMin), k.tMax);
    }
    V x0 = simde_mm_srai_epi32(S, 16), y0 = simde_mm_srai_epi32(T, 16);
    l.atRight = simde_mm_setzero_si128();
    if constexpr (kClamp && !kTable) {
        l.atRight = simde_mm_cmpeq_epi32(x0, k.maxX);
        l.atBottom = simde_mm_cmpeq_epi32(y0, k.maxY);
        x0 = simde_mm_add_epi32(x0, l.atRight);
        y0 = simde_mm_add_epi32(y0, l.atBottom);
    }
    l.S = S, l.T = T;
    // (x0, y0) x (1, stride) in one multiply-add of 16-bit pairs.
    const V packed = kClamp && !kTable ? simde_mm_blend_epi16(x0, simde_mm_slli_epi32(y0, 16), 0xaa)
                                       : simde_mm_blend_epi16(x0, T, 0xaa);
    simde_mm_store_si128(reinterpret_cast<V*>(l.at), madd16(packed, k.stride));
}

// The columns of four samples (see `fetch4`): pixel e's left and right column in c[e], each
// channel (128 - fy) x upper + fy x lower of texels offset to signed bytes, -128 x 128 .. 127 x 128.
struct Columns {
    V leftA, rightA, leftB, rightB;  // pixels 0 and 1 in A, 2 and 3 in B
};

#if MOONPETAL_WASM_SIMD
// A sample's upper and lower texel pairs byte by byte interleaved (see `columnsOf`), the left
// texels' bytes and the right texels' widened to 16-bit lanes.
struct Widened {
    V left, right;
};

// Four bilinear samples in WebAssembly, which has neither the multiply-add of bytes nor a high
// multiply of 16-bit lanes: each sample's sum is taken whole instead, in two multiply-adds of
// 16-bit pairs per pixel. The left texel pair is weighed by (128 - fx) (128 - fy) and
// (128 - fx) fy, the right by fx (128 - fy) and fx fy, which adds up to exactly
// 128 left + fx (right - left), the columns' mix before its rounding; (sum + 64) >> 7 is then the
// bilinear sum, and as floor divisions by 128 nest, the sample's own rounding (or the folded
// modulate's bias) joins the same add before the shift. `widened(e)` gives sample e's texel pairs
// offset to signed bytes and widened; `fx` and `fy` are the fractions, 0 .. 128, in 32-bit lanes.
template <bool kModulated, class Widen>
inline Samples16 weighWhole(const Sampler& k, V fx, V fy, Widen widened)
{
    const V k128 = simde_mm_set1_epi32(128);
    // (128 - fy, fy) as 16-bit pairs times 128 - fx and fx: no product exceeds 128 x 128, so
    // neither carries into the other half.
    const V wy = simde_mm_or_si128(simde_mm_slli_epi32(fy, 16), simde_mm_sub_epi32(k128, fy));
    const V wl = simde_mm_mullo_epi32(wy, simde_mm_sub_epi32(k128, fx));
    const V wr = simde_mm_mullo_epi32(wy, fx);
    auto pixel = [&](auto lane) {
        constexpr int e = decltype(lane)::value;
        const Widened p = widened(e);
        const V sum = simde_mm_add_epi32(madd16(p.left, simde_mm_shuffle_epi32(wl, e * 0x55)),
                                         madd16(p.right, simde_mm_shuffle_epi32(wr, e * 0x55)));
        const V biased = simde_mm_add_epi32(sum, k.wholeAdd);
        if constexpr (kModulated)
            return simde_mm_srli_epi32(simde_mm_mullo_epi32(simde_mm_srai_epi32(biased, 7), k.wholeScale), 16);
        return simde_mm_srai_epi32(biased, 14);
    };
    const V p0 = pixel(std::integral_constant<int, 0>()), p1 = pixel(std::integral_constant<int, 1>());
    const V p2 = pixel(std::integral_constant<int, 2>()), p3 = pixel(std::integral_constant<int, 3>());
    return {simde_mm_packs_epi32(p0, p1), simde_mm_packs_epi32(p2, p3)};
}
#endif

// `pairs(e)` gives sample e's upper and lower texel pairs byte by byte interleaved, as signed bytes
// (the sample table's layout); `fy` the vertical fractions, 0 .. 128, in 32-bit lanes.
template <class Pairs>
inline Columns columnsOf(V fy, Pairs pairs)
{
    // Byte weights (128 - fy, fy) of each pixel, spread to all its byte pairs.
    // (An or, not an add: compilers turn (fy << 8) - fy into a slow 32-bit multiply.)
    const V wy = simde_mm_or_si128(simde_mm_slli_epi32(fy, 8), simde_mm_sub_epi32(simde_mm_set1_epi32(128), fy));
    const V c0 = maddubs(shuffleBytes<0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1>(wy), pairs(0));
    const V c1 = maddubs(shuffleBytes<4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5>(wy), pairs(1));
    const V c2 = maddubs(shuffleBytes<8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9>(wy), pairs(2));
    const V c3 = maddubs(shuffleBytes<12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13>(wy), pairs(3));
    return {simde_mm_unpacklo_epi64(c0, c1), simde_mm_unpackhi_epi64(c0, c1), simde_mm_unpacklo_epi64(c2, c3),
            simde_mm_unpackhi_epi64(c2, c3)};
}

// The texel pairs at two indices of a row, one in each half.
inline V pairs2(const uint32_t* row, int a, int b)
{
    return simde_mm_unpacklo_epi64(simde_mm_loadl_epi64(reinterpret_cast<const V*>(row + a)),
                                   simde_mm_loadl_epi64(reinterpret_cast<const V*>(row + b)));
}

// ((h + bias) x scale) >> 16 per 16-bit lane, h + bias taken as unsigned (see `FoldedModulate`).
inline V scaleFolded(const Sampler& k, V h)
{
#if MOONPETAL_WASM_SIMD
    // The biased sums less 2^15 as signed lanes (the bias holds the offset, see `makeSampler`),
    // multiplied in 32-bit lanes: the even channels' products, and the odd ones', the 2^15 x scale
    // added back. Each product is below 2^25, so its high half is the result, in the odd lane.
    const V x = simde_mm_add_epi16(h, k.foldBias);
    const V even = simde_mm_add_epi32(madd16(x, k.foldScaleEven), k.foldCarryEven);
    const V odd = simde_mm_add_epi32(madd16(x, k.foldScaleOdd), k.foldCarryOdd);
    return simde_mm_blend_epi16(simde_mm_srli_epi32(even, 16), odd, 0xaa);
#else
    return mulhiU16(simde_mm_add_epi16(h, k.foldBias), k.foldScale);
#endif
}

template <bool kClamp, bool kTable, bool kModulated>
inline Samples16 fetch4(const Sampler& k, const Locations& l)
{
    const V k127 = simde_mm_set1_epi32(127), k128 = simde_mm_set1_epi32(128);
    const int* at = l.at;
    V fx = simde_mm_and_si128(simde_mm_srli_epi32(l.S, 9), k127);
    V fy = simde_mm_and_si128(simde_mm_srli_epi32(l.T, 9), k127);
    if constexpr (kClamp && !kTable) fy = simde_mm_or_si128(fy, simde_mm_and_si128(l.atBottom, k128));
    // The texel pairs of the upper and the lower row (offset to signed bytes) of samples 0 1 in A,
    // 2 3 in B, when they do not come from the sample table.
    V topA, topB, botA, botB;
    if constexpr (!kTable) {
        const V bias = simde_mm_set1_epi8(char(0x80));
        topA = simde_mm_xor_si128(pairs2(k.pixels, at[0], at[1]), bias);
        topB = simde_mm_xor_si128(pairs2(k.pixels, at[2], at[3]), bias);
        botA = simde_mm_xor_si128(pairs2(k.below, at[0], at[1]), bias);
        botB = simde_mm_xor_si128(pairs2(k.below, at[2], at[3]), bias);
    }
    auto interleaved = [&](int e) {
        const V top = e < 2 ? topA : topB, bottom = e < 2 ? botA : botB;
        return e % 2 == 0 ? simde_mm_unpacklo_epi8(top, bottom) : simde_mm_unpackhi_epi8(top, bottom);
    };
#if MOONPETAL_WASM_SIMD
    // A lane at the last column puts the full weight on its right texel.
    if constexpr (kClamp && !kTable) fx = simde_mm_or_si128(fx, simde_mm_and_si128(l.atRight, k128));
    if constexpr (kTable) {
        // Each texel pair widened as it is loaded (one instruction).
        return weighWhole<kModulated>(k, fx, fy, [&](int e) {
            const uint64_t* entry = k.table + at[e];
            return Widened{fromWasm(wasm_i16x8_load8x8(entry)), fromWasm(wasm_i16x8_load8x8(entry + 1))};
        });
    } else {
        return weighWhole<kModulated>(k, fx, fy, [&](int e) {
            const v128_t p = wasm(interleaved(e));
            return Widened{fromWasm(wasm_i16x8_extend_low_i8x16(p)), fromWasm(wasm_i16x8_extend_high_i8x16(p))};
        });
    }
#else
    Columns c;
    if constexpr (kTable)
        c = columnsOf(fy, [&](int e) { return load(k.table + at[e]); });
    else
        c = columnsOf(fy, interleaved);
    const V leftA = c.leftA, rightA = c.rightA, leftB = c.leftB, rightB = c.rightB;
    // fx x 256 in the four channels of each pixel.
    const V wxA = shuffleBytes<-1, 0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4>(fx);
    const V wxB = shuffleBytes<-1, 8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12>(fx);
    V hA = simde_mm_add_epi16(leftA, mulhrs(simde_mm_sub_epi16(rightA, leftA), wxA));
    V hB = simde_mm_add_epi16(leftB, mulhrs(simde_mm_sub_epi16(rightB, leftB), wxB));
    if constexpr (kClamp) {
        hA = select(hA, rightA, simde_mm_unpacklo_epi32(l.atRight, l.atRight));
        hB = select(hB, rightB, simde_mm_unpackhi_epi32(l.atRight, l.atRight));
    }
    // The sums are offset by -128 x 128 and wrap to 0 .. 32640 plus the bias, unsigned.
    if constexpr (kModulated) {
        hA = scaleFolded(k, hA);
        hB = scaleFolded(k, hB);
    } else {
        const V round = simde_mm_set1_epi16(128 * 128 + 64);
        hA = simde_mm_srli_epi16(simde_mm_add_epi16(hA, round), 7);
        hB = simde_mm_srli_epi16(simde_mm_add_epi16(hB, round), 7);
    }
    return {hA, hB};
#endif
}

template <bool kClamp, bool kTable, bool kModulated>
inline Samples16 sample4(const Sampler& k, V S, V T)
{
    Locations l;
    locate4<kClamp, kTable>(k, S, T, l);
    return fetch4<kClamp, kTable, kModulated>(k, l);
}

Sampler makeSampler(const BilinearSource& src, uint32_t modulate)
{
    Sampler k;
    k.pixels = src.pixels;
    k.below = src.pixels + src.stride;
    k.table = src.table ? src.table->at(0, 0) : nullptr;
    const int stride = src.table ? src.table->stride : src.stride;
    k.stride = simde_mm_set1_epi32(int32_t(uint32_t(stride) << 16 | 1u));
    k.sMin = simde_mm_set1_epi32(int32_t(uint32_t(src.minX) << 16));
    k.sMax = simde_mm_set1_epi32(int32_t(uint32_t(src.maxX) << 16));
    k.tMin = simde_mm_set1_epi32(int32_t(uint32_t(src.minY) << 16));
    k.tMax = simde_mm_set1_epi32(int32_t(uint32_t(src.maxY) << 16));
    k.maxX = simde_mm_set1_epi32(src.maxX);
    k.maxY = simde_mm_set1_epi32(src.maxY);
    if (modulate == kOpaqueWhite) {
        k.foldScale = k.foldBias = simde_mm_setzero_si128();
#if MOONPETAL_WASM_SIMD
        k.foldScaleEven = k.foldScaleOdd = k.foldCarryEven = k.foldCarryOdd = k.wholeScale = k.foldScale;
        // The texels' offset of 128 x 128 x 128, and the bilinear sum's rounding and the sample's
        // (see `weighWhole`).
        k.wholeAdd = kept(simde_mm_set1_epi32((1 << 21) + 64 + 64 * 128));
#endif
        return k;
    }
    const FoldedModulate fold = foldModulate(modulate);
    alignas(16) uint16_t scale[8], bias[8];
    for (int i = 0; i < 8; ++i) {
        scale[i] = fold.scale[i & 3];
        bias[i] = uint16_t(fold.bias[i & 3] + 128 * 128);
    }
    k.foldScale = load(scale);
    k.foldBias = load(bias);
#if MOONPETAL_WASM_SIMD
    alignas(16) uint16_t even[8] = {}, odd[8] = {};
    alignas(16) int32_t carryEven[4], carryOdd[4];
    for (int i = 0; i < 8; ++i) {
        bias[i] = uint16_t(bias[i] - 32768);
        (i % 2 ? odd : even)[i] = scale[i];
    }
    for (int i = 0; i < 4; ++i) {
        carryEven[i] = int32_t(scale[2 * i]) << 15;
        carryOdd[i] = int32_t(scale[2 * i + 1]) << 15;
    }
    k.foldBias = load(bias);
    k.foldScaleEven = load(even);
    k.foldScaleOdd = load(odd);
    k.foldCarryEven = load(carryEven);
    k.foldCarryOdd = load(carryOdd);
    // The texels' offset, the bilinear sum's rounding and the fold's bias, all before the shift.
    alignas(16) int32_t wholeAdd[4], wholeScale[4];
    for (int c = 0; c < 4; ++c) {
        wholeAdd[c] = (1 << 21) + 64 + 128 * int32_t(fold.bias[c]);
        wholeScale[c] = fold.scale[c];
    }
    k.wholeAdd = load(wholeAdd);
    k.wholeScale = load(wholeScale);
#endif
    return k;
}

inline V pack(const Samples16& s) { return simde_mm_packus_epi16(s.a, s.b); }

// The constants of OVER on target pixels, made once per draw where loops use them (see `kept`).
struct OverConstants {
    V ff = kept(simde_mm_set1_epi16(255));
    V half = kept(simde_mm_set1_epi16(128));
    V alpha = kept(simde_mm_set1_epi32(int(0xff000000u)));
};

// Premultiplied OVER of four samples on four target pixels: s + d (255 - sa) / 255 per channel.
inline V over4(const Samples16& s, V d, const OverConstants& c)
{
    const V zero = simde_mm_setzero_si128();
    // Each pixel's alpha word (channel 3) in its four channels.
    auto alphas = [](V v) { return shuffleBytes<6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15>(v); };
    const V lo = div255(mullo16(simde_mm_unpacklo_epi8(d, zero), simde_mm_sub_epi16(c.ff, alphas(s.a))), c.half);
    const V hi = div255(mullo16(simde_mm_unpackhi_epi8(d, zero), simde_mm_sub_epi16(c.ff, alphas(s.b))), c.half);
    return simde_mm_packus_epi16(simde_mm_add_epi16(s.a, lo), simde_mm_add_epi16(s.b, hi));
}

inline bool allOpaque(V packed, const OverConstants& c)
{
    return allEqual(simde_mm_and_si128(packed, c.alpha), c.alpha);
}

// OVER of four samples on four target pixels without reading them where that gives the same
// bytes: samples all opaque replace the pixels (the inside of most sprites), samples all zero leave
// them (the clear surround the cut did not take off).
inline V overOpaqueOr(const Samples16& s, const uint32_t* dst, const OverConstants& c)
{
    const V packed = pack(s);
    if (allOpaque(packed, c)) return packed;
    return over4(s, load(dst), c);
}
inline void overInPlace(const Samples16& s, uint32_t* dst, const OverConstants& c)
{
    const V packed = pack(s);
    if (allOpaque(packed, c)) return v128::store(dst, packed);
    if (allZero(packed)) return;
    v128::store(dst, over4(s, load(dst), c));
}

// The per-draw part of walking rows (see the AVX2 sampler's `RowWalker`).
struct RowWalker {
    Sampler k;
    int32_t ds, dt;
    V laneS, laneT, groupStepS, groupStepT;
    UnclampedBounds bounds;
    OverConstants blend;
    // Whether a sample can be opaque: not under a modulate colour whose alpha is below 255.
    bool mayBeOpaque;

    RowWalker(const BilinearSource& src, int32_t stepS, int32_t stepT, uint32_t modulate)
        : k(makeSampler(src, modulate)), ds(stepS), dt(stepT), bounds(src), mayBeOpaque(modulate >> 24 == 255)
    {
        const V lane = simde_mm_setr_epi32(0, 1, 2, 3);
        laneS = simde_mm_mullo_epi32(lane, simde_mm_set1_epi32(ds));
        laneT = simde_mm_mullo_epi32(lane, simde_mm_set1_epi32(dt));
        groupStepS = simde_mm_set1_epi32(int32_t(uint32_t(ds) * 4u));
        groupStepT = simde_mm_set1_epi32(int32_t(uint32_t(dt) * 4u));
    }

    // The group of four pixels starting `i` pixels into a row that starts at (s, t); groups whose
    // first and last pixel read texels inside the bounds skip the clamps.
    template <bool kTable, bool kModulated>
    Samples16 group(int32_t s, int32_t t, int i, bool full) const
    {
        const int64_t s0 = int64_t(s) + int64_t(i) * ds, t0 = int64_t(t) + int64_t(i) * dt;
        const bool inside = full && bounds.contain(s0, t0, ds, dt, 4);
        const V S = simde_mm_add_epi32(simde_mm_set1_epi32(int32_t(uint32_t(s0))), laneS);
        const V T = simde_mm_add_epi32(simde_mm_set1_epi32(int32_t(uint32_t(t0))), laneT);
        return inside ? sample4<false, kTable, kModulated>(k, S, T) : sample4<true, kTable, kModulated>(k, S, T);
    }

    template <bool kTable, bool kModulated>
    void store(int32_t s, int32_t t, int n, uint32_t* out) const
    {
        int i = 0;
        for (; i + 4 <= n; i += 4) v128::store(out + i, pack(group<kTable, kModulated>(s, t, i, true)));
        if (i < n) {
            alignas(16) uint32_t tail[4];
            v128::store(tail, pack(group<kTable, kModulated>(s, t, i, false)));
            std::memcpy(out + i, tail, size_t(n - i) * 4);
        }
    }

    // Moves (S, T) on to the next group of four pixels, inside the bounds, and finds its texels.
    template <bool kTable>
    inline void locateNext(V& S, V& T, Locations& next) const
    {
        S = simde_mm_add_epi32(S, groupStepS);
        T = simde_mm_add_epi32(T, groupStepT);
        locate4<false, kTable>(k, S, T, next);
    }

    // The groups of four pixels from `dst` up to `end` drawn over the target, the first sampled at
    // (S, T): all inside the bounds.
    template <bool kTable, bool kModulated>
    inline void overInOnePass(V S, V T, uint32_t* dst, int end) const
    {
        // Each group's texel indices are found one group ahead.
        Locations one, two;
        locate4<false, kTable>(k, S, T, one);
        auto step = [&](int i, const Locations& here, Locations& next) {
            locateNext<kTable>(S, T, next);
            overInPlace(fetch4<false, kTable, kModulated>(k, here), dst + i, blend);
        };
        for (int i = 0; i < end; i += 8) {
            step(i, one, two);
            if (i + 4 >= end) break;
            step(i + 4, two, one);
        }
    }

    // The same in two passes per stretch of up to 16 groups: the samples first, into a small
    // buffer, then the target. In WebAssembly: there one pass keeps more values live than there
    // are registers, and split, each pass keeps its values in registers. (Natively one pass is
    // the faster.)
#if MOONPETAL_WASM_SIMD
    static constexpr bool kTwoPasses = true;
#else
    static constexpr bool kTwoPasses = false;
#endif
    // `kMayBeOpaque` false: the draw's modulate colour has an alpha below 255, so no sample is
    // opaque and the test for it, which would only ever fail, is left out (an opaque sample
    // blended gives itself anyway).
    template <bool kTable, bool kModulated, bool kMayBeOpaque>
    inline void overInTwoPasses(V S, V T, uint32_t* dst, int end) const
    {
        constexpr int kGroups = 16;
        alignas(16) uint32_t samples[kGroups * 4];
        const V zero = simde_mm_setzero_si128();
        for (int base = 0; base < end; base += 4 * kGroups) {
            const int groups = std::min(kGroups, (end - base + 3) / 4);
            // Each group's texel indices are found one group ahead.
            Locations one, two;
            locate4<false, kTable>(k, S, T, one);
            auto sample = [&](int g, const Locations& here, Locations& next) {
                locateNext<kTable>(S, T, next);
                v128::store(samples + 4 * g, pack(fetch4<false, kTable, kModulated>(k, here)));
            };
            for (int g = 0; g < groups; g += 2) {
                sample(g, one, two);
                if (g + 1 >= groups) break;
                sample(g + 1, two, one);
            }
            // (The tests of opaque and of zero samples here, not as marks in the first pass: V8
            // makes a mark from a test with many instructions.)
            uint32_t* d = dst + base;
            auto blendGroup = [&](int g) {
                const V packed = load(samples + 4 * g);
                if (kMayBeOpaque && allOpaque(packed, blend)) {
                    v128::store(d + 4 * g, packed);
                } else if (!allZero(packed)) {
                    const Samples16 s{simde_mm_unpacklo_epi8(packed, zero), simde_mm_unpackhi_epi8(packed, zero)};
                    v128::store(d + 4 * g, over4(s, load(d + 4 * g), blend));
                }
            };
            // Two groups a turn: half the loop's own instructions (V8 adds a check to each turn).
            int g = 0;
            for (; g + 2 <= groups; g += 2) {
                blendGroup(g);
                blendGroup(g + 1);
            }
            if (g < groups) blendGroup(g);
        }
    }

    // Samples drawn over the target; a row of 4 pixels or more ends with a group at its last 4
    // pixels, blended first from the target as it was and stored last.
    template <bool kTable, bool kModulated>
    inline void over(const RowSpan& row) const
    {
        const int n = row.n;
        uint32_t* dst = row.dst;
        if (n < 4) {
            if (n <= 0) return;
            alignas(16) uint32_t d[4] = {};
            std::memcpy(d, dst, size_t(n) * 4);
            v128::store(d, over4(group<kTable, kModulated>(row.s, row.t, 0, false), load(d), blend));
            std::memcpy(dst, d, size_t(n) * 4);
            return;
        }
        const int last = n - 4;
        V lastOut;
        if (bounds.contain(row.s, row.t, ds, dt, n)) {
            V S = simde_mm_add_epi32(simde_mm_set1_epi32(row.s), laneS);
            V T = simde_mm_add_epi32(simde_mm_set1_epi32(row.t), laneT);
            const V lastS = simde_mm_add_epi32(S, simde_mm_set1_epi32(int32_t(uint32_t(last) * uint32_t(ds))));
            const V lastT = simde_mm_add_epi32(T, simde_mm_set1_epi32(int32_t(uint32_t(last) * uint32_t(dt))));
            lastOut = overOpaqueOr(sample4<false, kTable, kModulated>(k, lastS, lastT), dst + last, blend);
            if constexpr (kTwoPasses) {
                if (kModulated && !mayBeOpaque)
                    overInTwoPasses<kTable, kModulated, !kModulated>(S, T, dst, last);
                else
                    overInTwoPasses<kTable, kModulated, true>(S, T, dst, last);
            } else
                overInOnePass<kTable, kModulated>(S, T, dst, last);
        } else {
            lastOut = overOpaqueOr(group<kTable, kModulated>(row.s, row.t, last, true), dst + last, blend);
            for (int i = 0; i < last; i += 4)
                overInPlace(group<kTable, kModulated>(row.s, row.t, i, true), dst + i, blend);
        }
        v128::store(dst + last, lastOut);
    }
};

// Rows along which the sample row does not change, and those that step one texel per pixel
// without gathers (see the AVX2 sampler's `FlatRows`).
struct FlatRows {
    const RowWalker& w;
    const BilinearSource& src;
#if MOONPETAL_WASM_SIMD
    // The rounding and the offset of the sums below, made once per draw (see `kept`).
    V half = kept(simde_mm_set1_epi16(64)), offset = kept(simde_mm_set1_epi16(128 * 128));
#endif

    template <bool kTable, bool kModulated>
    inline void over(const RowSpan& row) const
    {
        const int n = row.n;
        if (w.ds != 65536 || n < 4) return w.template over<kTable, kModulated>(row);
        const FlatRow f(src, row.s, row.t, n);
        const V wx = simde_mm_set1_epi16(int16_t(f.fx << 8));
#if MOONPETAL_WASM_SIMD
        // WebAssembly has no byte multiply-add: the rows' unsigned bytes widened and weighed apart,
        // sums 0 .. 128 x 255 that stand 128 x 128 above the multiply-add's of signed bytes (which
        // the columns' mix leaves as they are, and `rounded` takes off).
        const V wu = simde_mm_set1_epi16(int16_t(128 - f.fy)), wl = simde_mm_set1_epi16(int16_t(f.fy));
        auto mix = [&](int64_t x, V& a, V& b) {
            const v128_t u = wasm(load(f.top + x)), l = wasm(load(f.bottom + x));
            a = simde_mm_add_epi16(mullo16(fromWasm(wasm_u16x8_extend_low_u8x16(u)), wu),
                                   mullo16(fromWasm(wasm_u16x8_extend_low_u8x16(l)), wl));
            b = simde_mm_add_epi16(mullo16(fromWasm(wasm_u16x8_extend_high_u8x16(u)), wu),
                                   mullo16(fromWasm(wasm_u16x8_extend_high_u8x16(l)), wl));
        };
        auto rounded = [&](V h) {
            if constexpr (kModulated) return scaleFolded(w.k, simde_mm_sub_epi16(h, offset));
            return simde_mm_srli_epi16(simde_mm_add_epi16(h, half), 7);
        };
#else
        const V wy = simde_mm_set1_epi16(f.verticalWeights());
        const V bias = simde_mm_set1_epi8(char(0x80));
        // Upper and lower texels of four columns, mixed: columns 0 1 in `a`, 2 3 in `b`.
        auto mix = [&](int64_t x, V& a, V& b) {
            const V u = simde_mm_xor_si128(load(f.top + x), bias), l = simde_mm_xor_si128(load(f.bottom + x), bias);
            a = maddubs(wy, simde_mm_unpacklo_epi8(u, l));
            b = maddubs(wy, simde_mm_unpackhi_epi8(u, l));
        };
        auto rounded = [&](V h) {
            if constexpr (kModulated) return scaleFolded(w.k, h);
            return simde_mm_srli_epi16(simde_mm_add_epi16(h, simde_mm_set1_epi16(128 * 128 + 64)), 7);
        };
#endif
        auto group = [&](int i) {
            if (!f.inside(i, 4)) return w.template group<kTable, kModulated>(row.s, row.t, i, true);
            V a, b;
            mix(f.column + i, a, b);
            if (f.fx != 0) {
                V ra, rb;
                mix(f.column + i + 1, ra, rb);
                a = simde_mm_add_epi16(a, mulhrs(simde_mm_sub_epi16(ra, a), wx));
                b = simde_mm_add_epi16(b, mulhrs(simde_mm_sub_epi16(rb, b), wx));
            }
            return Samples16{rounded(a), rounded(b)};
        };
        uint32_t* dst = row.dst;
        const int last = n - 4;
        const V lastOut = overOpaqueOr(group(last), dst + last, w.blend);
        for (int i = 0; i < last; i += 4) overInPlace(group(i), dst + i, w.blend);
        v128::store(dst + last, lastOut);
    }
};

}  // namespace

bool sampleBilinear128(const BilinearSource& src, const SampleSpan& span, int n, uint32_t modulate, uint32_t* out)
{
    if (src.maxX <= src.minX || src.maxY <= src.minY) return false;
    const RowWalker walker(src, span.ds, span.dt, modulate);
    withSamplerVariant(src, modulate, [&](auto table, auto modulated) {
        walker.store<decltype(table)::value, decltype(modulated)::value>(span.s, span.t, n, out);
    });
    return true;
}

bool sampleOverRows128(const BilinearSource& src, int32_t ds, int32_t dt, uint32_t modulate, const RowSpan* rows,
                       int count)
{
    if (src.maxX <= src.minX || src.maxY <= src.minY) return false;
    const RowWalker walker(src, ds, dt, modulate);
    const FlatRows flat{walker, src};
#if MOONPETAL_WASM_SIMD
    // A short row's target lines are all read once before it is sampled, so that their cache
    // misses overlap rather than come one after the other (the last group's read first, the
    // blending pass's later); WebAssembly has no prefetch. (Long rows gained nothing from it.)
    uint32_t touched = 0;
    auto touch = [&](const RowSpan& row) {
        if (row.n <= 0 || row.n > 64) return;
#pragma clang loop vectorize(disable)
        for (int i = 0; i < row.n; i += 16) touched += row.dst[i];
        touched += row.dst[row.n - 1];
    };
#else
    auto touch = [](const RowSpan&) {};
#endif
    withSamplerVariant(src, modulate, [&](auto table, auto modulated) {
        for (int r = 0; r < count; ++r) {
            touch(rows[r]);
            if (dt == 0)
                flat.over<decltype(table)::value, decltype(modulated)::value>(rows[r]);
            else
                walker.over<decltype(table)::value, decltype(modulated)::value>(rows[r]);
        }
    });
#if MOONPETAL_WASM_SIMD
    volatile uint32_t keep = touched;  // so that the reads are not left out
    (void)keep;
#endif
    return true;
}

}  // namespace engine::render
