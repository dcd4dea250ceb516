// Quad rasterisation: from a transformed rectangle to spans of target pixels, and the choice of
// the span kernels that fill them.
//
// Each row of the target is intersected with the quad analytically: the inverse transform maps
// a pixel centre to source coordinates (u, v), which are linear along the row, so the pixels with
// u and v inside the source rectangle form one interval found by two divisions per edge pair.
// Sampling then walks the interval in 16.16 fixed point.
#include "engine/renderer.h"

#include "span_kernels.h"

#include <algorithm>
#include <cmath>
#include <optional>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MOONPETAL_AVX2 1
#endif

namespace engine {

using namespace render;

namespace {

// Chunks keep the scratch rows in the first-level cache.
constexpr int kChunk = 256;
// Beyond this many texels per target pixel (or a target coordinate this far out) a quad is
// degenerate: it covers at most a pixel or lies far off the target, and fixed point would overflow.
constexpr double kMaxTexelsPerPixel = 4096.0;
constexpr double kMaxCoordinate = 1.0e7;
// Pictures with fewer texels than this are drawn without looking for their transparent surround.
constexpr double kMinFootprintTexels = 4096;
// Offsets closer than this to a whole pixel sample with zero weight on the neighbour texel.
constexpr double kWholePixel = 1.0 / 512.0;

uint32_t packColor(Color4B c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

uint32_t maskBits(ColorMask m)
{
    return (m.r ? 0x000000ffu : 0u) | (m.g ? 0x0000ff00u : 0u) | (m.b ? 0x00ff0000u : 0u) |
           (m.a ? 0xff000000u : 0u);
}

// 16.16 fixed point, rounded (the values are bounded by the source size). The offset keeps the
// value positive so that the conversion's truncation rounds it, without a call to floor.
int32_t toFixed(double v)
{
    constexpr double kOffset = 17592186044416.0;  // 2^44
    return int32_t(int64_t(v * 65536.0 + (kOffset + 0.5)) - int64_t(kOffset));
}

bool nearWhole(double v) { return std::abs(v - std::round(v)) < kWholePixel; }

// Row crossings are clamped to this many pixels either side of the target, and offset by this
// much (2^43) so that truncation rounds them.
constexpr double kMaxCrossing = 1.0e9;
constexpr double kCrossingOffset = 8796093022208.0;

// Where a quad's edge crosses a row: the pixel index x (centre x + 0.5) at which one texture
// coordinate, linear along the row, reaches a bound, as A + B cy for the row's centre cy.
//
// Two quads that share an edge compute the crossing through different inverse transforms; the
// crossing is snapped to 1/4096 pixel so both see the same value, and the half-open rule then gives
// a pixel centre on the edge to exactly one of them. The snapped value, in 1/4096 units, becomes
// the first pixel inside by one shift: ceil for a rising coordinate, floor + 1 for a falling one.
struct EdgeCrossing {
    double a, b;
    int64_t bias;
    // The same crossing for the vector body (see `crossingsAvx2`): a and b in 1/4096 pixel, and
    // the bias less the offset that keeps the truncation's operand positive.
    double a4096, b4096, shift;

    // Unset, as the limits that hold it (see `CoordinateLimits`).
    EdgeCrossing() = default;
    // The coordinate is base0 + k x + rowSlope cy along a row; the edge is where it equals `bound`.
    EdgeCrossing(double base0, double k, double rowSlope, double bound, bool rising)
        : a((bound - base0) / k), b(-rowSlope / k), bias(rising ? 4095 : 4096), a4096(a * 4096.0), b4096(b * 4096.0),
          shift(double(bias) - kCrossingOffset)
    {
    }

    int64_t at(double cy) const
    {
        // Clamped far outside any target; the offset keeps the value positive so that truncation
        // rounds it (to nearest) without a branch.
        double q = std::clamp(a + b * cy, -kMaxCrossing, kMaxCrossing) * 4096.0 + (kCrossingOffset + 0.5);
        return (int64_t(q) - int64_t(kCrossingOffset) + bias) >> 12;
    }
};

// The pixels of one row with lo <= coordinate < hi for one texture coordinate.
// No member initialisers: a draw keeps its limits on the stack and sets each one it uses in
// place, and copying or zeroing them for every small sprite showed in profiles.
struct CoordinateLimits {
    bool constantAlongRow;
    double base0, rowSlope, lo, hi;
    EdgeCrossing first, last;

    // The coordinate is b0 + k x + slope cy along a row.
    void set(double b0, double k, double slope, double l, double h)
    {
        constantAlongRow = k == 0, base0 = b0, rowSlope = slope, lo = l, hi = h;
        if (k > 0) first = {b0, k, slope, l, true}, last = {b0, k, slope, h, true};
        if (k < 0) first = {b0, k, slope, h, false}, last = {b0, k, slope, l, false};
    }

    void limit(double cy, int64_t& x0, int64_t& x1) const
    {
        if (constantAlongRow) {
            double v = base0 + rowSlope * cy;
            if (v < lo || v >= hi) x1 = x0;
            return;
        }
        x0 = std::max(x0, first.at(cy));
        x1 = std::min(x1, last.at(cy));
    }
};

// The pixels [lo, hi) of four consecutive rows, narrowed by each of `limits` in turn.
constexpr int kRowBlock = 4;
struct RowBlock {
    int32_t lo[kRowBlock], hi[kRowBlock];
};

void limitRowsScalar(const CoordinateLimits* limits, int count, double cy0, RowBlock& rows)
{
    for (int r = 0; r < kRowBlock; ++r) {
        int64_t x0 = rows.lo[r], x1 = rows.hi[r];
        for (int i = 0; i < count; ++i) limits[i].limit(cy0 + r, x0, x1);
        rows.lo[r] = int32_t(x0), rows.hi[r] = int32_t(x1);
    }
}

#if MOONPETAL_AVX2
#define MOONPETAL_TARGET_AVX2 __attribute__((target("avx2")))

// `EdgeCrossing::at` for four rows (cy in the lanes), the same values, given b x 4096 x cy. Every
// step is exact in doubles: scaling by 4096 before or after the sum changes no bit (a power of
// two), the truncation is a floor of a positive value, and adding the integer bias to the floored
// value and dividing by 4096 is one floor of the exact sum, which fits a double's mantissa.
// Without `kClamp` the caller knows that the crossing stays inside the clamp for these rows.
template <bool kClamp>
MOONPETAL_TARGET_AVX2 inline __m128i crossingsAvx2(const EdgeCrossing& e, __m256d bcy)
{
    __m256d q = _mm256_add_pd(_mm256_set1_pd(e.a4096), bcy);
    if constexpr (kClamp)
        q = _mm256_min_pd(_mm256_max_pd(q, _mm256_set1_pd(-kMaxCrossing * 4096.0)), _mm256_set1_pd(kMaxCrossing * 4096.0));
    q = _mm256_add_pd(q, _mm256_set1_pd(kCrossingOffset + 0.5));
    q = _mm256_mul_pd(_mm256_add_pd(q, _mm256_set1_pd(e.shift)), _mm256_set1_pd(1.0 / 4096.0));
    return _mm256_cvtpd_epi32(_mm256_floor_pd(q));
}

// Narrows the pixels [lo, hi) of four rows (cy in the lanes) by each of `limits` in turn. The two
// crossings of one coordinate share their slope (b is -rowSlope / k for both), so its product
// with cy is found once.
template <bool kClamp = true>
MOONPETAL_TARGET_AVX2 inline void narrowAvx2(const CoordinateLimits* limits, int count, __m256d cy, __m128i& lo,
                                             __m128i& hi)
{
    for (int i = 0; i < count; ++i) {
        const CoordinateLimits& l = limits[i];
        if (l.constantAlongRow) {
            const __m256d v = _mm256_add_pd(_mm256_set1_pd(l.base0), _mm256_mul_pd(_mm256_set1_pd(l.rowSlope), cy));
            const int outside = _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(v, _mm256_set1_pd(l.lo), _CMP_LT_OQ),
                                                                _mm256_cmp_pd(v, _mm256_set1_pd(l.hi), _CMP_GE_OQ)));
            const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
            const __m128i empty = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(outside), bits), bits);
            hi = _mm_blendv_epi8(hi, lo, empty);
            continue;
        }
        const __m256d bcy = _mm256_mul_pd(_mm256_set1_pd(l.first.b4096), cy);
        lo = _mm_max_epi32(lo, crossingsAvx2<kClamp>(l.first, bcy));
        hi = _mm_min_epi32(hi, crossingsAvx2<kClamp>(l.last, bcy));
    }
}

