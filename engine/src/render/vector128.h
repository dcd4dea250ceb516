// The 128-bit vector form of the render module's kernels: one source, written in the SSE
// intrinsics' forms through SIMDe, that compiles to SSE4.1 on x86, to NEON on arm64 and to SIMD128
// in WebAssembly. Internal to the engine: the render module's files named *_128.cpp include it,
// built for SSE4.1 on x86, and the particle sprites' blit, built for x86's SSE2 baseline and so
// using only SSE2's operations and the wrappers below that have an SSE2 form.
//
// The operations below whose SIMDe form for WebAssembly goes lane by lane (multiplies, byte
// shuffles, tests, roundings) or takes a long sequence where a short one gives the same values
// here (divisions by 255, byte shuffles by constant indices, selects by full-lane masks, minima
// and maxima of doubles, conversions of whole doubles) are written once more with WebAssembly's
// own instructions; every other target takes SIMDe's form, which is the native instruction on x86
// and NEON.
#pragma once

#include <simde/x86/sse4.1.h>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define MOONPETAL_WASM_SIMD 1
#endif

#include <cstdint>

namespace engine::render::v128 {

using V = simde__m128i;
using D = simde__m128d;

#if MOONPETAL_WASM_SIMD
// The same bits as WebAssembly's vector type (SIMDe's types are vectors of the same size there).
template <class T>
inline v128_t wasm(T v)
{
    return (v128_t)v;
}
inline V fromWasm(v128_t v) { return (V)v; }
inline D doublesFromWasm(v128_t v) { return (D)v; }
#endif

inline V load(const void* p) { return simde_mm_loadu_si128(static_cast<const V*>(p)); }
inline void store(void* p, V v) { simde_mm_storeu_si128(static_cast<V*>(p), v); }

// The low 16 bits of the products of 16-bit lanes.
inline V mullo16(V a, V b)
{
#if MOONPETAL_WASM_SIMD
    return fromWasm(wasm_i16x8_mul(wasm(a), wasm(b)));
#else
    return simde_mm_mullo_epi16(a, b);
#endif
}

// The high 16 bits of the products of unsigned 16-bit lanes.
inline V mulhiU16(V a, V b)
{
#if MOONPETAL_WASM_SIMD
    const v128_t lo = wasm_u32x4_extmul_low_u16x8(wasm(a), wasm(b));
    const v128_t hi = wasm_u32x4_extmul_high_u16x8(wasm(a), wasm(b));
    return fromWasm(wasm_i16x8_shuffle(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15));
#else
    return simde_mm_mulhi_epu16(a, b);
#endif
}

// (a x b + 2^14) >> 15 per signed 16-bit lane, saturated.
inline V mulhrs(V a, V b)
{
#if MOONPETAL_WASM_SIMD
    return fromWasm(wasm_i16x8_q15mulr_sat(wasm(a), wasm(b)));
#else
    return simde_mm_mulhrs_epi16(a, b);
#endif
}

// Unsigned bytes of `a` times signed bytes of `b`, adjacent pairs added with saturation.
inline V maddubs(V a, V b)
{
#if MOONPETAL_WASM_SIMD
    // The even and the odd bytes of each pair as 16-bit lanes, in place: `a`'s by a mask and a
    // shift, `b`'s sign-extended by shifts. Each product of a byte in 0..255 and one in
    // -128..127 fits 16 bits. (Widening and shuffling the products back into pairs takes twice
    // the instructions.)
    const v128_t aEven = wasm_v128_and(wasm(a), wasm_i16x8_splat(0xff)), aOdd = wasm_u16x8_shr(wasm(a), 8);
    const v128_t bEven = wasm_i16x8_shr(wasm_i16x8_shl(wasm(b), 8), 8), bOdd = wasm_i16x8_shr(wasm(b), 8);
    return fromWasm(wasm_i16x8_add_sat(wasm_i16x8_mul(aEven, bEven), wasm_i16x8_mul(aOdd, bOdd)));
#else
    return simde_mm_maddubs_epi16(a, b);
#endif
}

// Signed 16-bit lanes multiplied, adjacent pairs of products added into 32-bit lanes.
inline V madd16(V a, V b)
{
#if MOONPETAL_WASM_SIMD
    return fromWasm(wasm_i32x4_dot_i16x8(wasm(a), wasm(b)));
#else
    return simde_mm_madd_epi16(a, b);
#endif
}

// Whether all bits of `v` are zero, and whether all 32-bit lanes are equal in `a` and `b`.
// (A test of all bits: a byte mask is costly to form on NEON.)
inline bool allZero(V v)
{
#if MOONPETAL_WASM_SIMD
    return !wasm_v128_any_true(wasm(v));
#elif defined(SIMDE_X86_SSE2_NATIVE) && !defined(SIMDE_X86_SSE4_1_NATIVE)
    // Code built for SSE2 alone (SIMDe's portable test of all bits answers for one half only).
    return simde_mm_movemask_epi8(simde_mm_cmpeq_epi8(v, simde_mm_setzero_si128())) == 0xffff;
#else
    return simde_mm_testz_si128(v, v) != 0;
#endif
}
inline bool allEqual(V a, V b) { return allZero(simde_mm_xor_si128(a, b)); }

// The bytes of `a` at constant indices; an index of -1 gives zero. (A shuffle by constants is one
// instruction in WebAssembly, where one by a vector of indices is not.)
template <int... kIndex>
inline V shuffleBytes(V a)
{
    static_assert(sizeof...(kIndex) == 16, "sixteen byte indices");
#if MOONPETAL_WASM_SIMD
    using Bytes = signed char __attribute__((__vector_size__(16)));
    return fromWasm((v128_t)__builtin_shufflevector((Bytes)wasm(a), (Bytes)wasm_i64x2_const(0, 0),
                                                    (kIndex < 0 ? 16 : kIndex)...));
#else
    return simde_mm_shuffle_epi8(a, simde_mm_setr_epi8(char(kIndex)...));
#endif
}

// The bytes of `b` where `mask` is set, of `a` elsewhere, for masks whose lanes are all ones or
// all zeros (compare results), as SSE4.1's byte blend gives them.
inline V select(V a, V b, V mask)
{
#if MOONPETAL_WASM_SIMD
    return fromWasm(wasm_v128_bitselect(wasm(b), wasm(a), wasm(mask)));
#else
    return simde_mm_blendv_epi8(a, b, mask);
#endif
}

// SSE's minimum and maximum of doubles: `a < b ? a : b` and `a > b ? a : b` per lane (the second
// operand when they are equal or either is not a number). WebAssembly's pseudo-minimum has these
// semantics with its operands swapped; its plain minimum differs (and takes several instructions).
inline D minPd(D a, D b)
{
#if MOONPETAL_WASM_SIMD
    return doublesFromWasm(wasm_f64x2_pmin(wasm(b), wasm(a)));
#else
    return simde_mm_min_pd(a, b);
#endif
}
inline D maxPd(D a, D b)
{
#if MOONPETAL_WASM_SIMD
    return doublesFromWasm(wasm_f64x2_pmax(wasm(b), wasm(a)));
#else
    return simde_mm_max_pd(a, b);
#endif
}

inline D floorPd(D v)
{
#if MOONPETAL_WASM_SIMD
    return doublesFromWasm(wasm_f64x2_floor(wasm(v)));
#else
    return simde_mm_floor_pd(v);
#endif
}

// Two doubles that are whole numbers in range, to the low two 32-bit lanes (the high two zero).
inline V wholeToInt32(D v)
{
#if MOONPETAL_WASM_SIMD
    // Added to 1.5 x 2^52, a whole number of magnitude below 2^31 is exactly the low 32 bits of the
    // sum's mantissa (two's complement): one add and one shuffle, where the saturating conversion
    // takes a long sequence.
    const v128_t sum = wasm_f64x2_add(wasm(v), wasm_f64x2_splat(6755399441055744.0));
    return fromWasm(wasm_i32x4_shuffle(sum, wasm_i64x2_const(0, 0), 0, 2, 4, 4));
#else
    return simde_mm_cvtpd_epi32(v);
#endif
}

// Four floats rounded to the nearest whole numbers (ties to even, as `std::lrint`), in range.
inline V roundToInt32(simde__m128 v)
{
#if MOONPETAL_WASM_SIMD
    return fromWasm(wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest((v128_t)v)));
#else
    return simde_mm_cvtps_epi32(v);
#endif
}

// `v` as a value that WebAssembly's compilers cannot take for a constant. A loop's vector
// constants made with it stay in registers in V8, which otherwise builds a general 128-bit constant
// anew at each use in the loop, with up to four instructions (LLVM, too, treats constants as free
// to repeat). Elsewhere `v` itself.
inline V kept(V v)
{
#if MOONPETAL_WASM_SIMD
    volatile V once = v;
    return once;
#else
    return v;
#endif
}

// Exact round(x / 255) per 16-bit lane for x <= 65025: with t = x + 128, (t + (t >> 8)) >> 8,
// which a high multiply by 257 gives in one step, (t x 257) >> 16. WebAssembly has no high
// multiply, so there it takes the shifts (t + (t >> 8) stays below 2^16).
inline V div255(V x, V k128)
{
    const V t = simde_mm_add_epi16(x, k128);
#if MOONPETAL_WASM_SIMD
    return simde_mm_srli_epi16(simde_mm_add_epi16(t, simde_mm_srli_epi16(t, 8)), 8);
#else
    return mulhiU16(t, simde_mm_set1_epi16(257));
#endif
}
inline V div255(V x) { return div255(x, simde_mm_set1_epi16(128)); }

}  // namespace engine::render::v128
