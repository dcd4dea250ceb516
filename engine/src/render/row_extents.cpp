#include "row_extents.h"

#include "sample_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine::render {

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

void findRowsScalar(const RowSetup& f, double cy0, RowExtents& out)
{
    for (int r = 0; r < kRowBlock; ++r) {
        const double cy = cy0 + r;
        int64_t lo = 0, hi = f.width;
        for (int i = 0; i < 2; ++i) f.quad[i].limit(cy, lo, hi);
        if (const RowCircle* c = f.circle) {
            const double dy = cy - c->y;
            if (dy * dy >= c->radius * c->radius) {
                hi = lo;
            } else {
                const double half = std::sqrt(c->radius * c->radius - dy * dy);
                lo = std::max(lo, int64_t(std::ceil(c->x - half - 0.5)));
                hi = std::min(hi, int64_t(std::floor(c->x + half - 0.5)) + 1);
            }
        }
        const int64_t walkBegin = lo;
        for (int i = 0; i < f.cutCount; ++i) f.cut[i].limit(cy, lo, hi);
        // The walk's start, ia cx + ic cy + itx - 0.5 at cx = walkBegin + 0.5, stepped on in
        // wrapping 32-bit arithmetic as the samplers step it.
        const double cx = double(walkBegin) + 0.5;
        const uint32_t skip = uint32_t(lo - walkBegin);
        out.begin[r] = int32_t(lo);
        out.n[r] = int32_t(hi - lo);
        out.s[r] = int32_t(uint32_t(toFixed(f.ia * cx + f.ic * cy + f.itx - 0.5)) + skip * uint32_t(f.ds));
        out.t[r] = int32_t(uint32_t(toFixed(f.ib * cx + f.id * cy + f.ity - 0.5)) + skip * uint32_t(f.dt));
    }
}

namespace {

// floor(a / b) for b > 0, with `inverse` = 1 / b: a product of doubles (a, b and the quotient are
// far below 2^52, so it is off by at most one), corrected by exact products.
inline int64_t floorDiv(int64_t a, int64_t b, double inverse)
{
    // The floor by truncation (the quotient is far inside 64 bits), without a call to the library.
    const double x = double(a) * inverse;
    int64_t q = int64_t(x);
    q -= double(q) > x;
    if (q * b > a) --q;
    if ((q + 1) * b <= a) ++q;
    return q;
}

}  // namespace

void runSpansScalar(const TexelRuns& f, const RowExtents& rows, RunSpans& out)
{
    for (int r = 0; r < kRowBlock; ++r) {
        out.x0[r] = out.x1[r] = 0;
        out.shown0[r] = out.shown1[r] = rows.begin[r];
        if (rows.n[r] <= 0) continue;
        const int32_t t = std::clamp(rows.t[r], int32_t(uint32_t(f.minY) << 16), int32_t(uint32_t(f.maxY) << 16));
        const int y0 = t >> 16, fy = (t >> 9) & 127;
        const int y1 = fy > 0 && y0 < f.maxY ? y0 + 1 : y0;
        const int64_t s0 = rows.s[r], ds = std::abs(int64_t(f.ds));
        // The pixels [x0, x1) of the row with lo <= s0 + i ds < hi: from the ceiling of
        // (lo - s0) / ds to that of (hi - s0) / ds, or for a falling coordinate from past
        // (s0 - hi) / |ds| to past (s0 - lo) / |ds|.
        auto within = [&](int64_t lo, int64_t hi, int32_t& x0, int32_t& x1) {
            int64_t first = 0, end = rows.n[r];
            if (f.ds == 0) {
                if (s0 < lo || s0 >= hi) return;
            } else if (f.ds > 0) {
                first = -floorDiv(s0 - lo, ds, f.inverse), end = -floorDiv(s0 - hi, ds, f.inverse);
            } else {
                first = floorDiv(s0 - hi, ds, f.inverse) + 1, end = floorDiv(s0 - lo, ds, f.inverse) + 1;
            }
            first = std::max<int64_t>(first, 0), end = std::min<int64_t>(end, rows.n[r]);
            if (first >= end) return;
            x0 = rows.begin[r] + int32_t(first), x1 = rows.begin[r] + int32_t(end);
        };
        const RowRuns &upper = f.runs[y0], &lower = f.runs[y1];
        const int a = std::max({int(upper.first), int(lower.first), f.minX});
        const int b = std::min({int(upper.last), int(lower.last), f.maxX});
        if (a < b) within(int64_t(a) << 16, int64_t(b) << 16, out.x0[r], out.x1[r]);
        // A sample reads the column of its clamped coordinate and the one after it. Every
        // coordinate of a row lies within half a texel of the rectangle, so a clamp only moves it
        // onto the rectangle's first or last column, where it reads that column alone.
        const int c = std::max({std::min(int(upper.shownFirst), int(lower.shownFirst)), f.minX});
        const int d = std::min({std::max(int(upper.shownLast), int(lower.shownLast)), f.maxX});
        if (c <= d) within(int64_t(c - 1) << 16, int64_t(d + 1) << 16, out.shown0[r], out.shown1[r]);
    }
}

}  // namespace engine::render
