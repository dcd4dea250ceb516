// Span kernels of the CPU renderer: the inner loops that fetch a row of source colours and
// combine it with a row of the target. Internal to the render module.
//
// Pixels are packed premultiplied RGBA8 (r in the low byte, a in the high byte, see image.h).
// Every kernel works on `n` consecutive pixels. The blends have SSE2 bodies (the x86-64 baseline)
// with scalar tails; bilinear sampling has an AVX2 body chosen at run time and a scalar loop,
// both computing `bilinearTexel` exactly. Elsewhere the scalar loops do all the work.
#pragma once

#include "engine/renderer.h"
#include "pixel_math.h"
#include "sample_table.h"

#include <cstdint>
#include <optional>

namespace engine::render {

constexpr uint32_t kOpaqueWhite = 0xffffffffu;

inline uint32_t alphaOf(uint32_t p) { return p >> 24; }

// Multiplies each channel of `p` by the matching channel of `m`.
inline uint32_t modulatePixel(uint32_t p, uint32_t m)
{
    return mulDiv255(p & 0xff, m & 0xff) | mulDiv255((p >> 8) & 0xff, (m >> 8) & 0xff) << 8 |
           mulDiv255((p >> 16) & 0xff, (m >> 16) & 0xff) << 16 |
           mulDiv255(p >> 24, m >> 24) << 24;
}

// Texture coordinates of a span in 16.16 fixed point, in texel-centre space (texel i has its
// centre at i), and the texel rectangle samples are clamped to (inclusive bounds).
struct SampleSpan {
    int32_t s = 0, t = 0, ds = 0, dt = 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The picture a span samples: row 0, the row length in pixels, the texel rectangle samples are
// clamped to (inclusive bounds) and the picture's sample table when it has one.
struct BilinearSource {
    const uint32_t* pixels = nullptr;
    int stride = 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    const SampleTable* table = nullptr;
};

// The weighted sum of one channel (at bit `shift`) of a bilinear sample from the texels p00
// (upper left), p01 (upper right), p10, p11 with the weights fx, fy of the right and lower texels
// in 1/128: the channel value in 1/128, 0 to 255 x 128. Each column is mixed first, then the two
// columns, with the rounding the vector bodies use; every path gives exactly these values.
inline int32_t bilinearSum(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, int32_t fx, int32_t fy, int shift)
{
    int32_t left = int32_t((p00 >> shift) & 0xff) * (128 - fy) + int32_t((p10 >> shift) & 0xff) * fy;
    int32_t right = int32_t((p01 >> shift) & 0xff) * (128 - fy) + int32_t((p11 >> shift) & 0xff) * fy;
    // Arithmetic shifts: the difference may be negative and rounds toward minus infinity.
    return left + (((right - left) * fx + 64) >> 7);
}

// One bilinear sample (see `bilinearSum`), each channel rounded to the nearest whole value.
inline uint32_t bilinearTexel(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, int32_t fx, int32_t fy)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= uint32_t((bilinearSum(p00, p01, p10, p11, fx, fy, shift) + 64) >> 7) << shift;
    return out;
}

// A modulate colour folded into the rounding of bilinear samples, so that a modulated sample costs
// one multiply per channel instead of rounding, multiplying and dividing by 255 again. Channel c
// of a sample with weighted sum h (see `bilinearSum`) becomes ((h + bias[c]) x scale[c]) >> 16:
// the scale is m x 512 / 255 rounded and the bias centres the error of that rounding and of the
// truncation, so the result is within 0.63 of the exact h x m / (128 x 255) (rounding the sample
// first and then multiplying, as a separate pass would, is off by up to 1). A channel of 255
// gives exactly the unmodulated sample; an opaque texel gives exactly the modulate value.
struct FoldedModulate {
    uint16_t scale[4], bias[4];
};
FoldedModulate foldModulate(uint32_t modulate);

// One bilinear sample multiplied by the modulate colour folded into `f`.
inline uint32_t bilinearTexel(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, int32_t fx, int32_t fy,
                              const FoldedModulate& f)
{
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t h = uint32_t(bilinearSum(p00, p01, p10, p11, fx, fy, 8 * c));
        out |= ((h + f.bias[c]) * f.scale[c]) >> 16 << (8 * c);
    }
    return out;
}

