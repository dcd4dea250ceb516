// Row extents four rows at a time in the 128-bit vector form (vector128.h): two vectors of two
// doubles per quantity, the same values as the portable loops of row_extents.cpp (see
// row_extents_avx2.cpp for why every step is exact).
#include "row_extents.h"
#include "vector128.h"

namespace engine::render {

using namespace v128;

namespace {

// The rows' centres: rows 0 and 1 in `a`, 2 and 3 in `b`.
struct Rows2x2 {
    D a, b;
};

inline D splat(double v) { return simde_mm_set1_pd(v); }

inline V join(V low, V high) { return simde_mm_unpacklo_epi64(low, high); }

template <bool kClamp>
inline V crossingsOfPair(const EdgeCrossing& e, D bcy)
{
    D q = simde_mm_add_pd(splat(e.a4096), bcy);
    if constexpr (kClamp)
        q = minPd(maxPd(q, splat(-kMaxCrossing * 4096.0)), splat(kMaxCrossing * 4096.0));
    q = simde_mm_add_pd(q, splat(kCrossingOffset + 0.5));
    q = simde_mm_mul_pd(simde_mm_add_pd(q, splat(e.shift)), splat(1.0 / 4096.0));
    return wholeToInt32(floorPd(q));
}

// Narrows the pixels [lo, hi) of four rows by each of `limits` in turn.
template <bool kClamp>
inline void narrow(const CoordinateLimits* limits, int count, const Rows2x2& cy, V& lo, V& hi)
{
    for (int i = 0; i < count; ++i) {
        const CoordinateLimits& l = limits[i];
        if (l.constantAlongRow) {
            auto outside = [&](D c) {
                const D v = simde_mm_add_pd(splat(l.base0), simde_mm_mul_pd(splat(l.rowSlope), c));
                return simde_mm_castpd_ps(simde_mm_or_pd(simde_mm_cmplt_pd(v, splat(l.lo)), simde_mm_cmpge_pd(v, splat(l.hi))));
            };
            // One 32-bit lane of each 64-bit mask, rows 0 to 3.
            const V empty = simde_mm_castps_si128(simde_mm_shuffle_ps(outside(cy.a), outside(cy.b), SIMDE_MM_SHUFFLE(2, 0, 2, 0)));
            hi = select(hi, lo, empty);
            continue;
        }
        const D b = splat(l.first.b4096);
        const D bcyA = simde_mm_mul_pd(b, cy.a), bcyB = simde_mm_mul_pd(b, cy.b);
        lo = simde_mm_max_epi32(lo, join(crossingsOfPair<kClamp>(l.first, bcyA), crossingsOfPair<kClamp>(l.first, bcyB)));
        hi = simde_mm_min_epi32(hi, join(crossingsOfPair<kClamp>(l.last, bcyA), crossingsOfPair<kClamp>(l.last, bcyB)));
    }
}

// 16.16 fixed point of two values, as `toFixed`.
inline V toFixedPair(D v)
{
    constexpr double kOffset = 17592186044416.0;  // 2^44, as in toFixed
    const D q = floorPd(simde_mm_add_pd(simde_mm_mul_pd(v, splat(65536.0)), splat(kOffset + 0.5)));
    return wholeToInt32(simde_mm_sub_pd(q, splat(kOffset)));
}

template <bool kClamp>
inline void findRowsInLanes(const RowSetup& f, double cy0, RowExtents& out)
{
    const Rows2x2 cy{simde_mm_setr_pd(cy0, cy0 + 1), simde_mm_setr_pd(cy0 + 2, cy0 + 3)};
    V lo = simde_mm_setzero_si128(), hi = simde_mm_set1_epi32(f.width);
    narrow<kClamp>(f.quad, 2, cy, lo, hi);
    const V walkBegin = lo;
    narrow<kClamp>(f.cut, f.cutCount, cy, lo, hi);
    // ia cx + ic cy + itx - 0.5 at cx = walkBegin + 0.5, in the order the scalar loop sums it.
    const Rows2x2 cx{simde_mm_add_pd(simde_mm_cvtepi32_pd(walkBegin), splat(0.5)),
                     simde_mm_add_pd(simde_mm_cvtepi32_pd(simde_mm_srli_si128(walkBegin, 8)), splat(0.5))};
    auto walk = [&](double kx, double ky, double k0) {
        auto pair = [&](D x, D y) {
            const D v = simde_mm_add_pd(simde_mm_mul_pd(splat(kx), x), simde_mm_mul_pd(splat(ky), y));
            return toFixedPair(simde_mm_sub_pd(simde_mm_add_pd(v, splat(k0)), splat(0.5)));
        };
        return join(pair(cx.a, cy.a), pair(cx.b, cy.b));
    };
    const V skip = simde_mm_sub_epi32(lo, walkBegin);
    const V s = simde_mm_add_epi32(walk(f.ia, f.ic, f.itx), simde_mm_mullo_epi32(skip, simde_mm_set1_epi32(f.ds)));
    const V t = simde_mm_add_epi32(walk(f.ib, f.id, f.ity), simde_mm_mullo_epi32(skip, simde_mm_set1_epi32(f.dt)));
    store(out.begin, lo);
    store(out.n, simde_mm_sub_epi32(hi, lo));
    store(out.s, s);
    store(out.t, t);
}

}  // namespace

void findRows128(const RowSetup& f, double cy0, RowExtents& out)
{
    if (f.unclamped) return findRowsInLanes<false>(f, cy0, out);
    findRowsInLanes<true>(f, cy0, out);
}

}  // namespace engine::render
