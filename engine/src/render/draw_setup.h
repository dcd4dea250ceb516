// What the quad and triangle draws share when they set up a draw: packed colours, the write mask
// and the bounds past which a draw is degenerate (fixed point is in row_extents.h). Internal to
// the render module.
#pragma once

#include "engine/renderer.h"

#include <cstdint>

namespace engine::render {

// Beyond this many texels per target pixel (or a target coordinate this far out) a draw is
// degenerate: it covers at most a pixel or lies far off the target, and fixed point would overflow.
constexpr double kMaxTexelsPerPixel = 4096.0;
constexpr double kMaxCoordinate = 1.0e7;

inline uint32_t packColor(Color4B c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

inline uint32_t maskBits(ColorMask m)
{
    return (m.r ? 0x000000ffu : 0u) | (m.g ? 0x0000ff00u : 0u) | (m.b ? 0x00ff0000u : 0u) |
           (m.a ? 0xff000000u : 0u);
}

}  // namespace engine::render
