// Integer arithmetic on 8-bit channels shared by the render module's kernels and its PNG rows.
#pragma once

#include <cstdint>

namespace engine::render {

// Exact round(c * a / 255) for c, a in 0..255. The vector bodies compute the same value.
inline uint32_t mulDiv255(uint32_t c, uint32_t a)
{
    uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

}  // namespace engine::render
