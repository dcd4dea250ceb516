// Span kernels of the CPU renderer: the inner loops that fetch a row of source colours and
// combine it with a row of the target. Internal to the render module.
//
// Pixels are packed premultiplied RGBA8 (r in the low byte, a in the high byte, see image.h).
// Every kernel works on `n` consecutive pixels. The portable loops here (span_kernels.cpp) are the
// reference; the vector bodies give exactly their values: four-pixel bodies in the 128-bit form
// (span_kernels_128.cpp: SSE4.1, NEON or WebAssembly SIMD128) and eight-pixel bodies for x86
// processors with AVX2 (span_kernels_avx2.cpp), each chosen at run time where the processor has it.
#pragma once

#include "engine/renderer.h"
#include "pixel_math.h"
#include "sample_table.h"
#include "vector_paths.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <type_traits>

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

// Whether draws skip the pixels whose samples read only zero texels: the `footprintCuts` switch
// of process_switches.h.
bool footprintCutsAllowed();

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

// Four-pixel bodies in the 128-bit vector form (span_kernels_128.cpp). Call only when `has128()`;
// each returns the number of leading pixels done, a multiple of 4.
int modulate128(const uint32_t* src, int n, uint32_t modulate, uint32_t* out);
// The length of the run of all-zero groups of four at the start (end) of p[0..n).
int zeroPrefix128(const uint32_t* p, int n);
int zeroSuffix128(const uint32_t* p, int n);
// Not for `Generic` (does nothing) or `Keep`.
int blend128(BlendKind kind, const uint32_t* src, uint32_t* dst, int n);
int blendAlpha128(AlphaKind kind, const uint8_t* srcAlpha, uint32_t* dst, int n);

// Eight-pixel bodies for processors with AVX2 (span_kernels_avx2.cpp). Call only when `hasAvx2()`;
// each returns the number of leading pixels done, a multiple of 8 (`blendAlphaAvx2` does all `n` of 8 or more).
int blendOverAvx2(const uint32_t* src, uint32_t* dst, int n);
int blendEraseAvx2(const uint32_t* src, uint32_t* dst, int n);
int blendAlphaAvx2(AlphaKind kind, const uint8_t* srcAlpha, uint32_t* dst, int n);
// A blit's row (see `blitRow`): each source pixel modulated, then added or laid over.
int blitRowAvx2(const uint32_t* src, uint32_t* dst, int n, uint32_t modulate, bool additive);
// Bilinear samples along a span with eight-pixel bodies, the same values as `bilinearTexel`, into
// `out`. Returns false, doing nothing, when the processor lacks AVX2 or the rectangle is narrower
// or lower than 2 texels.
bool sampleBilinearAvx2(const BilinearSource& src, const SampleSpan& span, int n, uint32_t modulate,
                        uint32_t* out);

// What the vector samplers share. The coordinates (16.16) a group of samples may span without
// clamps: the texels of the rectangle, or with a sample table of the whole picture, its border too.
struct UnclampedBounds {
    int64_t sLo, sHi, tLo, tHi;

    explicit UnclampedBounds(const BilinearSource& src)
        : sLo(int64_t(src.minX) << 16), sHi(int64_t(src.maxX) << 16), tLo(int64_t(src.minY) << 16),
          tHi(int64_t(src.maxY) << 16)
    {
        if (src.table && src.table->coversWhole(src.minX, src.minY, src.maxX, src.maxY)) {
            sLo = -65536, sHi = int64_t(src.table->width) << 16;
            tLo = -65536, tHi = int64_t(src.table->height) << 16;
        }
    }

    // Whether the samples (s, t) + i (ds, dt) for i in [0, count) all lie inside: the coordinates
    // are linear, so the two ends tell.
    bool contain(int64_t s, int64_t t, int64_t ds, int64_t dt, int count) const
    {
        const int64_t sEnd = s + int64_t(count - 1) * ds, tEnd = t + int64_t(count - 1) * dt;
        return s >= sLo && s < sHi && sEnd >= sLo && sEnd < sHi && t >= tLo && t < tHi && tEnd >= tLo && tEnd < tHi;
    }
};

// Calls `f` with the sampler's variant for this source and modulate colour as two
// std::integral_constant<bool> arguments: with a sample table, and modulated.
template <class F>
inline void withSamplerVariant(const BilinearSource& src, uint32_t modulate, F&& f)
{
    const bool table = src.table != nullptr, modulated = modulate != kOpaqueWhite;
    if (table && modulated)
        f(std::true_type{}, std::true_type{});
    else if (table)
        f(std::true_type{}, std::false_type{});
    else if (modulated)
        f(std::false_type{}, std::true_type{});
    else
        f(std::false_type{}, std::false_type{});
}

// One row of a draw for `sampleOverRowsAvx2`: `n` target pixels from `dst`, the first sampled at
// (s, t) in 16.16 fixed point.
// No member initialisers: a draw keeps a batch of these on the stack and fills each before use,
// and zeroing the batch for every small sprite showed in profiles.
struct RowSpan {
    uint32_t* dst;
    int32_t s, t;
    int n;
};
// What the vector samplers need of a row of samples that step exactly one texel per pixel along
// one source row pair (ds = 1.0, dt = 0: a picture not turned nor scaled across): the two source
// rows with the vertical weight, the horizontal weight all pixels share, and the pixels lo <= i < hi
// whose samples lie between the rectangle's first column and its last (left of it, so that each
// one's right neighbour is inside), pixel i sampling column `column` + i.
struct FlatRow {
    const uint32_t* top;
    const uint32_t* bottom;
    int fy, fx;
    int64_t lo, hi, column;

    FlatRow(const BilinearSource& src, int32_t s, int32_t t, int n)
    {
        t = std::clamp(t, int32_t(uint32_t(src.minY) << 16), int32_t(uint32_t(src.maxY) << 16));
        const int y0 = t >> 16;
        fy = (t >> 9) & 127, fx = (s >> 9) & 127;
        top = src.pixels + size_t(y0) * size_t(src.stride);
        bottom = y0 < src.maxY ? top + src.stride : top;
        lo = std::max<int64_t>(0, ((int64_t(src.minX) << 16) - s + 65535) >> 16);
        hi = std::min<int64_t>(n, ((int64_t(src.maxX) << 16) - s + 65535) >> 16);
        column = int64_t(s) >> 16;
    }
    // The byte weights (128 - fy, fy) of the upper and lower texel, as one 16-bit value.
    int16_t verticalWeights() const { return int16_t(fy << 8 | (128 - fy)); }
    // Whether pixels i .. i + count - 1 all lie between lo and hi.
    bool inside(int i, int count) const { return i >= lo && i + count <= hi; }
};

// Bilinear samples drawn over the target with premultiplied OVER in one pass, for many rows of
// one draw, which share the steps (ds, dt) along a row: the per-draw setup is paid once per call.
// Returns false, doing nothing, under the same conditions as `sampleBilinearAvx2`.
bool sampleOverRowsAvx2(const BilinearSource& src, int32_t ds, int32_t dt, uint32_t modulate, const RowSpan* rows,
                        int count);
// The same in the 128-bit form, four pixels at a time; call only when `has128()`.
bool sampleBilinear128(const BilinearSource& src, const SampleSpan& span, int n, uint32_t modulate, uint32_t* out);
bool sampleOverRows128(const BilinearSource& src, int32_t ds, int32_t dt, uint32_t modulate, const RowSpan* rows,
                       int count);

}  // namespace engine::render
