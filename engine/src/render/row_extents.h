// Row extents of a quad: for each target row, the pixels whose centres the quad covers (and the cut
// of a picture's transparent surround leaves), and where sampling starts on that row; and, for a
// quad not turned, the pixels of its rows whose samples read only given runs of texels. Internal
// to the render module.
//
// Each row of the target is intersected with the quad analytically: the inverse transform maps
// a pixel centre to source coordinates (u, v), which are linear along the row, so the pixels with
// u and v inside the source rectangle form one interval found by two divisions per edge pair.
// Rows are found four at a time; the vector forms (row_extents_avx2.cpp, row_extents_128.cpp)
// give exactly the values of the portable loops (row_extents.cpp).
#pragma once

#include <algorithm>
#include <cstdint>

namespace engine::render {

// 16.16 fixed point, rounded (the values are bounded by the source size). The offset keeps the
// value positive so that the conversion's truncation rounds it, without a call to floor.
inline int32_t toFixed(double v)
{
    constexpr double kOffset = 17592186044416.0;  // 2^44
    return int32_t(int64_t(v * 65536.0 + (kOffset + 0.5)) - int64_t(kOffset));
}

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
    // The same crossing for the vector bodies: a and b in 1/4096 pixel, and the bias less the
    // offset that keeps the truncation's operand positive.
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

constexpr int kRowBlock = 4;

// A round clip of the target: a pixel is drawn when its centre lies inside.
struct RowCircle {
    double x, y, radius;
};

// Whether the crossings of `limits` stay well inside the clamp for rows with |cy| <= cyMax, so
// that the vector bodies may leave the clamp out.
bool crossingsUnclamped(const CoordinateLimits* limits, int count, double cyMax);

// What finding the rows of one draw takes: the quad's limits, the cut of its transparent surround,
// the round clip, the inverse transform and the fixed-point steps along a row.
struct RowSetup {
    const CoordinateLimits* quad;  // two: u and v
    const CoordinateLimits* cut;
    int cutCount;
    const RowCircle* circle;  // or null
    int width;
    bool unclamped;  // see `crossingsUnclamped`
    double ia, ib, ic, id, itx, ity;
    int32_t ds, dt;
};

// Four rows of a draw: the first pixel drawn, how many (none when not positive), and the
// fixed-point sample position there.
struct RowExtents {
    alignas(16) int32_t begin[kRowBlock], n[kRowBlock], s[kRowBlock], t[kRowBlock];
};

// The four rows from centre cy0: the row between the quad's edges and inside the round clip, then
// the cut of the surround, and the walk that starts where the clipped quad does (so that the cut
// changes no sample) moved on to the first pixel drawn.
void findRowsScalar(const RowSetup& f, double cy0, RowExtents& out);
// The same values with the four rows in vector lanes, for `hasAvx2()` and `has128()`
// (vector_paths.h); no round clip.
void findRowsAvx2(const RowSetup& f, double cy0, RowExtents& out);
void findRows128(const RowSetup& f, double cy0, RowExtents& out);

struct RowRuns;  // sample_table.h

// The runs of texels that four rows of a draw not turned (dt = 0) may read: those of each picture
// row, the texel rectangle the samples are clamped to (inclusive bounds), and the step along a
// row with 1 / |ds| (0 for a step of 0).
struct TexelRuns {
    const RowRuns* runs;
    int minX, maxX, minY, maxY;
    int32_t ds;
    double inverse;
};

// For each of four rows, the pixels [x0, x1) (none when x1 <= x0) whose samples read only texels
// of the opaque runs of its one or two source rows: those whose coordinate s + i ds lies in [a, b)
// in texels, a to b being the run both source rows share within the rectangle. Such a sample
// takes no clamp and its right neighbour is inside the run. And the pixels [shown0, shown1) of
// the row outside which every sample reads only texels that are all zero: those whose clamped
// coordinate lies in [c - 1, d + 1), c to d spanning the texels not zero of both source rows
// within the rectangle (both ends as the row's first pixel when there are none).
struct RunSpans {
    alignas(16) int32_t x0[kRowBlock], x1[kRowBlock], shown0[kRowBlock], shown1[kRowBlock];
};
void runSpansScalar(const TexelRuns& f, const RowExtents& rows, RunSpans& out);
// The same values in vector lanes, for `hasAvx2()` and a step other than 0.
void runSpansAvx2(const TexelRuns& f, const RowExtents& rows, RunSpans& out);

// The rows cut to the pixels [shown0, shown1) of `spans`, the walk moved on to the first one
// left (ds: the step along a row; the rows are not turned).
inline void keepShown(const RunSpans& spans, int32_t ds, RowExtents& rows)
{
    for (int r = 0; r < kRowBlock; ++r) {
        const uint32_t skip = uint32_t(spans.shown0[r] - rows.begin[r]);
        rows.s[r] = int32_t(uint32_t(rows.s[r]) + skip * uint32_t(ds));
        rows.begin[r] = spans.shown0[r];
        rows.n[r] = spans.shown1[r] - spans.shown0[r];
    }
}

// The rows from centre cy0 by the fastest form the processor has.
inline void findRows(const RowSetup& f, bool avx2, bool vector128, double cy0, RowExtents& out)
{
    if (avx2 && !f.circle) return findRowsAvx2(f, cy0, out);
    if (vector128 && !f.circle) return findRows128(f, cy0, out);
    findRowsScalar(f, cy0, out);
}

}  // namespace engine::render
