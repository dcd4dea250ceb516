/*
 * Maps points between the surface, whose y grows downwards, and the design area, whose y grows
 * upwards. The two conversions undo each other.
 */
#include "engine/surface_fit.h"

namespace engine {

bool SurfaceFit::setSize(int width, int height)
{
    // A refused size leaves the old one in force, which keeps zero out of toDesign's divisions.
    if (width <= 0 || height <= 0)
        return false;
    m_surface = {float(width), float(height)};
    return true;
}

Vec2 SurfaceFit::toDesign(Vec2 p) const
{
    // The surface's top left (0, 0) becomes (0, kDesignHeight).
    return {p.x * kDesignWidth / m_surface.width,
            kDesignHeight - p.y * kDesignHeight / m_surface.height};
}

Vec2 SurfaceFit::toSurface(Vec2 p) const
{
    return {p.x * m_surface.width / kDesignWidth,
            (kDesignHeight - p.y) * m_surface.height / kDesignHeight};
}

} // namespace engine
