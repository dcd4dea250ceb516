// The 128-bit vector form of the render module's kernels: one source, written in the SSE
// intrinsics' forms through SIMDe, that compiles to SSE4.1 on x86, to NEON on arm64 and to SIMD128
// in WebAssembly. Internal to the render module; only the files named *_128.cpp include it.
#pragma once

#include <simde/x86/sse4.1.h>

#include <cstdint>

namespace engine::render::v128 {

using V = simde__m128i;

inline V load(const void* p) { return simde_mm_loadu_si128(static_cast<const V*>(p)); }
inline void store(void* p, V v) { simde_mm_storeu_si128(static_cast<V*>(p), v); }

// Exact round(x / 255) per 16-bit lane for x <= 65025: with t = x + 128, (t + (t >> 8)) >> 8,
// which a high multiply by 257 gives in one step, (t x 257) >> 16.
inline V div255(V x)
{
    return simde_mm_mulhi_epu16(simde_mm_add_epi16(x, simde_mm_set1_epi16(128)), simde_mm_set1_epi16(257));
}

// Whether all 32-bit lanes of `v` are zero, and whether all are equal in `a` and `b`.
// (A test of all bits: a byte mask is costly to form on NEON.)
inline bool allZero(V v) { return simde_mm_testz_si128(v, v) != 0; }
inline bool allEqual(V a, V b) { return allZero(simde_mm_xor_si128(a, b)); }

}  // namespace engine::render::v128