// Whether the crossings of `limits` stay well inside the clamp for rows with |cy| <= cyMax, so
// that the vector body may leave the clamp out.
bool crossingsUnclamped(const CoordinateLimits* limits, int count, double cyMax)
{
    constexpr double kSafe = kMaxCrossing * 4096.0 * 0.5;
    for (int i = 0; i < count; ++i) {
        const CoordinateLimits& l = limits[i];
        if (l.constantAlongRow) continue;
        for (const EdgeCrossing* e : {&l.first, &l.last})
            if (!(std::abs(e->a4096) + std::abs(e->b4096) * cyMax < kSafe)) return false;
    }
    return true;
}

MOONPETAL_TARGET_AVX2 inline __m256d rowCentresAvx2(double cy0)
{
    return _mm256_add_pd(_mm256_set1_pd(cy0), _mm256_setr_pd(0, 1, 2, 3));
}

// The same values as `limitRowsScalar`, the four rows in the lanes of one vector.
MOONPETAL_TARGET_AVX2 void limitRowsAvx2(const CoordinateLimits* limits, int count, double cy0, RowBlock& rows)
{
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.lo));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.hi));
    narrowAvx2(limits, count, rowCentresAvx2(cy0), lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.lo), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.hi), hi);
}

// What the fused rows of one draw need to find four rows at once: the quad's limits, the cut of
// its transparent surround, the inverse transform and the fixed-point steps along a row.
struct FusedRowSetup {
    const CoordinateLimits* quad;  // two: u and v
    const CoordinateLimits* cut;
    int cutCount;
    int width;
    bool unclamped;  // see `crossingsUnclamped`
    double ia, ib, ic, id, itx, ity;
    int32_t ds, dt;
};

