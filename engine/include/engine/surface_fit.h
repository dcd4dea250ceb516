// The design frame and its fit onto the host's surface.
//
// The game is laid out in a design frame of 768 x 1024 units, origin bottom left, y up. The host's
// surface may have any pixel size (origin top left, y down); it is mapped onto the design frame by
// exact fit, x and y stretched independently.
#pragma once

#include "engine/geometry.h"

namespace engine {

constexpr float kDesignWidth = 768;
constexpr float kDesignHeight = 1024;

class SurfaceFit {
public:
    // A size with a side of 0 or less is refused (false) and the fit stays as it was.
    bool setSize(int width, int height);
    Size size() const { return m_surface; }
    // Surface pixels to design units, and back.
    Vec2 toDesign(Vec2 surfacePixels) const;
    Vec2 toSurface(Vec2 design) const;

private:
    Size m_surface{kDesignWidth, kDesignHeight};
};

} // namespace engine
