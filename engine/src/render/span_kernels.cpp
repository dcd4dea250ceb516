#include "span_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define MOONPETAL_SSE2 1
#endif

namespace engine::render {

namespace {

// ---------------------------------------------------------------------------------------------
// Sampling

struct Texel {
    int x0, x1, y0, y1;  // the four texels' columns and rows
    int32_t fx, fy;      // weights of x1 and y1 in 1/128
};

inline Texel locate(const SampleSpan& span, int32_t s, int32_t t)
{
    s = std::clamp(s, int32_t(uint32_t(span.minX) << 16), int32_t(uint32_t(span.maxX) << 16));
    t = std::clamp(t, int32_t(uint32_t(span.minY) << 16), int32_t(uint32_t(span.maxY) << 16));
    Texel tx;
    tx.x0 = s >> 16;
    tx.y0 = t >> 16;
    tx.fx = (s >> 9) & 127;
    tx.fy = (t >> 9) & 127;
    // At the last texel the weight is zero, so its neighbour may be itself.
    tx.x1 = tx.x0 + (tx.x0 < span.maxX);
    tx.y1 = tx.y0 + (tx.y0 < span.maxY);
    return tx;
}

}  // namespace

void sampleBilinear(const Image& image, const SampleSpan& span, int n, uint32_t modulate, uint32_t* out,
                    const SampleTable* table)
{
    BilinearSource src;
    src.table = table;
    src.pixels = image.row(0);
    src.stride = image.width();
    src.minX = span.minX, src.minY = span.minY, src.maxX = span.maxX, src.maxY = span.maxY;
    if (sampleBilinearAvx2(src, span, n, modulate, out)) return;
    const bool modulated = modulate != kOpaqueWhite;
    const FoldedModulate fold = foldModulate(modulate);
    uint32_t s = uint32_t(span.s), t = uint32_t(span.t);
    for (int i = 0; i < n; ++i, s += uint32_t(span.ds), t += uint32_t(span.dt)) {
        Texel tx = locate(span, int32_t(s), int32_t(t));
        const uint32_t* r0 = image.row(tx.y0);
        const uint32_t* r1 = image.row(tx.y1);
        out[i] = modulated ? bilinearTexel(r0[tx.x0], r0[tx.x1], r1[tx.x0], r1[tx.x1], tx.fx, tx.fy, fold)
                           : bilinearTexel(r0[tx.x0], r0[tx.x1], r1[tx.x0], r1[tx.x1], tx.fx, tx.fy);
    }
}

FoldedModulate foldModulate(uint32_t modulate)
{
    FoldedModulate f;
    for (int c = 0; c < 4; ++c) {
        // h runs over 0 .. 32640 and should map to h x m / 32640. Rounding the scale adds an error
        // e x h with e = scale / 65536 - m / 32640 (at most a quarter over the whole range), and
        // the truncation takes off up to one: the bias puts the middle of that band at zero,
        // bias x scale / 65536 = 1/2 - 16320 e, which in whole numbers is the product below.
        const int32_t m = int32_t((modulate >> (8 * c)) & 0xff);
        const int32_t scale = (512 * m + 127) / 255;
        const int32_t biasTimesScale = 32768 - 16320 * scale + 32768 * m;
        f.scale[c] = uint16_t(scale);
        f.bias[c] = scale == 0 ? 0 : uint16_t((biasTimesScale + scale / 2) / scale);
    }
    return f;
}

void modulateSpan(const uint32_t* src, int n, uint32_t modulate, uint32_t* out)
{
    int i = 0;
#if MOONPETAL_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    __m128i mod = _mm_unpacklo_epi8(_mm_set1_epi32(int(modulate)), zero);
    for (; i + 4 <= n; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), mod), half);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), mod), half);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) out[i] = modulatePixel(src[i], modulate);
}

namespace {
bool g_footprintCuts = true;
}

bool footprintCutsAllowed() { return g_footprintCuts; }
void allowFootprintCuts(bool allowed) { g_footprintCuts = allowed; }

