// Row extents four rows at a time in the lanes of AVX2 vectors of doubles, for processors with
// AVX2, chosen at run time (see `hasAvx2`): the same values as the portable loops of
// row_extents.cpp.
#include "row_extents.h"

#include "draw_list.h"

#include "sample_table.h"

#include <cmath>
#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MOONPETAL_AVX2 1
#endif

namespace engine::render {

#if MOONPETAL_AVX2

#define MOONPETAL_TARGET_AVX2 __attribute__((target("avx2")))

namespace {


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

MOONPETAL_TARGET_AVX2 inline __m256d rowCentresAvx2(double cy0)
{
    return _mm256_add_pd(_mm256_set1_pd(cy0), _mm256_setr_pd(0, 1, 2, 3));
}

// 16.16 fixed point of four values, as `toFixed`.
MOONPETAL_TARGET_AVX2 inline __m128i toFixedAvx2(__m256d v)
{
    constexpr double kOffset = 17592186044416.0;  // 2^44, as in toFixed
    const __m256d q = _mm256_floor_pd(_mm256_add_pd(_mm256_mul_pd(v, _mm256_set1_pd(65536.0)),
                                                    _mm256_set1_pd(kOffset + 0.5)));
    return _mm256_cvtpd_epi32(_mm256_sub_pd(q, _mm256_set1_pd(kOffset)));
}

// `findRowsScalar` with the four rows in the lanes (no round clip).
template <bool kClamp>
MOONPETAL_TARGET_AVX2 inline void findRowsInLanes(const RowSetup& f, double cy0, RowExtents& out)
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

}  // namespace

MOONPETAL_TARGET_AVX2 void findRowsAvx2(const RowSetup& f, double cy0, RowExtents& out)
{
    if (f.unclamped) return findRowsInLanes<false>(f, cy0, out);
    findRowsInLanes<true>(f, cy0, out);
}

// floor(a / b) in each lane for b > 0, as the scalar form: exact in doubles, since every value
// is an integer far below 2^52.
MOONPETAL_TARGET_AVX2 inline __m256d floorDivAvx2(__m256d a, __m256d b, __m256d inverse)
{
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d q = _mm256_floor_pd(_mm256_mul_pd(a, inverse));
    q = _mm256_sub_pd(q, _mm256_and_pd(_mm256_cmp_pd(_mm256_mul_pd(q, b), a, _CMP_GT_OQ), one));
    return _mm256_add_pd(q, _mm256_and_pd(_mm256_cmp_pd(_mm256_mul_pd(_mm256_add_pd(q, one), b), a, _CMP_LE_OQ), one));
}

MOONPETAL_TARGET_AVX2 void runSpansAvx2(const TexelRuns& f, const RowExtents& rows, RunSpans& out)
{
    auto load = [](const int32_t* p) MOONPETAL_TARGET_AVX2 { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i minX = _mm_set1_epi32(f.minX), maxX = _mm_set1_epi32(f.maxX), maxY = _mm_set1_epi32(f.maxY);
    const __m128i t = _mm_min_epi32(_mm_max_epi32(load(rows.t), _mm_set1_epi32(int32_t(uint32_t(f.minY) << 16))),
                                    _mm_set1_epi32(int32_t(uint32_t(f.maxY) << 16)));
    const __m128i y0 = _mm_srai_epi32(t, 16), fy = _mm_and_si128(_mm_srli_epi32(t, 9), _mm_set1_epi32(127));
    // The lower source row too where it has weight (all ones, minus one, in those lanes).
    const __m128i y1 = _mm_sub_epi32(y0, _mm_and_si128(_mm_cmpgt_epi32(fy, _mm_setzero_si128()), _mm_cmplt_epi32(y0, maxY)));
    // Each row's runs as one 64-bit word: the opaque run in the low half, the shown span in the
    // high half, the first column in the low 16 bits of each. The halves are parted into the
    // low and high 128 bits.
    static_assert(sizeof(RowRuns) == 8 && offsetof(RowRuns, first) == 0 && offsetof(RowRuns, last) == 2 &&
                  offsetof(RowRuns, shownFirst) == 4 && offsetof(RowRuns, shownLast) == 6);
    const long long* runs = reinterpret_cast<const long long*>(f.runs);
    const __m256i halves = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i g0 = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(runs, y0, 8), halves);
    const __m256i g1 = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(runs, y1, 8), halves);
    const __m128i r0 = _mm256_castsi256_si128(g0), r1 = _mm256_castsi256_si128(g1);
    const __m128i v0 = _mm256_extracti128_si256(g0, 1), v1 = _mm256_extracti128_si256(g1, 1);
    auto first = [](__m128i r) MOONPETAL_TARGET_AVX2 { return _mm_srai_epi32(_mm_slli_epi32(r, 16), 16); };
    auto last = [](__m128i r) MOONPETAL_TARGET_AVX2 { return _mm_srai_epi32(r, 16); };
    const __m128i a = _mm_max_epi32(_mm_max_epi32(first(r0), first(r1)), minX);
    const __m128i b = _mm_min_epi32(_mm_min_epi32(last(r0), last(r1)), maxX);
    const __m128i c = _mm_max_epi32(_mm_min_epi32(first(v0), first(v1)), minX);
    const __m128i d = _mm_min_epi32(_mm_max_epi32(last(v0), last(v1)), maxX);
    const __m128i n = load(rows.n);
    const __m256d scale = _mm256_set1_pd(65536.0), s0 = _mm256_cvtepi32_pd(load(rows.s));
    const __m256d ds = _mm256_set1_pd(std::abs(double(f.ds))), inverse = _mm256_set1_pd(f.inverse);
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd(), nd = _mm256_cvtepi32_pd(n);
    // The pixels with lo <= s0 + i ds < hi, clamped to [0, n] both, which leaves empty spans empty
    // and keeps the values in 32 bits.
    auto within = [&](__m256d lo, __m256d hi, __m128i& i0, __m128i& i1) __attribute__((always_inline)) MOONPETAL_TARGET_AVX2 {
        __m256d begin, end;
        if (f.ds > 0) {
            begin = _mm256_sub_pd(zero, floorDivAvx2(_mm256_sub_pd(s0, lo), ds, inverse));
            end = _mm256_sub_pd(zero, floorDivAvx2(_mm256_sub_pd(s0, hi), ds, inverse));
        } else {
            begin = _mm256_add_pd(floorDivAvx2(_mm256_sub_pd(s0, hi), ds, inverse), one);
            end = _mm256_add_pd(floorDivAvx2(_mm256_sub_pd(s0, lo), ds, inverse), one);
        }
        i0 = _mm256_cvtpd_epi32(_mm256_min_pd(_mm256_max_pd(begin, zero), nd));
        i1 = _mm256_cvtpd_epi32(_mm256_min_pd(_mm256_max_pd(end, zero), nd));
    };
    __m128i i0, i1, j0, j1;
    within(_mm256_mul_pd(_mm256_cvtepi32_pd(a), scale), _mm256_mul_pd(_mm256_cvtepi32_pd(b), scale), i0, i1);
    within(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_sub_epi32(c, _mm_set1_epi32(1))), scale),
           _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_add_epi32(d, _mm_set1_epi32(1))), scale), j0, j1);
    // Nothing for rows without pixels, without a shared run, or whose samples miss it.
    const __m128i rows0 = _mm_cmpgt_epi32(n, _mm_setzero_si128());
    const __m128i some = _mm_and_si128(_mm_and_si128(rows0, _mm_cmpgt_epi32(b, a)), _mm_cmpgt_epi32(i1, i0));
    const __m128i shown = _mm_and_si128(_mm_and_si128(rows0, _mm_cmpgt_epi32(_mm_add_epi32(d, _mm_set1_epi32(1)), c)),
                                        _mm_cmpgt_epi32(j1, j0));
    const __m128i rowBegin = load(rows.begin);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.x0), _mm_and_si128(_mm_add_epi32(rowBegin, i0), some));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.x1), _mm_and_si128(_mm_add_epi32(rowBegin, i1), some));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.shown0), _mm_add_epi32(rowBegin, _mm_and_si128(j0, shown)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.shown1), _mm_add_epi32(rowBegin, _mm_and_si128(j1, shown)));
}