// Bilinear samples of `image` along the span, multiplied by `modulate` as `foldModulate` does
// (skipped when it is opaque white), into `out`. `table` is the picture's sample table or null.
void sampleBilinear(const Image& image, const SampleSpan& span, int n, uint32_t modulate,
                    uint32_t* out, const SampleTable* table = nullptr);
// Source pixels multiplied by `modulate`.
void modulateSpan(const uint32_t* src, int n, uint32_t modulate, uint32_t* out);

// The index of the first (last) pixel of p[0..n) that is not all zero, or n (-1) when none is.
int firstNonZero(const uint32_t* p, int n);
int lastNonZero(const uint32_t* p, int n);

// Whether draws skip the pixels whose samples read only zero texels (on by default). Tests turn
// it off to hold the shortened rows against full ones.
bool footprintCutsAllowed();
void allowFootprintCuts(bool allowed);

// How a draw combines source and target, picked once per draw.
enum class BlendKind {
    Over,        // one, one minus source alpha
    StraightOver,  // source alpha, one minus source alpha
    AddAlpha,    // source alpha, one
    Add,         // one, one
    Erase,       // zero, one minus source alpha
    Copy,        // one, zero
    Keep,        // zero, one: the target stays as it is
    Generic,     // any other pair, per channel
};
BlendKind classify(BlendFunc blend);

// True when the result does not depend on the source colour (source factor zero, destination
// factor free of source terms): only the quad's coverage matters.
bool ignoresSource(BlendFunc blend);

// dst = blend(src, dst) on all four channels.
void blendSpan(BlendKind kind, BlendFunc blend, const uint32_t* src, uint32_t* dst, int n);
// Writes only the alpha channel: a = sa x srcFactor(alpha) + da x dstFactor(alpha). `srcAlpha`
// may be null when `ignoresSource(blend)`.
void blendAlphaSpan(BlendFunc blend, const uint8_t* srcAlpha, uint32_t* dst, int n);
// dst = (blended & mask) | (dst & ~mask), with `blended` already computed from the same dst.
void mergeMasked(const uint32_t* blended, uint32_t* dst, int n, uint32_t mask);

// The alpha-only blends of the painting tools that have vector bodies.
enum class AlphaKind {
    Brush,    // zero, one minus destination alpha: a = da (1 - da)
    Erase,    // zero, one minus source alpha: a = da (1 - sa)
    Restore,  // one, one minus source alpha: a = sa + da (1 - sa)
};

// The alpha-only blend of the painting tools that `blend` is, if any; `withSource` says whether the
// draw has source alphas.
std::optional<AlphaKind> alphaKindOf(BlendFunc blend, bool withSource);

// Eight-pixel bodies for processors with AVX2 (span_kernels_avx2.cpp). Call only when `hasAvx2()`;
// each returns the number of leading pixels done, a multiple of 8 (`blendAlphaAvx2` does all `n` of 8 or more).
bool hasAvx2();
// Turns the AVX2 bodies off (or back on) so that tests can hold them against the other paths.
void allowAvx2(bool allowed);
int blendOverAvx2(const uint32_t* src, uint32_t* dst, int n);
int blendEraseAvx2(const uint32_t* src, uint32_t* dst, int n);
int blendAlphaAvx2(AlphaKind kind, const uint8_t* srcAlpha, uint32_t* dst, int n);
// Bilinear samples along a span with eight-pixel bodies, the same values as `bilinearTexel`, into
// `out`. Returns false, doing nothing, when the processor lacks AVX2 or the rectangle is narrower
// or lower than 2 texels.
bool sampleBilinearAvx2(const BilinearSource& src, const SampleSpan& span, int n, uint32_t modulate,
                        uint32_t* out);

// One row of a draw for `sampleOverRowsAvx2`: `n` target pixels from `dst`, the first sampled at
// (s, t) in 16.16 fixed point.
// No member initialisers: a draw keeps a batch of these on the stack and fills each before use,
// and zeroing the batch for every small sprite showed in profiles.
struct RowSpan {
    uint32_t* dst;
    int32_t s, t;
    int n;
};
// Bilinear samples drawn over the target with premultiplied OVER in one pass, for many rows of
// one draw, which share the steps (ds, dt) along a row: the per-draw setup is paid once per call.
// Returns false, doing nothing, under the same conditions as `sampleBilinearAvx2`.
bool sampleOverRowsAvx2(const BilinearSource& src, int32_t ds, int32_t dt, uint32_t modulate, const RowSpan* rows,
                        int count);

}  // namespace engine::render