int firstNonZero(const uint32_t* p, int n)
{
    int i = 0;
#if MOONPETAL_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, zero)) != 0xffff) break;
    }
#endif
    while (i < n && p[i] == 0) ++i;
    return i;
}

int lastNonZero(const uint32_t* p, int n)
{
    int i = n;
#if MOONPETAL_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i >= 4; i -= 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 4));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, zero)) != 0xffff) break;
    }
#endif
    while (i > 0 && p[i - 1] == 0) --i;
    return i - 1;
}

// ---------------------------------------------------------------------------------------------
// Blending

BlendKind classify(BlendFunc blend)
{
    using F = BlendFactor;
    if (blend == BlendFunc{F::One, F::OneMinusSrcAlpha}) return BlendKind::Over;
    if (blend == BlendFunc{F::SrcAlpha, F::OneMinusSrcAlpha}) return BlendKind::StraightOver;
    if (blend == BlendFunc{F::SrcAlpha, F::One}) return BlendKind::AddAlpha;
    if (blend == BlendFunc{F::One, F::One}) return BlendKind::Add;
    if (blend == BlendFunc{F::Zero, F::OneMinusSrcAlpha}) return BlendKind::Erase;
    if (blend == BlendFunc{F::One, F::Zero}) return BlendKind::Copy;
    if (blend == BlendFunc{F::Zero, F::One}) return BlendKind::Keep;
    return BlendKind::Generic;
}

bool ignoresSource(BlendFunc blend)
{
    using F = BlendFactor;
    bool dstReadsSource = blend.dst == F::SrcColor || blend.dst == F::OneMinusSrcColor ||
                          blend.dst == F::SrcAlpha || blend.dst == F::OneMinusSrcAlpha;
    return blend.src == F::Zero && !dstReadsSource;
}

namespace {

// The factor (0..255) of one channel: `sc`/`dc` are that channel of source and target.
inline uint32_t factorValue(BlendFactor f, uint32_t sc, uint32_t sa, uint32_t dc, uint32_t da)
{
    switch (f) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 255;
    case BlendFactor::SrcColor: return sc;
    case BlendFactor::OneMinusSrcColor: return 255 - sc;
    case BlendFactor::SrcAlpha: return sa;
    case BlendFactor::OneMinusSrcAlpha: return 255 - sa;
    case BlendFactor::DstAlpha: return da;
    case BlendFactor::OneMinusDstAlpha: return 255 - da;
    case BlendFactor::DstColor: return dc;
    case BlendFactor::OneMinusDstColor: return 255 - dc;
    }
    return 0;
}

// round((s x fs + d x fd) / 255), clamped to 255 as GL clamps the blended value.
inline uint32_t blendChannel(uint32_t s, uint32_t fs, uint32_t d, uint32_t fd)
{
    uint32_t v = (s * fs + d * fd + 127) / 255;
    return v > 255 ? 255 : v;
}

inline uint32_t blendGenericPixel(BlendFunc blend, uint32_t s, uint32_t d)
{
    uint32_t sa = s >> 24, da = d >> 24, out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sc = (s >> shift) & 0xff, dc = (d >> shift) & 0xff;
        uint32_t fs = factorValue(blend.src, sc, sa, dc, da);
        uint32_t fd = factorValue(blend.dst, sc, sa, dc, da);
        out |= blendChannel(sc, fs, dc, fd) << shift;
    }
    return out;
}

