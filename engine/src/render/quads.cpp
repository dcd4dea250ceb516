// Quad rasterisation: from a transformed rectangle to spans of target pixels, and the choice of
// the span kernels that fill them. A draw goes through four stages: it is classified (how it
// blends, what it reads, whether it can change a pixel at all), placed (the inverse transform and
// the rows it reaches), its spans are set up (the sampler, the quad's edges and the cut of the
// picture's transparent surround), and then its rows are found four at a time (row_extents.h) and
// their spans run through the kernels (span_kernels.h). The first stages run once, when the draw
// is asked for; the last runs on whatever range of rows a band gives it (draw_list.h).
#include "engine/renderer.h"

#include "draw_list.h"
#include "draw_setup.h"
#include "row_extents.h"
#include "span_kernels.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine::render {

namespace {

// Pictures with fewer texels than this are drawn without looking for their transparent surround.
constexpr double kMinFootprintTexels = 4096;
// Offsets closer than this to a whole pixel sample with zero weight on the neighbour texel.
constexpr double kWholePixel = 1.0 / 512.0;
// Rows of the fused path are collected and drawn together, so the vector setup is paid once per
// batch rather than per row.
constexpr int kRowBatch = 64;

bool nearWhole(double v) { return std::abs(v - std::round(v)) < kWholePixel; }

// ---------------------------------------------------------------------------------------------
// Stage 1: what the draw does

// Nothing when the draw cannot change a pixel.
std::optional<DrawClass> classifyDraw(const QuadDraw& quad, ColorMask colorMask)
{
    DrawClass c;
    c.kind = classify(quad.blend);
    c.mask = maskBits(colorMask);
    if (c.kind == BlendKind::Keep || c.mask == 0) return std::nullopt;
    c.zeroKeepsTarget = c.kind == BlendKind::Over || c.kind == BlendKind::StraightOver ||
                        c.kind == BlendKind::AddAlpha || c.kind == BlendKind::Add || c.kind == BlendKind::Erase;
    // A fully transparent modulate colour makes every source pixel zero.
    if (quad.color == 0 && c.zeroKeepsTarget) return std::nullopt;
    c.needSource = !ignoresSource(quad.blend);
    c.alphaOnly = c.mask == 0xff000000u;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Stage 2: where it lands

// Nothing for a degenerate quad or one that reaches no row.
std::optional<Placement> placeDraw(const QuadDraw& quad, int height, const RowCircle* circle)
{
    const AffineTransform& m = quad.toTarget;
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    if (!std::isfinite(det) || det == 0) return std::nullopt;
    Placement p;
    p.ia = m.d / det, p.ib = -m.b / det, p.ic = -m.c / det, p.id = m.a / det;
    p.itx = (double(m.c) * m.ty - double(m.d) * m.tx) / det;
    p.ity = (double(m.b) * m.tx - double(m.a) * m.ty) / det;
    if (!std::isfinite(p.itx) || !std::isfinite(p.ity)) return std::nullopt;
    if (std::max({std::abs(p.ia), std::abs(p.ib), std::abs(p.ic), std::abs(p.id)}) > kMaxTexelsPerPixel)
        return std::nullopt;

    p.u0 = quad.source.getMinX(), p.u1 = quad.source.getMaxX();
    p.v0 = quad.source.getMinY(), p.v1 = quad.source.getMaxY();
    double minY = 1e300, maxY = -1e300;
    for (double cu : {p.u0, p.u1}) {
        for (double cv : {p.v0, p.v1}) {
            double y = m.b * cu + m.d * cv + double(m.ty);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (!(std::abs(minY) < kMaxCoordinate && std::abs(maxY) < kMaxCoordinate)) return std::nullopt;
    p.rowBegin = std::max(0, int(std::ceil(minY - 0.5)));
    p.rowEnd = std::min(height, int(std::floor(maxY - 0.5)) + 1);
    if (circle) {
        p.rowBegin = std::max(p.rowBegin, int(std::ceil(circle->y - circle->radius - 0.5)));
        p.rowEnd = std::min(p.rowEnd, int(std::floor(circle->y + circle->radius - 0.5)) + 1);
    }
    if (p.rowBegin >= p.rowEnd) return std::nullopt;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Stage 3: the sampler and the edges

// The sampler of a picture, the choice of kernels, and the quad's edges. `vector`: the processor
// runs a vector sampler (AVX2 or the 128-bit form).
void setUpSampler(const QuadDraw& quad, const DrawClass& c, const Placement& p, bool avx2, bool vector, SpanSetup& s)
{
    s.image = quad.image;
    s.color = quad.color;
    s.blend = quad.blend;
    // Alpha-only blends with a vector body go straight to it (brush dabs are many short rows).
    s.fastAlpha = c.alphaOnly && avx2 ? alphaKindOf(quad.blend, c.needSource) : std::nullopt;
    s.wholePixelCopy = false;
    if (s.image && c.needSource) {
        s.sample.minX = int(std::floor(p.u0));
        s.sample.maxX = std::max(s.sample.minX, int(std::ceil(p.u1)) - 1);
        s.sample.minY = int(std::floor(p.v0));
        s.sample.maxY = std::max(s.sample.minY, int(std::ceil(p.v1)) - 1);
        s.wholePixelCopy = std::abs(p.ia - 1) < 1e-6 && std::abs(p.id - 1) < 1e-6 && std::abs(p.ib) < 1e-6 &&
                           std::abs(p.ic) < 1e-6 && nearWhole(p.itx) && nearWhole(p.ity);
    }
    s.sampled = s.image && c.needSource && !s.wholePixelCopy;
    if (s.image) {
        s.bilinear.pixels = s.image->row(0);
        s.bilinear.stride = s.image->width();
        s.bilinear.minX = s.sample.minX, s.bilinear.minY = s.sample.minY;
        s.bilinear.maxX = s.sample.maxX, s.bilinear.maxY = s.sample.maxY;
        // Only the vector sampler reads the table.
        if (s.sampled && vector)
            s.bilinear.table = quad.capture ? existingSampleTable(*s.image) : sampleTableFor(*s.image);
    }
    // Premultiplied OVER of a sampled picture, the common case, samples and blends in one pass.
    s.fusedOver = s.sampled && c.kind == BlendKind::Over && c.mask == 0xffffffffu && vector &&
                  s.sample.maxX > s.sample.minX && s.sample.maxY > s.sample.minY;
    s.sample.ds = toFixed(p.ia);
    s.sample.dt = toFixed(p.ib);
    s.copyDx = s.wholePixelCopy ? int(std::lround(p.itx)) : 0;
    s.copyDy = s.wholePixelCopy ? int(std::lround(p.ity)) : 0;
    s.solidFill = !s.image && c.mask == 0xffffffffu &&
                  (c.kind == BlendKind::Copy || (c.kind == BlendKind::Over && alphaOf(quad.color) == 255));

    // Along a row u = ia x + (ia / 2 + itx) + ic cy, and v likewise.
    s.quadLimits[0].set(p.ia * 0.5 + p.itx, p.ia, p.ic, p.u0, p.u1);
    s.quadLimits[1].set(p.ib * 0.5 + p.ity, p.ib, p.id, p.v0, p.v1);
}

// Blends that leave the target as it is where the source is zero need not visit the pixels whose
// samples read only zero texels: the transparent surround of a sprite. Those pixels are cut off
// each row by the octagon around the texels that are not zero, widened by a margin that covers the
// bilinear footprint (a texel reaches samples up to one texel away) and the clamp to the rectangle
// (up to half a texel), in texture coordinates u = column + 0.5. False when the picture has no
// texel that is not zero: then the draw changes nothing.
bool setUpCut(const QuadDraw& quad, const DrawClass& c, const Placement& p, SpanSetup& s)
{
    s.cutCount = 0;
    const SampleSpan& sample = s.sample;
    // A picture with a sample table, or whose footprint a draw found before, keeps the footprint
    // of all its texels. Otherwise the scan pays off when the picture has no more texels than the
    // draw covers pixels, and not for small pictures: there (measured on 40 x 40 sprites) the scan
    // and the extra bounds per row cost more than the few pixels they save.
    const double texels = double(sample.maxX - sample.minX + 1) * double(sample.maxY - sample.minY + 1);
    const AffineTransform& m = quad.toTarget;
    const double covered = std::abs(double(m.a) * m.d - double(m.b) * m.c) * (p.u1 - p.u0) * (p.v1 - p.v0);
    if (!s.sampled || !c.zeroKeepsTarget || !footprintCutsAllowed()) return true;
    // The footprint of a whole picture is found once for its pixels (or with its table) and kept.
    const bool whole = sample.minX == 0 && sample.minY == 0 && sample.maxX == s.image->width() - 1 &&
                       sample.maxY == s.image->height() - 1;
    const Footprint* kept = whole ? knownFootprint(*s.image) : nullptr;
    if (!(kept || (texels >= kMinFootprintTexels && texels <= 2 * covered + 1024))) return true;
    const Footprint f = kept    ? *kept
                        : whole ? wholeFootprint(*s.image)
                                : findFootprint(*s.image, sample.minX, sample.minY, sample.maxX, sample.maxY);
    if (!f.any) return false;
    // A texel at column x reaches samples at u in (x - 0.5, x + 1.5), and the clamp moves a
    // sample by at most half a texel: u in [x - 1, x + 2] covers both (and y alike).
    const double bu = p.ia * 0.5 + p.itx, bv = p.ib * 0.5 + p.ity;
    auto add = [&](double base0, double k, double slope, double lo, double hi, double full) {
        // Only bounds that cut off at least a texel's worth are worth their cost per row.
        // A quarter texel of slack on each side absorbs rounding in the row crossings.
        if (hi - lo < full - 1) s.cut[s.cutCount++].set(base0, k, slope, lo - 0.25, hi + 0.25);
    };
    const double w = sample.maxX - sample.minX + 1, h = sample.maxY - sample.minY + 1;
    add(bu, p.ia, p.ic, f.xMin - 1.0, f.xMax + 2.0, w + 2);
    add(bv, p.ib, p.id, f.yMin - 1.0, f.yMax + 2.0, h + 2);
    add(bu + bv, p.ia + p.ib, p.ic + p.id, f.pMin - 2.0, f.pMax + 4.0, w + h + 4);
    add(bu - bv, p.ia - p.ib, p.ic - p.id, f.qMin - 3.0, f.qMax + 3.0, w + h + 4);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Stage 4: the rows

// The pointers of the row setup are set where the rows are drawn (`drawQuadRows`).
void setUpRows(const Placement& p, int width, SpanSetup& s)
{
    // The last block may reach three rows past the end.
    const double cyMax = std::max(std::abs(p.rowBegin + 0.5), std::abs(p.rowEnd + 3.5));
    s.rows = {nullptr, nullptr, s.cutCount, nullptr, width,
              crossingsUnclamped(s.quadLimits, 2, cyMax) && crossingsUnclamped(s.cut, s.cutCount, cyMax),
              p.ia, p.ib, p.ic, p.id, p.itx, p.ity, s.sample.ds, s.sample.dt};
}

// ---------------------------------------------------------------------------------------------
// Stage 5: the spans

// Rows of a fused draw, by AVX2 or the 128-bit form.
void sampleOverRows(const SpanSetup& s, bool avx2, const RowSpan* rows, int count)
{
    if (avx2) sampleOverRowsAvx2(s.bilinear, s.sample.ds, s.sample.dt, s.color, rows, count);
    else sampleOverRows128(s.bilinear, s.sample.ds, s.sample.dt, s.color, rows, count);
}

// Scratch rows of `kChunk` pixels.
struct Scratch {
    uint32_t* span;
    uint32_t* masked;
    uint8_t* alpha;
};

// One row's span of `n` pixels from `dst`, sampled from (s, t) on, through the blend kernels
// chunk by chunk.
void runSpan(const SpanSetup& setup, const DrawClass& c, const Scratch& scratch, int y, int x0, int n, int32_t s,
             int32_t t, uint32_t* dst)
{
    const Image* image = setup.image;
    for (int done = 0; done < n; done += kChunk) {
        const int count = std::min(kChunk, n - done);
        const int x = x0 + done;
        uint32_t* out = dst + done;
        if (setup.solidFill) {
            std::fill_n(out, count, setup.color);
            continue;
        }
        // Source colours (or alpha) of the chunk.
        const uint32_t* src = scratch.span;
        const uint8_t* srcAlpha = nullptr;
        if (c.needSource && image) {
            if (setup.wholePixelCopy) {
                const SampleSpan& sample = setup.sample;
                const int sy = std::clamp(y + setup.copyDy, sample.minY, sample.maxY);
                const uint32_t* row = image->row(sy);
                const int sx = std::clamp(x + setup.copyDx, sample.minX, sample.maxX);
                // The row extents keep sx + count inside the source; fewer can only come from
                // rounding at the very edge.
                if (std::min(count, sample.maxX - sx + 1) == count && setup.color == kOpaqueWhite && !c.alphaOnly) {
                    src = row + sx;
                } else {
                    for (int i = 0; i < count; ++i) scratch.span[i] = row[std::min(sx + i, sample.maxX)];
                    if (setup.color != kOpaqueWhite) modulateSpan(scratch.span, count, setup.color, scratch.span);
                }
            } else {
                // Each chunk continues the row's fixed-point walk, as the vector path walks a whole
                // row, so both give the same samples however long the row is.
                SampleSpan sample = setup.sample;
                sample.s = int32_t(uint32_t(s) + uint32_t(done) * uint32_t(sample.ds));
                sample.t = int32_t(uint32_t(t) + uint32_t(done) * uint32_t(sample.dt));
                // Alpha-only draws sample whole texels too: the vector sampler does four channels
                // for about the price of one.
                sampleBilinear(*image, sample, count, setup.color, scratch.span, setup.bilinear.table);
            }
            if (c.alphaOnly) {
                for (int i = 0; i < count; ++i) scratch.alpha[i] = uint8_t(src[i] >> 24);
                srcAlpha = scratch.alpha;
            }
        } else if (c.needSource && c.alphaOnly) {
            std::fill_n(scratch.alpha, count, uint8_t(setup.color >> 24));
            srcAlpha = scratch.alpha;
        }

        if (c.alphaOnly) {
            if (setup.fastAlpha && count >= 8)
                blendAlphaAvx2(*setup.fastAlpha, srcAlpha, out, count);
            else
                blendAlphaSpan(setup.blend, srcAlpha, out, count);
        } else if (c.mask == 0xffffffffu) {
            blendSpan(c.kind, setup.blend, src, out, count);
        } else {
            std::copy_n(out, count, scratch.masked);
            blendSpan(c.kind, setup.blend, src, scratch.masked, count);
            mergeMasked(scratch.masked, out, count, c.mask);
        }
    }
}

}  // namespace

bool prepareQuad(const QuadDraw& quad, ColorMask mask, const std::optional<std::pair<Vec2, float>>& circle, int width,
                 int height, QuadCommand& out)
{
    if (width == 0 || height == 0) return false;
    const std::optional<DrawClass> c = classifyDraw(quad, mask);
    if (!c) return false;
    out.clipped = circle.has_value();
    if (circle) out.circle = {circle->first.x, circle->first.y, circle->second};
    const std::optional<Placement> p = placeDraw(quad, height, out.clipped ? &out.circle : nullptr);
    if (!p) return false;
    out.draw = *c;
    out.place = *p;
    out.avx2 = hasAvx2();
    out.vector128 = has128();
    SpanSetup& setup = out.setup;
    setUpSampler(quad, *c, *p, out.avx2, out.avx2 || out.vector128, setup);
    if (!setUpCut(quad, *c, *p, setup)) return false;
    setUpRows(*p, width, setup);
    // Samples of opaque texels replace the target exactly under premultiplied OVER of an
    // unmodulated picture: alpha 255 leaves nothing of the target. Only for rows that keep to one
    // pair of source rows, where each row's opaque pixels are one run.
    out.opaque = setup.fusedOver && setup.color == kOpaqueWhite && setup.sample.dt == 0 && !out.clipped
                     ? opaqueRunsFor(*setup.image)
                     : nullptr;
    return true;
}

void markOpaqueRows(const QuadCommand& quad, int width, int rowBegin, int rowEnd, uint16_t place, Coverage& coverage,
                    std::vector<RowExtents>* found)
{
    const int from = std::max(rowBegin, quad.place.rowBegin), to = std::min(rowEnd, quad.place.rowEnd);
    if (from >= to) return;
    const SampleSpan& sample = quad.setup.sample;
    RowSetup rowSetup = quad.setup.rows;
    rowSetup.quad = quad.setup.quadLimits;
    // Without the cut of the clear surround: the marks lie inside the opaque runs, and the rows
    // kept for the draw are cut closer by the shown spans (a draw whose rows are not kept finds
    // them again with the cut).
    rowSetup.cut = nullptr;
    rowSetup.cutCount = 0;
    rowSetup.circle = nullptr;
    const TexelRuns runs{quad.opaque, sample.minX, sample.maxX, sample.minY, sample.maxY, sample.ds,
                         sample.ds ? 1.0 / std::abs(double(sample.ds)) : 0.0};
    for (int y = from; y < to; y += kRowBlock) {
        RowExtents block;
        RowExtents& rows = found ? found->emplace_back() : block;
        findRows(rowSetup, quad.avx2, quad.vector128, y + 0.5, rows);
        RunSpans spans;
        if (quad.avx2 && sample.ds != 0) runSpansAvx2(runs, rows, spans);
        else runSpansScalar(runs, rows, spans);
        // The draw skips the pixels whose samples read only clear texels.
        if (found) keepShown(spans, sample.ds, rows);
        const int count = std::min(kRowBlock, to - y);
        for (int r = 0; r < count; ++r) {
            // Only groups the run covers whole.
            const int g0 = (spans.x0[r] + kCoverGroup - 1) / kCoverGroup, g1 = std::min(spans.x1[r], width) / kCoverGroup;
            if (g0 < g1) coverage.mark(y + r, g0, g1, place);
        }
    }
}

void drawQuadRows(const QuadCommand& quad, uint32_t* pixels, int width, int rowBegin, int rowEnd,
                  const Coverage* coverage, uint16_t place, const RowExtents* found)
{
    const SpanSetup& setup = quad.setup;
    const DrawClass& c = quad.draw;
    const int from = std::max(rowBegin, quad.place.rowBegin), to = std::min(rowEnd, quad.place.rowEnd);
    if (from >= to) return;
    RowSetup rowSetup = setup.rows;
    rowSetup.quad = setup.quadLimits;
    rowSetup.cut = setup.cut;
    rowSetup.circle = quad.clipped ? &quad.circle : nullptr;

    uint32_t span[kChunk], masked[kChunk];
    uint8_t alpha[kChunk];
    if (!setup.image) std::fill_n(span, kChunk, setup.color);
    const Scratch scratch{span, masked, alpha};

    RowSpan batch[kRowBatch];
    int batched = 0;
    RowExtents block;
    for (int y = from; y < to; y += kRowBlock) {
        const RowExtents& rows = found ? found[(y - from) / kRowBlock] : block;
        // The rows kept by the marks were written before all the band's draws and have left the
        // nearer caches since: each block is fetched while the four before it are drawn.
        if (found && y + 4 * kRowBlock < to) __builtin_prefetch(&rows + 4);
        if (!found) findRows(rowSetup, quad.avx2, quad.vector128, y + 0.5, block);
        const int count = std::min(kRowBlock, to - y);
        for (int r = 0; r < count; ++r) {
            if (rows.n[r] <= 0) continue;
            uint32_t* const row = pixels + size_t(y + r) * size_t(width);
            // A run of the row's pixels from x, with the walk moved on to it as the cut moves it.
            auto span = [&](int x, int n) {
                const uint32_t skip = uint32_t(x - rows.begin[r]);
                const int32_t s = int32_t(uint32_t(rows.s[r]) + skip * uint32_t(setup.sample.ds));
                const int32_t t = int32_t(uint32_t(rows.t[r]) + skip * uint32_t(setup.sample.dt));
                if (setup.fusedOver)
                    batch[batched++] = {row + x, s, t, n};
                else
                    runSpan(setup, c, scratch, y + r, x, n, s, t, row + x);
            };
            const int begin = rows.begin[r], end = begin + rows.n[r];
            if (!coverage) {
                span(begin, rows.n[r]);
                continue;
            }
            // The runs of groups no later draw hides; a batch has room for the row's runs only
            // when it is drawn first.
            coverage->forEachVisible(y + r, unsigned(begin) / kCoverGroup, unsigned(end - 1) / kCoverGroup, place,
                                     [&](unsigned g0, unsigned g1) {
                                         if (setup.fusedOver && batched == kRowBatch) {
                                             sampleOverRows(setup, quad.avx2, batch, batched);
                                             batched = 0;
                                         }
                                         const int x0 = std::max(begin, int(g0 * kCoverGroup));
                                         span(x0, std::min(end, int(g1 * kCoverGroup)) - x0);
                                     });
        }
        if (batched > kRowBatch - kRowBlock) {
            sampleOverRows(setup, quad.avx2, batch, batched);
            batched = 0;
        }
    }
    if (batched > 0) sampleOverRows(setup, quad.avx2, batch, batched);
}

}  // namespace engine::render
