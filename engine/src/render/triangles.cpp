// Textured triangles: the draw of skeleton meshes and of clipped attachments.
//
// A triangle with texture coordinates is an affine map from target pixels to texels, so each row
// is an interval of pixel centres walked in 16.16 fixed point like a quad's rows, sampled and
// blended by the same span kernels. Coverage follows the quads' rule: a pixel is drawn when its
// centre lies inside, with edges half-open. Each edge's crossing of a row is computed from its
// end points taken in one fixed order (top first), so two triangles that share an edge compute the
// same crossing and a mesh draws every pixel along its inner edges exactly once.
#include "engine/renderer.h"

#include "draw_list.h"
#include "draw_setup.h"
#include "engine/worker_pool.h"
#include "row_extents.h"
#include "span_kernels.h"
#include "vector_paths.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

// The least whole number not below v (|v| well inside int64), without a library call.
inline int64_t ceilToInt(double v)
{
    const int64_t i = int64_t(v);
    return i + (double(i) < v);
}

inline int64_t floorToInt(double v)
{
    const int64_t i = int64_t(v);
    return i - (double(i) > v);
}

struct Point {
    double x, y;
};

// One edge, end points ordered top first (then left first); rows with centres in [top.y,
// bottom.y) cross it.
struct Edge {
    Point top, bottom;
    double slope; // dx / dy

    Edge(Point a, Point b)
    {
        if (b.y < a.y || (b.y == a.y && b.x < a.x))
            std::swap(a, b);
        top = a, bottom = b;
        slope = b.y > a.y ? (b.x - a.x) / (b.y - a.y) : 0;
    }
    double at(double cy) const { return top.x + (cy - top.y) * slope; }
};

// The texel-space map and the rows of one triangle: false when it draws nothing.
struct TriangleMap {
    Point p[3];
    double ia, ib, ic, id, itx, ity;
    bool limited;
    int rowBegin, rowEnd;
};

bool mapTriangle(const TriangleSetup& tri, int k, int height, TriangleMap& m)
{
    const float* positions = tri.positions;
    const float* texels = tri.texels;
    const int i0 = tri.indices[k], i1 = tri.indices[k + 1], i2 = tri.indices[k + 2];
    if (i0 >= tri.vertexCount || i1 >= tri.vertexCount || i2 >= tri.vertexCount) return false;
    m.p[0] = {positions[2 * i0], positions[2 * i0 + 1]};
    m.p[1] = {positions[2 * i1], positions[2 * i1 + 1]};
    m.p[2] = {positions[2 * i2], positions[2 * i2 + 1]};
    const Point* p = m.p;
    const Point q[3] = {{texels[2 * i0], texels[2 * i0 + 1]},
                        {texels[2 * i1], texels[2 * i1 + 1]},
                        {texels[2 * i2], texels[2 * i2 + 1]}};
    // Target to texels: (u, v) = (ia x + ic y + itx, ib x + id y + ity).
    const double ex1 = p[1].x - p[0].x, ey1 = p[1].y - p[0].y;
    const double ex2 = p[2].x - p[0].x, ey2 = p[2].y - p[0].y;
    const double det = ex1 * ey2 - ex2 * ey1;
    if (!std::isfinite(det) || det == 0) return false;
    const double du1 = q[1].x - q[0].x, du2 = q[2].x - q[0].x;
    const double dv1 = q[1].y - q[0].y, dv2 = q[2].y - q[0].y;
    m.ia = (du1 * ey2 - du2 * ey1) / det, m.ic = (du2 * ex1 - du1 * ex2) / det;
    m.ib = (dv1 * ey2 - dv2 * ey1) / det, m.id = (dv2 * ex1 - dv1 * ex2) / det;
    m.itx = q[0].x - m.ia * p[0].x - m.ic * p[0].y;
    m.ity = q[0].y - m.ib * p[0].x - m.id * p[0].y;
    if (!std::isfinite(m.itx) || !std::isfinite(m.ity)) return false;
    if (std::max({std::abs(m.ia), std::abs(m.ib), std::abs(m.ic), std::abs(m.id)}) > kMaxTexelsPerPixel) return false;
    const double minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
    const double minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
    if (!(std::abs(minY) < kMaxCoordinate && std::abs(maxY) < kMaxCoordinate && std::abs(minX) < kMaxCoordinate &&
          std::abs(maxX) < kMaxCoordinate))
        return false;
    // A triangle whose texels reach past the clamp rectangle (a mesh over a picture whose
    // blank edges were stripped) draws only the pixels that sample inside it, as a quad does.
    const Rect& clamp = tri.clamp;
    m.limited = false;
    for (const Point& t : q)
        m.limited = m.limited || t.x < clamp.getMinX() || t.x > clamp.getMaxX() || t.y < clamp.getMinY() ||
                    t.y > clamp.getMaxY();
    m.rowBegin = int(std::max<int64_t>(0, ceilToInt(minY - 0.5)));
    m.rowEnd = int(std::min<int64_t>(height, ceilToInt(maxY - 0.5)));
    if (const std::optional<RowCircle>& c = tri.circle) {
        m.rowBegin = std::max(m.rowBegin, int(std::ceil(c->y - c->radius - 0.5)));
        m.rowEnd = std::min(m.rowEnd, int(std::floor(c->y + c->radius - 0.5)) + 1);
    }
    return m.rowBegin < m.rowEnd;
}

} // namespace

