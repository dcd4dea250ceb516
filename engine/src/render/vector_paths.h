// Which vector bodies the render module's kernels run: each is chosen at run time where the
// processor has it, and tests turn them off to hold them against the portable loops, which are
// the reference every path must match byte for byte. Internal to the render module.
#pragma once

namespace engine::render {

// The 128-bit vector form (vector128.h): SSE4.1 on x86, NEON on arm64, SIMD128 in WebAssembly.
bool has128();
void allow128(bool allowed);
// The instruction set the 128-bit form is built for here: "SSE4.1", "NEON", "SIMD128" or "none".
const char* vector128Name();

// Eight-pixel bodies for x86 processors with AVX2 (span_kernels_avx2.cpp, row_extents_avx2.cpp).
bool hasAvx2();
void allowAvx2(bool allowed);

}  // namespace engine::render
