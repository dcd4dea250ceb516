#include "row_extents.h"

#include <cmath>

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

}  // namespace engine::render