std::pair<int, int> triangleRows(const TriangleSetup& tri, int height)
{
    int rowBegin = height, rowEnd = 0;
    TriangleMap m;
    for (int k = 0; k + 2 < tri.indexCount; k += 3) {
        if (!mapTriangle(tri, k, height, m)) continue;
        rowBegin = std::min(rowBegin, m.rowBegin);
        rowEnd = std::max(rowEnd, m.rowEnd);
    }
    return {rowBegin, rowEnd};
}

void drawTriangleRows(const TriangleSetup& tri, uint32_t* pixels, int width, int bandBegin, int bandEnd)
{
    const Rect& clamp = tri.clamp;
    const uint32_t color = tri.color;
    const uint32_t mask = tri.mask;
    SampleSpan sample = tri.sample;
    const BilinearSource& bilinear = tri.bilinear;
    auto overRows = [&](const RowSpan* rows, int count) {
        if (tri.avx2) sampleOverRowsAvx2(bilinear, sample.ds, sample.dt, color, rows, count);
        else sampleOverRows128(bilinear, sample.ds, sample.dt, color, rows, count);
    };
    uint32_t span[kChunk], masked[kChunk];
    uint8_t alphaSpan[kChunk];

    constexpr int kRowBatch = 64;
    RowSpan rows[kRowBatch];
    TriangleMap m;
    for (int k = 0; k + 2 < tri.indexCount; k += 3) {
        if (!mapTriangle(tri, k, bandEnd, m)) continue;
        const int rowBegin = std::max(m.rowBegin, bandBegin), rowEnd = m.rowEnd;
        if (rowBegin >= rowEnd) continue;
        const Point* p = m.p;
        const double ia = m.ia, ib = m.ib, ic = m.ic, id = m.id, itx = m.itx, ity = m.ity;
        // The corners top to bottom: the long edge spans every row, the two short ones meet at the
        // middle corner. Which side the short edges lie on is the same for every row.
        int top = 0, mid = 1, bottom = 2;
        auto above = [&](int i, int j) { return p[i].y < p[j].y || (p[i].y == p[j].y && p[i].x < p[j].x); };
        if (above(mid, top)) std::swap(mid, top);
        if (above(bottom, mid)) std::swap(bottom, mid);
        if (above(mid, top)) std::swap(mid, top);
        const Edge longEdge(p[top], p[bottom]), upper(p[top], p[mid]), lower(p[mid], p[bottom]);
        const bool shortOnLeft = p[mid].x < longEdge.at(p[mid].y);
        sample.ds = toFixed(ia);
        sample.dt = toFixed(ib);
        int rowCount = 0;

        for (int y = rowBegin; y < rowEnd; ++y) {
            const double cy = y + 0.5;
            const double a = longEdge.at(cy), b = (cy < p[mid].y ? upper : lower).at(cy);
            const double left = shortOnLeft ? b : a, right = shortOnLeft ? a : b;
            int64_t xa = std::max<int64_t>(0, ceilToInt(left - 0.5));
            int64_t xb = std::min<int64_t>(width, ceilToInt(right - 0.5));
            if (m.limited) {
                // The coordinate is k (x + 0.5) + base along the row; keep lo <= it < hi.
                auto narrow = [&](double k, double base, double lo, double hi) {
                    if (k == 0) {
                        if (base < lo || base >= hi) xb = xa;
                        return;
                    }
                    const double from = (lo - base) / k - 0.5, to = (hi - base) / k - 0.5;
                    if (k > 0) {
                        xa = std::max(xa, ceilToInt(from)), xb = std::min(xb, ceilToInt(to));
                    } else {
                        xa = std::max(xa, floorToInt(to) + 1), xb = std::min(xb, floorToInt(from) + 1);
                    }
                };
                narrow(ia, ic * cy + itx, clamp.getMinX(), clamp.getMaxX());
                narrow(ib, id * cy + ity, clamp.getMinY(), clamp.getMaxY());
            }
            if (const std::optional<RowCircle>& c = tri.circle) {
                const double dy = cy - c->y, rad = c->radius;
                if (dy * dy >= rad * rad) continue;
                const double half = std::sqrt(rad * rad - dy * dy);
                xa = std::max(xa, int64_t(std::ceil(c->x - half - 0.5)));
                xb = std::min(xb, int64_t(std::floor(c->x + half - 0.5)) + 1);
            }
            if (xa >= xb) continue;
            const double cx = double(xa) + 0.5;
            const int32_t s0 = toFixed(ia * cx + ic * cy + itx - 0.5);
            const int32_t t0 = toFixed(ib * cx + id * cy + ity - 0.5);
            uint32_t* dstRow = pixels + size_t(y) * size_t(width);
            if (tri.fusedOver) {
                rows[rowCount++] = {dstRow + xa, s0, t0, int(xb - xa)};
                if (rowCount == kRowBatch) {
                    overRows(rows, rowCount);
                    rowCount = 0;
                }
                continue;
            }
            for (int64_t x = xa; x < xb; x += kChunk) {
                const int n = int(std::min<int64_t>(kChunk, xb - x));
                const uint32_t step = uint32_t(x - xa);
                sample.s = int32_t(uint32_t(s0) + step * uint32_t(sample.ds));
                sample.t = int32_t(uint32_t(t0) + step * uint32_t(sample.dt));
                sampleBilinear(*tri.image, sample, n, color, span, bilinear.table);
                uint32_t* dst = dstRow + x;
                if (mask == 0xff000000u) {
                    for (int i = 0; i < n; ++i) alphaSpan[i] = uint8_t(span[i] >> 24);
                    blendAlphaSpan(tri.blend, alphaSpan, dst, n);
                } else if (mask == 0xffffffffu) {
                    blendSpan(tri.kind, tri.blend, span, dst, n);
                } else {
                    std::copy_n(dst, n, masked);
                    blendSpan(tri.kind, tri.blend, span, masked, n);
                    mergeMasked(masked, dst, n, mask);
                }
            }
        }
        if (rowCount > 0) overRows(rows, rowCount);
    }
}

} // namespace engine::render