// Four rows of a fused draw: the first pixel drawn, how many (none when not positive), and the
// fixed-point sample position there.
struct FusedRows {
    alignas(16) int32_t begin[kRowBlock], n[kRowBlock], s[kRowBlock], t[kRowBlock];
};

// 16.16 fixed point of four values, as `toFixed`.
MOONPETAL_TARGET_AVX2 inline __m128i toFixedAvx2(__m256d v)
{
    constexpr double kOffset = 17592186044416.0;  // 2^44, as in toFixed
    const __m256d q = _mm256_floor_pd(_mm256_add_pd(_mm256_mul_pd(v, _mm256_set1_pd(65536.0)),
                                                    _mm256_set1_pd(kOffset + 0.5)));
    return _mm256_cvtpd_epi32(_mm256_sub_pd(q, _mm256_set1_pd(kOffset)));
}

// The rows of `rasterize`'s loop for four rows at once, with the same values: the row between the
// quad's edges, then the cut of the surround, and the walk that starts at the quad's edge (so that
// the cut changes no sample) moved on to the first pixel drawn.
template <bool kClamp>
MOONPETAL_TARGET_AVX2 inline void fusedRowsAvx2(const FusedRowSetup& f, double cy0, FusedRows& out)
{
    const __m256d cy = rowCentresAvx2(cy0);
    __m128i lo = _mm_setzero_si128(), hi = _mm_set1_epi32(f.width);
    narrowAvx2<kClamp>(f.quad, 2, cy, lo, hi);
    const __m128i walkBegin = lo;
    narrowAvx2<kClamp>(f.cut, f.cutCount, cy, lo, hi);
    // ia cx + ic cy + itx - 0.5 at cx = walkBegin + 0.5, in the order the scalar loop sums it.
    const __m256d cx = _mm256_add_pd(_mm256_cvtepi32_pd(walkBegin), _mm256_set1_pd(0.5));
    auto walk = [&](double kx, double ky, double k0) MOONPETAL_TARGET_AVX2 {
        __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kx), cx), _mm256_mul_pd(_mm256_set1_pd(ky), cy));
        return toFixedAvx2(_mm256_sub_pd(_mm256_add_pd(v, _mm256_set1_pd(k0)), _mm256_set1_pd(0.5)));
    };
    const __m128i skip = _mm_sub_epi32(lo, walkBegin);
    const __m128i s = _mm_add_epi32(walk(f.ia, f.ic, f.itx), _mm_mullo_epi32(skip, _mm_set1_epi32(f.ds)));
    const __m128i t = _mm_add_epi32(walk(f.ib, f.id, f.ity), _mm_mullo_epi32(skip, _mm_set1_epi32(f.dt)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.begin), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.n), _mm_sub_epi32(hi, lo));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.s), s);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.t), t);
}