inline uint32_t saturatingAdd(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t v = ((a >> shift) & 0xff) + ((b >> shift) & 0xff);
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

// Each channel times its own factor, all four factors in one packed pixel.
inline uint32_t scalePixel(uint32_t p, uint32_t factor)
{
    return mulDiv255(p & 0xff, factor) | mulDiv255((p >> 8) & 0xff, factor) << 8 |
           mulDiv255((p >> 16) & 0xff, factor) << 16 | mulDiv255(p >> 24, factor) << 24;
}

inline uint32_t blendScalar(BlendKind kind, BlendFunc blend, uint32_t s, uint32_t d)
{
    switch (kind) {
    case BlendKind::Over: return saturatingAdd(s, scalePixel(d, 255 - (s >> 24)));
    case BlendKind::StraightOver: {
        uint32_t sa = s >> 24, out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= blendChannel((s >> shift) & 0xff, sa, (d >> shift) & 0xff, 255 - sa) << shift;
        return out;
    }
    case BlendKind::AddAlpha: return saturatingAdd(d, scalePixel(s, s >> 24));
    case BlendKind::Add: return saturatingAdd(d, s);
    case BlendKind::Erase: return scalePixel(d, 255 - (s >> 24));
    case BlendKind::Copy: return s;
    case BlendKind::Keep: return d;
    case BlendKind::Generic: return blendGenericPixel(blend, s, d);
    }
    return d;
}

#if MOONPETAL_SSE2
// Exact round(x / 255) per 16-bit lane for x <= 65025.
inline __m128i div255(__m128i x)
{
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Each pixel's alpha in all four 16-bit lanes of that pixel: lanes 0..3 pixel 0, 4..7 pixel 1
// (`lo`) and pixels 2, 3 (`hi`).
inline void spreadAlpha(__m128i p, __m128i& lo, __m128i& hi)
{
    __m128i a = _mm_srli_epi32(p, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    lo = _mm_unpacklo_epi32(a, a);
    hi = _mm_unpackhi_epi32(a, a);
}

inline __m128i load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Four pixels of a fast blend kind; false when the kind has no vector body.
inline bool blend4(BlendKind kind, const uint32_t* src, uint32_t* dst)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi16(255);
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
    __m128i s = load4(src);
    switch (kind) {
    case BlendKind::Over: {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff) return true;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), alphaMask)) == 0xffff) {
            store4(dst, s);
            return true;
        }
        __m128i d = load4(dst), alo, ahi;
        spreadAlpha(s, alo, ahi);
        __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(ff, alo)));
        __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(ff, ahi)));
        store4(dst, _mm_adds_epu8(s, _mm_packus_epi16(lo, hi)));
        return true;
    }
    case BlendKind::StraightOver: {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), zero)) == 0xffff)
            return true;
        __m128i d = load4(dst), alo, ahi;
        spreadAlpha(s, alo, ahi);
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), alo),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(ff, alo)));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), ahi),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(ff, ahi)));
        store4(dst, _mm_packus_epi16(div255(lo), div255(hi)));
        return true;
    }
    case BlendKind::AddAlpha: {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), zero)) == 0xffff)
            return true;
        __m128i alo, ahi;
        spreadAlpha(s, alo, ahi);
        __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), alo));
        __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), ahi));
        store4(dst, _mm_adds_epu8(load4(dst), _mm_packus_epi16(lo, hi)));
        return true;
    }
    case BlendKind::Add: store4(dst, _mm_adds_epu8(load4(dst), s)); return true;
    case BlendKind::Erase: {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), zero)) == 0xffff)
            return true;
        __m128i d = load4(dst), alo, ahi;
        spreadAlpha(s, alo, ahi);
        __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(ff, alo)));
        __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(ff, ahi)));
        store4(dst, _mm_packus_epi16(lo, hi));
        return true;
    }
    case BlendKind::Copy: store4(dst, s); return true;
    default: return false;
    }
}
#endif

}  // namespace

void blendSpan(BlendKind kind, BlendFunc blend, const uint32_t* src, uint32_t* dst, int n)
{
    if (kind == BlendKind::Keep) return;
    int i = 0;
    if (kind == BlendKind::Over && hasAvx2()) i = blendOverAvx2(src, dst, n);
    else if (kind == BlendKind::Erase && hasAvx2()) i = blendEraseAvx2(src, dst, n);
#if MOONPETAL_SSE2
    if (kind != BlendKind::Generic) {
        for (; i + 4 <= n; i += 4) blend4(kind, src + i, dst + i);
    }
#endif
    for (; i < n; ++i) dst[i] = blendScalar(kind, blend, src[i], dst[i]);
}

