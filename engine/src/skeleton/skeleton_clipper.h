// Clipping of skeleton triangles by a clipping attachment's polygon. Internal to the skeleton
// module.
//
// The polygon may be concave: it is cut into triangles (ear clipping), each convex, and every
// triangle drawn is clipped against each of them in turn (Sutherland-Hodgman), so what is drawn is
// exactly the part inside the polygon. Texture coordinates of the new vertices are interpolated
// from the triangle they came from.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class SkeletonClipper {
public:
    // Starts clipping by a polygon of `count` points (x, y pairs). A polygon of fewer than three
    // points, or with no area, clips everything away.
    void begin(const float* polygon, int count);
    void end() { m_active = false; }
    bool active() const { return m_active; }

    // Clips triangles into `positions`, `texels` and `indices` (replaced).
    void clip(const float* positions, const float* texels, int vertexCount, const uint16_t* indices,
              int indexCount);

    std::vector<float> positions, texels;
    std::vector<uint16_t> indices;

private:
    // Clipping triangles (three points each, counter-clockwise in the polygon's coordinates).
    std::vector<float> m_pieces;
    std::vector<float> m_polygon, m_next;
    bool m_active = false;
};

} // namespace engine