namespace engine {

using namespace render;

void Renderer::drawTriangles(const Image& image, const Rect& clamp, const float* positions,
                             const float* texels, int vertexCount, const uint16_t* indices,
                             int indexCount, Color4B modulate, BlendFunc blend)
{
    if (image.empty() || &image == &m_target || vertexCount <= 0) return;
    const int width = m_target.width(), height = m_target.height();
    if (width == 0 || height == 0) return;
    const BlendKind kind = classify(blend);
    const uint32_t mask = maskBits(m_mask);
    if (kind == BlendKind::Keep || mask == 0) return;
    const uint32_t color = packColor(modulate);
    if (color == 0 && (kind == BlendKind::Over || kind == BlendKind::StraightOver || kind == BlendKind::AddAlpha ||
                       kind == BlendKind::Add || kind == BlendKind::Erase))
        return;

    TriangleSetup tri;
    tri.image = &image;
    tri.clamp = clamp;
    // Samples stay inside the clamp rectangle (inclusive texel bounds), which stays inside the image.
    SampleSpan& sample = tri.sample;
    sample.minX = std::clamp(int(std::floor(clamp.getMinX())), 0, image.width() - 1);
    sample.minY = std::clamp(int(std::floor(clamp.getMinY())), 0, image.height() - 1);
    sample.maxX = std::clamp(int(std::ceil(clamp.getMaxX())) - 1, sample.minX, image.width() - 1);
    sample.maxY = std::clamp(int(std::ceil(clamp.getMaxY())) - 1, sample.minY, image.height() - 1);
    BilinearSource& bilinear = tri.bilinear;
    bilinear.pixels = image.row(0);
    bilinear.stride = image.width();
    bilinear.minX = sample.minX, bilinear.minY = sample.minY;
    bilinear.maxX = sample.maxX, bilinear.maxY = sample.maxY;
    tri.color = color;
    tri.blend = blend;
    tri.kind = kind;
    tri.mask = mask;
    if (m_circle) tri.circle = RowCircle{m_circle->first.x, m_circle->first.y, m_circle->second};
    tri.avx2 = hasAvx2();
    tri.vector = tri.avx2 || has128();
    tri.fusedOver = kind == BlendKind::Over && mask == 0xffffffffu && tri.vector && !m_circle &&
                    sample.maxX > sample.minX && sample.maxY > sample.minY;
    // Only the vector samplers read the table.
    if (tri.vector) bilinear.table = m_capture ? existingSampleTable(image) : sampleTableFor(image);
    tri.positions = positions;
    tri.texels = texels;
    tri.vertexCount = vertexCount;
    tri.indices = indices;
    tri.indexCount = indexCount;

    DrawList* list = recording();
    if (!list) {
        drawTriangleRows(tri, m_target.row(0), width, 0, height);
        return;
    }
    const auto [rowBegin, rowEnd] = triangleRows(tri, height);
    if (rowBegin >= rowEnd) return;
    if (list->triangleCount == list->triangles.size()) list->triangles.emplace_back();
    TriangleCommand& command = list->triangles[list->triangleCount++];
    command.positions.assign(positions, positions + 2 * size_t(vertexCount));
    command.texels.assign(texels, texels + 2 * size_t(vertexCount));
    command.indices.assign(indices, indices + std::max(indexCount, 0));
    command.setup = tri;
    command.setup.positions = command.positions.data();
    command.setup.texels = command.texels.data();
    command.setup.indices = command.indices.data();
    list->order.push_back({DrawList::Kind::Triangles, uint32_t(list->triangleCount - 1), rowBegin, rowEnd});
    markRead(image);
}

} // namespace engine