namespace {

template <class F>
inline void forEachAlpha(uint32_t* dst, int n, F&& newAlpha)
{
    for (int i = 0; i < n; ++i) {
        uint32_t d = dst[i];
        dst[i] = (d & 0x00ffffffu) | newAlpha(i, d >> 24) << 24;
    }
}

}  // namespace

std::optional<AlphaKind> alphaKindOf(BlendFunc blend, bool withSource)
{
    using F = BlendFactor;
    if (blend == BlendFunc{F::Zero, F::OneMinusDstAlpha}) return AlphaKind::Brush;
    if (withSource && blend == BlendFunc{F::Zero, F::OneMinusSrcAlpha}) return AlphaKind::Erase;
    if (withSource && blend == BlendFunc{F::One, F::OneMinusSrcAlpha}) return AlphaKind::Restore;
    return std::nullopt;
}

namespace {

#if MOONPETAL_SSE2
// The alpha-only blends of the painting tools, four pixels at a time; returns the pixels done.
// Alphas sit in the low byte of 32-bit lanes, so 16-bit products never overflow.
int blendAlphaFast(BlendFunc blend, const uint8_t* srcAlpha, uint32_t* dst, int n)
{
    using enum AlphaKind;
    const std::optional<AlphaKind> found = alphaKindOf(blend, srcAlpha != nullptr);
    if (!found) return 0;
    const AlphaKind kind = *found;
    int i = hasAvx2() ? blendAlphaAvx2(kind, srcAlpha, dst, n) : 0;
    const __m128i ff = _mm_set1_epi32(255);
    const __m128i colour = _mm_set1_epi32(0x00ffffff);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        __m128i d = load4(dst + i);
        __m128i da = _mm_srli_epi32(d, 24), a;
        if (kind == Brush) {
            a = div255(_mm_mullo_epi16(da, _mm_sub_epi16(ff, da)));
        } else {
            int bytes;
            std::memcpy(&bytes, srcAlpha + i, 4);
            __m128i sa = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
            a = div255(_mm_mullo_epi16(da, _mm_sub_epi16(ff, sa)));
            if (kind == Restore) a = _mm_add_epi16(a, sa);
        }
        store4(dst + i, _mm_or_si128(_mm_and_si128(d, colour), _mm_slli_epi32(a, 24)));
    }
    return i;
}
#endif

}  // namespace

void blendAlphaSpan(BlendFunc blend, const uint8_t* srcAlpha, uint32_t* dst, int n)
{
    using F = BlendFactor;
#if MOONPETAL_SSE2
    if (int done = blendAlphaFast(blend, srcAlpha, dst, n)) {
        dst += done;
        if (srcAlpha) srcAlpha += done;
        n -= done;
    }
#endif
    if (!srcAlpha || blend.src == F::Zero) {
        // a = da x f(da): only the target's alpha takes part (the alpha channel of the target's
        // colour is its alpha too).
        switch (blend.dst) {
        case F::Zero: forEachAlpha(dst, n, [](int, uint32_t) { return 0u; }); return;
        case F::One: return;
        case F::DstAlpha:
        case F::DstColor: forEachAlpha(dst, n, [](int, uint32_t da) { return mulDiv255(da, da); }); return;
        case F::OneMinusDstAlpha:
        case F::OneMinusDstColor:
            forEachAlpha(dst, n, [](int, uint32_t da) { return mulDiv255(da, 255 - da); });
            return;
        default: break;  // source terms: handled below
        }
    }
    if (!srcAlpha) return;
    forEachAlpha(dst, n, [&](int i, uint32_t da) {
        uint32_t sa = srcAlpha[i];
        return blendChannel(sa, factorValue(blend.src, sa, sa, da, da), da,
                            factorValue(blend.dst, sa, sa, da, da));
    });
}

void mergeMasked(const uint32_t* blended, uint32_t* dst, int n, uint32_t mask)
{
    for (int i = 0; i < n; ++i) dst[i] = (blended[i] & mask) | (dst[i] & ~mask);
}

}  // namespace engine::render
