// The renderer's calls: each draw is set up at once (quads.cpp, triangles.cpp) and its rows are
// either filled at once or recorded in the draw list (draw_list.h) and filled band by band on the
// worker pool when the renderer finishes.
#include "engine/renderer.h"

#include "draw_list.h"
#include "draw_setup.h"
#include "engine/worker_pool.h"

#include <algorithm>

namespace engine {

using namespace render;

namespace {

// The renderer whose recorded draws are not drawn yet, if any: pictures those draws read call on
// it before they change (`Image::finishPendingDraws`). Renderers record on one thread only.
Renderer* g_recording = nullptr;

// Bands per thread: more bands than threads even out rows of unequal cost; each band pays a
// little per recorded draw that reaches it.
constexpr int kBandsPerThread = 4;

// A draw whose rows the marks did not keep.
constexpr uint32_t kNotFound = ~0u;
// The most blocks of four rows a band keeps from its marks for its draws (1 MB a thread; the
// busiest band of the bath's 1,500 foam blobs at 2x on one thread fills two thirds of it); the
// draws past them find their rows again, without the cut of their clear texels.
constexpr size_t kMaxKeptRowBlocks = 16384;

}  // namespace

void Image::finishPendingDraws()
{
    if (g_recording) g_recording->finish();
}

BlendFunc BlendFunc::fromGl(uint32_t src, uint32_t dst)
{
    auto valid = [](uint32_t f) { return f == 0 || f == 1 || (f >= 0x0300 && f <= 0x0307); };
    if (!valid(src) || !valid(dst)) return premultipliedAlpha();
    return {BlendFactor(src), BlendFactor(dst)};
}

struct Renderer::Quad : QuadDraw {};

Renderer::Renderer(Image& target, WorkerPool* pool) : m_target(target), m_pool(pool) {}

Renderer::~Renderer()
{
    finish();
    if (g_recording == this) g_recording = nullptr;
    if (m_pool && m_list) m_pool->spareDrawList() = std::move(m_list);
}

DrawList* Renderer::recording()
{
    if (!m_pool) return nullptr;
    if (!m_list) {
        m_list = std::move(m_pool->spareDrawList());
        if (!m_list) m_list = std::make_unique<DrawList>();
    }
    if (m_list->empty()) {
        // One renderer records at a time, so that a picture's change finishes the draws it waits for.
        if (g_recording && g_recording != this) g_recording->finish();
        g_recording = this;
        // Whoever writes into the target directly comes after the recorded draws.
        m_target.markDrawPending();
        m_list->marked.push_back(&m_target);
    }
    return m_list.get();
}

void Renderer::markRead(const Image& image)
{
    if (image.drawPending()) return;
    image.markDrawPending();
    m_list->marked.push_back(&image);
}

void Renderer::finish()
{
    if (!m_list || m_list->empty() || m_finishing) return;
    m_finishing = true;
    for (const Image* image : m_list->marked) image->clearDrawPending();
    if (g_recording == this) g_recording = nullptr;
    drawBands();
    m_list->clear();
    m_finishing = false;
}

void Renderer::drawBands()
{
    const int width = m_target.width(), height = m_target.height();
    if (width == 0 || height == 0) return;
    const DrawList& list = *m_list;
    // One pointer for every band: each row pointer taken from the target counts as a change.
    uint32_t* const pixels = m_target.row(0);
    int bandRows = m_bandRows;
    if (bandRows <= 0) {
        const int bands = m_pool->threadCount() * kBandsPerThread;
        // Whole blocks of four rows, as the row finder takes them.
        bandRows = ((height + bands - 1) / bands + kRowBlock - 1) / kRowBlock * kRowBlock;
    }
    const int bands = (height + bandRows - 1) / bandRows;
    // Draws that replace pixels whole hide what was drawn there before: each band first marks
    // where, then leaves those pixels out of the draws before (the same bytes, less work).
    const bool covered = list.opaqueQuads > 0 && list.order.size() <= kMaxCoveredDraws;
    m_pool->run(bands, [&](int band, int) {
        const int rowBegin = band * bandRows, rowEnd = std::min(height, rowBegin + bandRows);
        thread_local Coverage coverage;
        // The rows the marks found, kept for the draws, and where each marked draw's rows start.
        thread_local std::vector<RowExtents> found;
        thread_local std::vector<uint32_t> foundAt;
        if (covered) {
            coverage.reset(rowBegin, rowEnd, width);
            found.clear();
            foundAt.assign(list.order.size(), kNotFound);
            for (size_t k = 0; k < list.order.size(); ++k) {
                const DrawList::Entry& e = list.order[k];
                if (e.kind != DrawList::Kind::Quad || e.rowEnd <= rowBegin || e.rowBegin >= rowEnd) continue;
                const QuadCommand& quad = list.quads[e.index];
                if (!quad.opaque) continue;
                const int from = std::max(rowBegin, e.rowBegin), to = std::min(rowEnd, e.rowEnd);
                const bool keep = found.size() + size_t((to - from + kRowBlock - 1) / kRowBlock) <= kMaxKeptRowBlocks;
                if (keep) foundAt[k] = uint32_t(found.size());
                markOpaqueRows(quad, width, rowBegin, rowEnd, uint16_t(k + 1), coverage, keep ? &found : nullptr);
            }
        }
        for (size_t k = 0; k < list.order.size(); ++k) {
            const DrawList::Entry& e = list.order[k];
            if (e.rowEnd <= rowBegin || e.rowBegin >= rowEnd) continue;
            switch (e.kind) {
            case DrawList::Kind::Quad:
                drawQuadRows(list.quads[e.index], pixels, width, rowBegin, rowEnd, covered ? &coverage : nullptr,
                             uint16_t(k + 1), covered && foundAt[k] != kNotFound ? &found[foundAt[k]] : nullptr);
                break;
            case DrawList::Kind::Triangles:
                drawTriangleRows(list.triangles[e.index].setup, pixels, width, rowBegin, rowEnd);
                break;
            case DrawList::Kind::Blit:
                drawBlitRows(list.blits[e.index], pixels, width, rowBegin, rowEnd);
                break;
            case DrawList::Kind::Clear: {
                const int from = std::max(rowBegin, e.rowBegin), to = std::min(rowEnd, e.rowEnd);
                const uint32_t color = list.clears[e.index].color;
                if (!covered) {
                    std::fill(pixels + size_t(from) * size_t(width), pixels + size_t(to) * size_t(width), color);
                    break;
                }
                // Only the groups no later draw replaces.
                for (int y = from; y < to; ++y) {
                    uint32_t* row = pixels + size_t(y) * size_t(width);
                    coverage.forEachVisible(y, 0, unsigned(coverage.groups - 1), uint16_t(k + 1), [&](unsigned g0, unsigned g1) {
                        std::fill(row + g0 * kCoverGroup, row + std::min(width, int(g1) * kCoverGroup), color);
                    });
                }
                break;
            }
            }
        }
    });
}

void Renderer::clear(Color4B color)
{
    DrawList* list = recording();
    if (!list) {
        m_target.fill(color.r, color.g, color.b, color.a);
        return;
    }
    list->order.push_back({DrawList::Kind::Clear, uint32_t(list->clears.size()), 0, m_target.height()});
    list->clears.push_back({packColor(color)});
}

void Renderer::drawImage(const Image& image, const Rect& source, const AffineTransform& imageToTarget,
                         Color4B modulate, BlendFunc blend)
{
    if (image.empty() || &image == &m_target) return;
    Rect clipped = source;
    float x0 = std::max(0.0f, source.getMinX()), y0 = std::max(0.0f, source.getMinY());
    float x1 = std::min(float(image.width()), source.getMaxX());
    float y1 = std::min(float(image.height()), source.getMaxY());
    if (!(x1 > x0 && y1 > y0)) return;
    clipped = Rect(x0, y0, x1 - x0, y1 - y0);
    Quad quad;
    quad.toTarget = imageToTarget;
    quad.source = clipped;
    quad.image = &image;
    quad.color = packColor(modulate);
    quad.blend = blend;
    quad.capture = m_capture;
    rasterize(quad);
}

void Renderer::fillQuad(const AffineTransform& unitToTarget, Color4B color, BlendFunc blend)
{
    Quad quad;
    quad.toTarget = unitToTarget;
    quad.source = Rect(0, 0, 1, 1);
    quad.color = packColor(color);
    quad.blend = blend;
    rasterize(quad);
}

void Renderer::rasterize(const Quad& quad)
{
    const int width = m_target.width(), height = m_target.height();
    DrawList* list = recording();
    if (!list) {
        QuadCommand command;
        if (prepareQuad(quad, m_mask, m_circle, width, height, command))
            drawQuadRows(command, m_target.row(0), width, 0, height);
        return;
    }
    QuadCommand& command = list->quads.emplace_back();
    if (!prepareQuad(quad, m_mask, m_circle, width, height, command)) {
        list->quads.pop_back();
        return;
    }
    list->order.push_back(
        {DrawList::Kind::Quad, uint32_t(list->quads.size() - 1), command.place.rowBegin, command.place.rowEnd});
    list->opaqueQuads += command.opaque != nullptr;
    if (quad.image) markRead(*quad.image);
}

void Renderer::blitImage(const Image& image, int left, int top, Color4B modulate, bool additive)
{
    const int width = m_target.width(), height = m_target.height();
    if (image.empty() || &image == &m_target) return;
    const int rowBegin = std::clamp(top, 0, height), rowEnd = int(std::clamp<int64_t>(int64_t(top) + image.height(), 0, height));
    if (rowBegin >= rowEnd || left >= width || int64_t(left) + image.width() <= 0) return;
    const BlitCommand blit{&image, left, top, packColor(modulate), additive};
    DrawList* list = recording();
    if (!list) {
        drawBlitRows(blit, m_target.row(0), width, rowBegin, rowEnd);
        return;
    }
    list->order.push_back({DrawList::Kind::Blit, uint32_t(list->blits.size()), rowBegin, rowEnd});
    list->blits.push_back(blit);
    markRead(image);
}

}  // namespace engine