MOONPETAL_TARGET_AVX2 uint64_t hiddenAvx2(const uint16_t* marks, unsigned count, uint16_t place)
{
    // Marks are below 2^15, so the signed comparison orders them; packing the comparisons of 32
    // marks to bytes interleaves their 128-bit halves, which the permutation puts back in order.
    const __m256i p = _mm256_set1_epi16(int16_t(place));
    auto half = [&](const uint16_t* m) MOONPETAL_TARGET_AVX2 {
        const __m256i a = _mm256_cmpgt_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(m)), p);
        const __m256i b = _mm256_cmpgt_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + 16)), p);
        return uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xd8))));
    };
    // Most rows of a sprite reach fewer than 16 groups: one comparison is enough.
    if (count <= 16) {
        const __m256i a = _mm256_cmpgt_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(marks)), p);
        return uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(a, a), 0xd8)))) & 0xffff;
    }
    return half(marks) | half(marks + 32) << 32;
}

#else

uint64_t hiddenAvx2(const uint16_t*, unsigned, uint16_t) { return 0; }
void findRowsAvx2(const RowSetup& f, double cy0, RowExtents& out) { findRowsScalar(f, cy0, out); }
void runSpansAvx2(const TexelRuns& f, const RowExtents& rows, RunSpans& out) { runSpansScalar(f, rows, out); }

#endif

}  // namespace engine::render