MOONPETAL_TARGET_AVX2 void fusedRowsAvx2(const FusedRowSetup& f, double cy0, FusedRows& out)
{
    if (f.unclamped) return fusedRowsAvx2<false>(f, cy0, out);
    fusedRowsAvx2<true>(f, cy0, out);
}
#endif

void limitRows(bool avx2, const CoordinateLimits* limits, int count, double cy0, RowBlock& rows)
{
#if MOONPETAL_AVX2
    if (avx2) return limitRowsAvx2(limits, count, cy0, rows);
#else
    (void)avx2;
#endif
    limitRowsScalar(limits, count, cy0, rows);
}

}  // namespace

BlendFunc BlendFunc::fromGl(uint32_t src, uint32_t dst)
{
    auto valid = [](uint32_t f) { return f == 0 || f == 1 || (f >= 0x0300 && f <= 0x0307); };
    if (!valid(src) || !valid(dst)) return premultipliedAlpha();
    return {BlendFactor(src), BlendFactor(dst)};
}

// One draw: the source rectangle (in source space), where it goes, and what fills it.
struct Renderer::Quad {
    AffineTransform toTarget;
    Rect source;
    const Image* image = nullptr;  // null: a solid colour
    uint32_t color = kOpaqueWhite;  // modulate colour, or the solid colour
    BlendFunc blend;
};

Renderer::Renderer(Image& target) : m_target(target) {}

void Renderer::clear(Color4B color)
{
    m_target.fill(color.r, color.g, color.b, color.a);
}

void Renderer::drawImage(const Image& image, const Rect& source, const AffineTransform& imageToTarget,
                         Color4B modulate, BlendFunc blend)
{
    if (image.empty() || &image == &m_target) return;
    Rect clipped = source;
    float x0 = std::max(0.0f, source.getMinX()), y0 = std::max(0.0f, source.getMinY());
    float x1 = std::min(float(image.width()), source.getMaxX());
    float y1 = std::min(float(image.height()), source.getMaxY());
    if (!(x1 > x0 && y1 > y0)) return;
    clipped = Rect(x0, y0, x1 - x0, y1 - y0);
    Quad quad;
    quad.toTarget = imageToTarget;
    quad.source = clipped;
    quad.image = &image;
    quad.color = packColor(modulate);
    quad.blend = blend;
    rasterize(quad);
}

void Renderer::fillQuad(const AffineTransform& unitToTarget, Color4B color, BlendFunc blend)
{
    Quad quad;
    quad.toTarget = unitToTarget;
    quad.source = Rect(0, 0, 1, 1);
    quad.color = packColor(color);
    quad.blend = blend;
    rasterize(quad);
}

