#include "span_kernels.h"

#include "engine/process_switches.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {
bool g_vector128Allowed = true;

// Whether this build and processor run the 128-bit bodies: SSE4.1 on x86 (asked of the processor),
// NEON on arm64 and SIMD128 in WebAssembly (part of the target).
bool vector128Available()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("sse4.1");
#elif defined(__aarch64__) || defined(__wasm_simd128__)
    return true;
#else
    return false;
#endif
}
}  // namespace

bool has128()
{
    static const bool has = vector128Available();
    return has && g_vector128Allowed;
}

void allow128(bool allowed) { g_vector128Allowed = allowed; }

const char* vector128Name()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return "SSE4.1";
#elif defined(__aarch64__)
    return "NEON";
#elif defined(__wasm_simd128__)
    return "SIMD128";
#else
    return "none";
#endif
}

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
    if (has128() && sampleBilinear128(src, span, n, modulate, out)) return;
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
    int i = has128() ? modulate128(src, n, modulate, out) : 0;
    for (; i < n; ++i) out[i] = modulatePixel(src[i], modulate);
}

bool footprintCutsAllowed() { return processSwitches().footprintCuts; }

int firstNonZero(const uint32_t* p, int n)
{
    int i = has128() ? zeroPrefix128(p, n) : 0;
    while (i < n && p[i] == 0) ++i;
    return i;
}

int lastNonZero(const uint32_t* p, int n)
{
    int i = n - (has128() ? zeroSuffix128(p, n) : 0);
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

}  // namespace

void blendSpan(BlendKind kind, BlendFunc blend, const uint32_t* src, uint32_t* dst, int n)
{
    if (kind == BlendKind::Keep) return;
    int i = 0;
    if (kind == BlendKind::Over && hasAvx2()) i = blendOverAvx2(src, dst, n);
    else if (kind == BlendKind::Erase && hasAvx2()) i = blendEraseAvx2(src, dst, n);
    if (has128()) i += blend128(kind, src + i, dst + i, n - i);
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

void blendAlphaSpan(BlendFunc blend, const uint8_t* srcAlpha, uint32_t* dst, int n)
{
    using F = BlendFactor;
    // The alpha-only blends of the painting tools have vector bodies.
    if (const std::optional<AlphaKind> kind = alphaKindOf(blend, srcAlpha != nullptr)) {
        int done = hasAvx2() ? blendAlphaAvx2(*kind, srcAlpha, dst, n) : 0;
        if (has128()) done += blendAlpha128(*kind, srcAlpha ? srcAlpha + done : nullptr, dst + done, n - done);
        dst += done;
        if (srcAlpha) srcAlpha += done;
        n -= done;
    }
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
