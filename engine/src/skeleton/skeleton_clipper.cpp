/*
 * Cuts textured triangles down to the part inside a polygon. begin splits the polygon, which may
 * be concave, into counter-clockwise triangles, and clip then cuts each input triangle against
 * each of those pieces, writing new positions, texture coordinates and indices. begin has to run
 * first, and its pieces serve any number of clip calls until the next begin. Each clip call
 * overwrites the output of the one before.
 */
#include "skeleton_clipper.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Polygons of more points than this are taken as corrupt (ear clipping is quadratic).
constexpr int kMaxPolygon = 512;

// Twice the signed area of triangle a, b, c: positive when c lies left of the line from a to b,
// with y pointing up. For (0,0), (1,0), (0,1) it is 1.
double cross(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

} // namespace

void SkeletonClipper::begin(const float* polygon, int count)
{
    // Set before the checks, so a rejected polygon still counts as active but has no pieces, and
    // clip then outputs nothing.
    m_active = true;
    m_pieces.clear();
    if (count < 3 || count > kMaxPolygon)
        return;
    // Counter-clockwise order (positive area) for the ear test.
    double area = 0;
    for (int i = 0; i < count; ++i) {
        int j = (i + 1) % count;
        // Sums to twice the signed area: the square (0,0), (4,0), (4,4), (0,4) gives 32.
        area += double(polygon[2 * i]) * polygon[2 * j + 1] - double(polygon[2 * j]) * polygon[2 * i + 1];
    }
    // Written as a negated test so that a NaN area is rejected too.
    if (!(std::fabs(area) > 1e-9))
        return;
    // Holds the point numbers still to be cut. A clockwise polygon is listed backwards, so four
    // points become 3, 2, 1, 0.
    std::vector<int> ring(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ring[size_t(i)] = area > 0 ? i : count - 1 - i;
    auto x = [&](int i) { return double(polygon[2 * i]); };
    auto y = [&](int i) { return double(polygon[2 * i + 1]); };
    // Ear clipping: cut off a convex corner holding no other point, until a triangle is left. A
    // polygon that crosses itself may have no ear left: its remaining corners are then fanned.
    while (ring.size() > 3) {
        const size_t n = ring.size();
        bool cut = false;
        for (size_t k = 0; k < n && !cut; ++k) {
            int a = ring[(k + n - 1) % n], b = ring[k], c = ring[(k + 1) % n];
            // Skips reflex and straight corners, which are no ears.
            if (cross(x(a), y(a), x(b), y(b), x(c), y(c)) <= 0)
                continue;
            bool empty = true;
            for (int p : ring) {
                if (p == a || p == b || p == c)
                    continue;
                // Points on the border count as inside, so they block the ear too.
                if (cross(x(a), y(a), x(b), y(b), x(p), y(p)) >= 0 && cross(x(b), y(b), x(c), y(c), x(p), y(p)) >= 0 &&
                    cross(x(c), y(c), x(a), y(a), x(p), y(p)) >= 0) {
                    empty = false;
                    break;
                }
            }
            if (!empty)
                continue;
            for (int p : {a, b, c})
                m_pieces.insert(m_pieces.end(), {polygon[2 * p], polygon[2 * p + 1]});
            // Removes the tip b. Each pass shortens the ring by one or leaves the loop, so it
            // ends.
            ring.erase(ring.begin() + std::ptrdiff_t(k));
            cut = true;
        }
        if (!cut)
            break;
    }
    // With three corners left this adds the one last triangle; a square thus ends up as two
    // pieces, or 12 floats.
    for (size_t k = 1; k + 1 < ring.size(); ++k) {
        int a = ring[0], b = ring[k], c = ring[k + 1];
        if (cross(x(a), y(a), x(b), y(b), x(c), y(c)) <= 0)
            continue;
        for (int p : {a, b, c})
            m_pieces.insert(m_pieces.end(), {polygon[2 * p], polygon[2 * p + 1]});
    }
}

void SkeletonClipper::clip(const float* pos, const float* tex, int vertexCount, const uint16_t* idx,
                           int indexCount)
{
    positions.clear();
    texels.clear();
    indices.clear();
    for (int k = 0; k + 2 < indexCount; k += 3) {
        const int t[3] = {idx[k], idx[k + 1], idx[k + 2]};
        // A triangle naming a vertex beyond the arrays is dropped whole, before any position is
        // read.
        if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount)
            continue;
        const double x0 = pos[2 * t[0]], y0 = pos[2 * t[0] + 1];
        const double e1x = pos[2 * t[1]] - x0, e1y = pos[2 * t[1] + 1] - y0;
        const double e2x = pos[2 * t[2]] - x0, e2y = pos[2 * t[2] + 1] - y0;
        // Twice the signed area, and the divisor of the weights below. Zero means a flat triangle,
        // which is skipped; either winding is accepted.
        const double det = e1x * e2y - e2x * e1y;
        if (det == 0 || !std::isfinite(det))
            continue;
        for (size_t piece = 0; piece + 6 <= m_pieces.size(); piece += 6) {
            m_polygon.clear();
            for (int v : t)
                m_polygon.insert(m_polygon.end(), {pos[2 * v], pos[2 * v + 1]});
            const float* q = &m_pieces[piece];
            // Cuts the polygon by one edge of the piece at a time, keeping what lies left of it.
            // This works because each piece is convex and counter-clockwise.
            for (int e = 0; e < 3 && m_polygon.size() >= 6; ++e) {
                const double ax = q[2 * e], ay = q[2 * e + 1];
                // The remainder wraps the third edge back to the first corner.
                const double bx = q[(2 * e + 2) % 6], by = q[(2 * e + 3) % 6];
                m_next.clear();
                const size_t n = m_polygon.size() / 2;
                for (size_t i = 0; i < n; ++i) {
                    const size_t j = (i + 1) % n;
                    const double px = m_polygon[2 * i], py = m_polygon[2 * i + 1];
                    const double qx = m_polygon[2 * j], qy = m_polygon[2 * j + 1];
                    const double sp = cross(ax, ay, bx, by, px, py), sq = cross(ax, ay, bx, by, qx, qy);
                    if (sp >= 0)
                        m_next.insert(m_next.end(), {float(px), float(py)});
                    if ((sp >= 0) != (sq >= 0)) {
                        // Share of the way from p to q where the edge is crossed: distances 3 and
                        // -1 give 0.75. The signs differ here, so the divisor is not zero.
                        const double f = sp / (sp - sq);
                        m_next.insert(m_next.end(), {float(px + (qx - px) * f), float(py + (qy - py) * f)});
                    }
                }
                m_polygon.swap(m_next);
            }
            const size_t n = m_polygon.size() / 2;
            // Indices are 16 bits wide, so a part that would take the total past 65535 vertices is
            // left out.
            if (n < 3 || positions.size() / 2 + n > 65535)
                continue;
            const uint16_t base = uint16_t(positions.size() / 2);
            for (size_t i = 0; i < n; ++i) {
                const double px = m_polygon[2 * i], py = m_polygon[2 * i + 1];
                // Barycentric weights of the point in the original triangle give its texel.
                const double dx = px - x0, dy = py - y0;
                const double w1 = (dx * e2y - e2x * dy) / det, w2 = (e1x * dy - dx * e1y) / det, w0 = 1 - w1 - w2;
                positions.insert(positions.end(), {float(px), float(py)});
                for (int c = 0; c < 2; ++c)
                    texels.push_back(float(w0 * tex[2 * t[0] + c] + w1 * tex[2 * t[1] + c] + w2 * tex[2 * t[2] + c]));
            }
            // Fans the convex result from its first vertex: four points from base 10 give 10, 11,
            // 12 and 10, 12, 13.
            for (size_t i = 1; i + 1 < n; ++i)
                indices.insert(indices.end(), {base, uint16_t(base + i), uint16_t(base + i + 1)});
        }
    }
}

} // namespace engine