void Renderer::rasterize(const Quad& quad)
{
    const int width = m_target.width(), height = m_target.height();
    if (width == 0 || height == 0) return;
    const BlendKind kind = classify(quad.blend);
    const uint32_t mask = maskBits(m_mask);
    if (kind == BlendKind::Keep || mask == 0) return;
    // A fully transparent modulate colour makes every source pixel zero, which these blends
    // leave the target unchanged by.
    if (quad.color == 0 && (kind == BlendKind::Over || kind == BlendKind::StraightOver ||
                            kind == BlendKind::AddAlpha || kind == BlendKind::Add ||
                            kind == BlendKind::Erase))
        return;

    // Target to source, in double so long rows stay exact.
    const AffineTransform& m = quad.toTarget;
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    if (!std::isfinite(det) || det == 0) return;
    const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
    const double itx = (double(m.c) * m.ty - double(m.d) * m.tx) / det;
    const double ity = (double(m.b) * m.tx - double(m.a) * m.ty) / det;
    if (!std::isfinite(itx) || !std::isfinite(ity)) return;
    if (std::max({std::abs(ia), std::abs(ib), std::abs(ic), std::abs(id)}) > kMaxTexelsPerPixel)
        return;

    const double u0 = quad.source.getMinX(), u1 = quad.source.getMaxX();
    const double v0 = quad.source.getMinY(), v1 = quad.source.getMaxY();

    // Rows whose centres the quad's bounding box reaches.
    double minY = 1e300, maxY = -1e300;
    for (double cu : {u0, u1}) {
        for (double cv : {v0, v1}) {
            double y = m.b * cu + m.d * cv + double(m.ty);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (!(std::abs(minY) < kMaxCoordinate && std::abs(maxY) < kMaxCoordinate)) return;
    int rowBegin = std::max(0, int(std::ceil(minY - 0.5)));
    int rowEnd = std::min(height, int(std::floor(maxY - 0.5)) + 1);
    if (m_circle) {
        rowBegin = std::max(rowBegin, int(std::ceil(m_circle->first.y - m_circle->second - 0.5)));
        rowEnd = std::min(rowEnd, int(std::floor(m_circle->first.y + m_circle->second - 0.5)) + 1);
    }
    if (rowBegin >= rowEnd) return;

    // What fills the spans.
    const bool needSource = !ignoresSource(quad.blend);
    const bool alphaOnly = mask == 0xff000000u;
    const bool avx2 = hasAvx2();
    // Alpha-only blends with a vector body go straight to it (brush dabs are many short rows).
    const std::optional<AlphaKind> fastAlpha =
        alphaOnly && avx2 ? alphaKindOf(quad.blend, needSource) : std::nullopt;
    const bool solid = quad.image == nullptr;
    const Image* image = quad.image;
    bool wholePixelCopy = false;
    SampleSpan sample;
    if (image && needSource) {
        sample.minX = int(std::floor(u0));
        sample.maxX = std::max(sample.minX, int(std::ceil(u1)) - 1);
        sample.minY = int(std::floor(v0));
        sample.maxY = std::max(sample.minY, int(std::ceil(v1)) - 1);
        wholePixelCopy = std::abs(ia - 1) < 1e-6 && std::abs(id - 1) < 1e-6 &&
                         std::abs(ib) < 1e-6 && std::abs(ic) < 1e-6 && nearWhole(itx) &&
                         nearWhole(ity);
    }
    BilinearSource bilinear;
    if (image) {
        bilinear.pixels = image->row(0);
        bilinear.stride = image->width();
        bilinear.minX = sample.minX, bilinear.minY = sample.minY;
        bilinear.maxX = sample.maxX, bilinear.maxY = sample.maxY;
        // Only the vector sampler reads the table.
        if (needSource && !wholePixelCopy && avx2) bilinear.table = sampleTableFor(*image);
    }
    // Premultiplied OVER of a sampled picture, the common case, samples and blends in one pass.
    const bool fusedOver = image && needSource && !wholePixelCopy && kind == BlendKind::Over &&
                           mask == 0xffffffffu && avx2 && sample.maxX > sample.minX &&
                           sample.maxY > sample.minY;
    sample.ds = toFixed(ia);
    sample.dt = toFixed(ib);
    const int copyDx = wholePixelCopy ? int(std::lround(itx)) : 0;
    const int copyDy = wholePixelCopy ? int(std::lround(ity)) : 0;

    if (int(m_span.size()) < kChunk) m_span.resize(kChunk);
    if (int(m_masked.size()) < kChunk) m_masked.resize(kChunk);
    if (int(m_alphaSpan.size()) < kChunk) m_alphaSpan.resize(kChunk);
    if (solid) std::fill_n(m_span.data(), kChunk, quad.color);
    const bool solidFill =
        solid && mask == 0xffffffffu &&
        (kind == BlendKind::Copy || (kind == BlendKind::Over && alphaOf(quad.color) == 255));

    // Along a row u = ia x + (ia / 2 + itx) + ic cy, and v likewise.
    CoordinateLimits quadLimits[2];
    quadLimits[0].set(ia * 0.5 + itx, ia, ic, u0, u1);
    quadLimits[1].set(ib * 0.5 + ity, ib, id, v0, v1);

    // Blends that leave the target as it is where the source is zero need not visit the pixels
    // whose samples read only zero texels: the transparent surround of a sprite. Those pixels are
    // cut off each row by the octagon around the texels that are not zero, widened by a margin
    // that covers the bilinear footprint (a texel reaches samples up to one texel away) and the
    // clamp to the rectangle (up to half a texel), in texture coordinates u = column + 0.5.
    CoordinateLimits footprintLimits[4];
    int footprintCount = 0;
    const bool zeroKeepsTarget = kind == BlendKind::Over || kind == BlendKind::StraightOver ||
                                 kind == BlendKind::AddAlpha || kind == BlendKind::Add || kind == BlendKind::Erase;
    // A picture with a sample table keeps the footprint of all its texels. Otherwise the scan pays
    // off when the picture has no more texels than the draw covers pixels, and not for small
    // pictures: there (measured on 40 x 40 sprites) the scan and the extra bounds per row cost
    // more than the few pixels they save.
    const double texels = double(sample.maxX - sample.minX + 1) * double(sample.maxY - sample.minY + 1);
    const double covered = std::abs(double(m.a) * m.d - double(m.b) * m.c) * (u1 - u0) * (v1 - v0);
    const bool keptFootprint =
        bilinear.table && bilinear.table->coversWhole(sample.minX, sample.minY, sample.maxX, sample.maxY);
    if (image && needSource && !wholePixelCopy && zeroKeepsTarget && footprintCutsAllowed() &&
        (keptFootprint || (texels >= kMinFootprintTexels && texels <= 2 * covered + 1024))) {
        const Footprint f = keptFootprint ? bilinear.table->footprint
                                : findFootprint(*image, sample.minX, sample.minY, sample.maxX, sample.maxY);
        if (!f.any) return;
        // A texel at column x reaches samples at u in (x - 0.5, x + 1.5), and the clamp moves a
        // sample by at most half a texel: u in [x - 1, x + 2] covers both (and y alike).
        const double bu = ia * 0.5 + itx, bv = ib * 0.5 + ity;
        auto add = [&](double base0, double k, double slope, double lo, double hi, double full) {
            // Only bounds that cut off at least a texel's worth are worth their cost per row.
            // A quarter texel of slack on each side absorbs rounding in the row crossings.
            if (hi - lo < full - 1) footprintLimits[footprintCount++].set(base0, k, slope, lo - 0.25, hi + 0.25);
        };
        const double w = sample.maxX - sample.minX + 1, h = sample.maxY - sample.minY + 1;
        add(bu, ia, ic, f.xMin - 1.0, f.xMax + 2.0, w + 2);
        add(bv, ib, id, f.yMin - 1.0, f.yMax + 2.0, h + 2);
        add(bu + bv, ia + ib, ic + id, f.pMin - 2.0, f.pMax + 4.0, w + h + 4);
        add(bu - bv, ia - ib, ic - id, f.qMin - 3.0, f.qMax + 3.0, w + h + 4);
    }
    // Rows of the fused path are collected and drawn together, so the vector setup is paid once
    // per batch rather than per row.
    constexpr int kRowBatch = 64;
    RowSpan rows[kRowBatch];
    int rowCount = 0;
#if MOONPETAL_AVX2
    // Without a round clip, the fused path finds its rows four at a time in vectors: the edges,
    // the cut and the start of each row's walk together, the values of the loop below.
    if (fusedOver && !m_circle) {
        // The last block may reach three rows past the end.
        const double cyMax = std::max(std::abs(rowBegin + 0.5), std::abs(rowEnd + 3.5));
        const bool unclamped = crossingsUnclamped(quadLimits, 2, cyMax) &&
                               crossingsUnclamped(footprintLimits, footprintCount, cyMax);
        const FusedRowSetup setup{quadLimits, footprintLimits, footprintCount, width, unclamped,
                                  ia, ib, ic, id, itx, ity, sample.ds, sample.dt};
        // One pointer for the whole draw: each row pointer taken from the target counts as a change.
        uint32_t* const pixels = m_target.row(0);
        for (int y = rowBegin; y < rowEnd; y += kRowBlock) {
            FusedRows block;
            fusedRowsAvx2(setup, y + 0.5, block);
            const int count = std::min(kRowBlock, rowEnd - y);
            for (int r = 0; r < count; ++r) {
                if (block.n[r] <= 0) continue;
                rows[rowCount++] = {pixels + size_t(y + r) * size_t(width) + block.begin[r], block.s[r], block.t[r],
                                    block.n[r]};
            }
            if (rowCount > kRowBatch - kRowBlock) {
                sampleOverRowsAvx2(bilinear, sample.ds, sample.dt, quad.color, rows, rowCount);
                rowCount = 0;
            }
        }
        if (rowCount > 0) sampleOverRowsAvx2(bilinear, sample.ds, sample.dt, quad.color, rows, rowCount);
        return;
    }
#endif
    // Row extents are found four rows at a time: first the quad's own edges, then the cut of the
    // transparent surround.
    RowBlock block{}, cut{};
    for (int y = rowBegin; y < rowEnd; ++y) {
        const int r = (y - rowBegin) % kRowBlock;
        if (r == 0) {
            std::fill_n(block.lo, kRowBlock, 0);
            std::fill_n(block.hi, kRowBlock, width);
            limitRows(avx2, quadLimits, 2, y + 0.5, block);
            cut = block;
            if (footprintCount > 0) limitRows(avx2, footprintLimits, footprintCount, y + 0.5, cut);
        }
        const double cy = y + 0.5;
        int64_t xa = block.lo[r], xb = block.hi[r];
        int64_t cutBegin = cut.lo[r], cutEnd = cut.hi[r];
        if (m_circle) {
            double dy = cy - m_circle->first.y, rad = m_circle->second;
            if (dy * dy >= rad * rad) continue;
            double half = std::sqrt(rad * rad - dy * dy);
            const int64_t circleBegin = int64_t(std::ceil(m_circle->first.x - half - 0.5));
            const int64_t circleEnd = int64_t(std::floor(m_circle->first.x + half - 0.5)) + 1;
            xa = std::max(xa, circleBegin), xb = std::min(xb, circleEnd);
            cutBegin = std::max(cutBegin, circleBegin), cutEnd = std::min(cutEnd, circleEnd);
        }
        // Sampling walks the row in fixed point from here, whether or not the transparent
        // surround is cut off, so the cut changes no sample.
        const int64_t walkBegin = xa;
        xa = std::max(xa, cutBegin), xb = std::min(xb, cutEnd);
        if (!(xa < xb)) continue;
        const int spanBegin = int(xa), spanEnd = int(xb);
        uint32_t* dstRow = m_target.row(y);
        // The fixed-point sample position at target pixel x of this row.
        int32_t walkS = 0, walkT = 0;
        if (image && needSource && !wholePixelCopy) {
            const double cx = double(walkBegin) + 0.5;
            walkS = toFixed(ia * cx + ic * cy + itx - 0.5);
            walkT = toFixed(ib * cx + id * cy + ity - 0.5);
        }
        auto walkAt = [&](int x, int32_t start, int32_t step) {
            return int32_t(uint32_t(start) + uint32_t(int64_t(x) - walkBegin) * uint32_t(step));
        };
        if (fusedOver) {
            rows[rowCount++] = {dstRow + spanBegin, walkAt(spanBegin, walkS, sample.ds), walkAt(spanBegin, walkT, sample.dt),
                                spanEnd - spanBegin};
            if (rowCount == kRowBatch) {
                sampleOverRowsAvx2(bilinear, sample.ds, sample.dt, quad.color, rows, rowCount);
                rowCount = 0;
            }
            continue;
        }

        for (int x = spanBegin; x < spanEnd; x += kChunk) {
            const int n = std::min(kChunk, spanEnd - x);
            uint32_t* dst = dstRow + x;

            if (solidFill) {
                std::fill_n(dst, n, quad.color);
                continue;
            }

            // Source colours (or alpha) of the chunk.
            const uint32_t* src = m_span.data();
            const uint8_t* srcAlpha = nullptr;
            if (needSource && !solid) {
                if (wholePixelCopy) {
                    int sy = std::clamp(y + copyDy, sample.minY, sample.maxY);
                    const uint32_t* row = image->row(sy);
                    int sx = std::clamp(x + copyDx, sample.minX, sample.maxX);
                    int count = std::min(n, sample.maxX - sx + 1);
                    // The span computation keeps sx + n inside the source; a count short of n
                    // can only come from rounding at the very edge.
                    if (count == n && quad.color == kOpaqueWhite && !alphaOnly) {
                        src = row + sx;
                    } else {
                        for (int i = 0; i < n; ++i)
                            m_span[i] = row[std::min(sx + i, sample.maxX)];
                        if (quad.color != kOpaqueWhite)
                            modulateSpan(m_span.data(), n, quad.color, m_span.data());
                    }
                    if (alphaOnly) {
                        for (int i = 0; i < n; ++i) m_alphaSpan[i] = uint8_t(m_span[i] >> 24);
                        srcAlpha = m_alphaSpan.data();
                    }
                } else {
                    // Each chunk continues the row's fixed-point walk, as the vector path walks
                    // a whole row, so both give the same samples however long the row is.
                    sample.s = walkAt(x, walkS, sample.ds);
                    sample.t = walkAt(x, walkT, sample.dt);
                    // Alpha-only draws sample whole texels too: the vector sampler does four
                    // channels for about the price of one.
                    sampleBilinear(*image, sample, n, quad.color, m_span.data(), bilinear.table);
                    if (alphaOnly) {
                        for (int i = 0; i < n; ++i) m_alphaSpan[i] = uint8_t(m_span[i] >> 24);
                        srcAlpha = m_alphaSpan.data();
                    }
                }
            } else if (needSource && alphaOnly) {
                std::fill_n(m_alphaSpan.data(), n, uint8_t(quad.color >> 24));
                srcAlpha = m_alphaSpan.data();
            }

            if (alphaOnly) {
                if (fastAlpha && n >= 8)
                    blendAlphaAvx2(*fastAlpha, srcAlpha, dst, n);
                else
                    blendAlphaSpan(quad.blend, srcAlpha, dst, n);
            } else if (mask == 0xffffffffu) {
                blendSpan(kind, quad.blend, src, dst, n);
            } else {
                std::copy_n(dst, n, m_masked.data());
                blendSpan(kind, quad.blend, src, m_masked.data(), n);
                mergeMasked(m_masked.data(), dst, n, mask);
            }
        }
    }
    if (rowCount > 0) sampleOverRowsAvx2(bilinear, sample.ds, sample.dt, quad.color, rows, rowCount);
}

}  // namespace engine
