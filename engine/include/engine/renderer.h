// The CPU renderer: draws textured quads and filled quads into an `Image`.
//
// The scene graph hands the renderer one quad at a time with a transform from the quad's source
// space to target pixels (x right, y down, pixel centres at +0.5). The same renderer draws the
// frame and render textures, so a saved picture is exactly what the screen would show.
//
// Rasterisation follows the GPU rules the game was written for: a target pixel is drawn when its
// centre lies inside the transformed quad (edges are half-open, so quads that share an edge never
// draw a pixel twice), its colour is the bilinear sample of the source at that centre (clamped to
// the source rectangle) multiplied by the modulate colour, and it is combined with the target by
// the blend function and the colour-write mask. All colour is premultiplied RGBA8.
//
// Cost: untransformed copies at whole-pixel offsets read the source row directly; other quads
// pay one bilinear sample per covered pixel (eight at a time on processors with AVX2, chosen at
// run time, with the same results). Premultiplied OVER, the erase and the painting
// tools' alpha-only blends have their own vector loops. Draws whose source factor is zero and
// whose destination factor does not read the source (brush dabs that only clear alpha) never
// sample the texture at all.
//
// Drawing in bands: a renderer given a worker pool (worker_pool.h) records its draws instead and
// draws them when it finishes (`finish`, `target`, the end of the renderer): the target is split
// into bands of rows, and each band draws every recorded draw that reaches it, in order, on one of
// the pool's threads (a pool of one thread: on the caller's). Each pixel goes through the same
// draws in the same order as when drawing at once, less those whose result a later draw replaces
// whole (an opaque picture, not turned, laid over), so the bytes are the same for any thread count
// and any split. The pictures recorded draws read stay as they are until then: a picture that is changed,
// moved or freed while a draw of it waits first has the recorded draws drawn (`Image`).
#pragma once

#include "engine/geometry.h"
#include "engine/image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

class WorkerPool;
namespace render {
struct DrawList;
struct QuadCommand;
}

// GL blend factors.
enum class BlendFactor : uint32_t {
    Zero = 0,
    One = 1,
    SrcColor = 0x0300,
    OneMinusSrcColor = 0x0301,
    SrcAlpha = 0x0302,
    OneMinusSrcAlpha = 0x0303,
    DstAlpha = 0x0304,
    OneMinusDstAlpha = 0x0305,
    DstColor = 0x0306,
    OneMinusDstColor = 0x0307,
};

// result = src x srcFactor + dst x dstFactor, on premultiplied colour, per channel, clamped to 1.
struct BlendFunc {
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;
    constexpr bool operator==(const BlendFunc&) const = default;

    static constexpr BlendFunc premultipliedAlpha() { return {}; }
    // Alpha blending of colours that are not premultiplied.
    static constexpr BlendFunc alphaNonPremultiplied()
    {
        return {BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};
    }
    static constexpr BlendFunc additive() { return {BlendFactor::SrcAlpha, BlendFactor::One}; }
    // Erases: keeps the target where the source is transparent.
    static constexpr BlendFunc erase() { return {BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha}; }
    // A GL enum pair as read from files; unknown values fall back to premultiplied alpha.
    static BlendFunc fromGl(uint32_t src, uint32_t dst);
};

// Which channels of the target a draw may write.
struct ColorMask {
    bool r = true, g = true, b = true, a = true;
    constexpr bool operator==(const ColorMask&) const = default;
    static constexpr ColorMask all() { return {}; }
    static constexpr ColorMask alphaOnly() { return {false, false, false, true}; }
};

class Renderer {
public:
    // Draws into `target` at once, or with a pool, in bands (see the top of this file). The pool must outlive the renderer.
    explicit Renderer(Image& target, WorkerPool* pool = nullptr);
    // Finishes.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The target with every draw so far in it.
    Image& target()
    {
        finish();
        return m_target;
    }
    int targetWidth() const { return m_target.width(); }
    int targetHeight() const { return m_target.height(); }

    // Draws what has been recorded (nothing to do when drawing at once).
    void finish();
    // The height of the bands in rows (0: a height chosen for the pool's threads). Tests split the
    // target in odd ways with it.
    void setBandRows(int rows) { m_bandRows = rows; }

    // Draws the pixels `source` of `image` (a rectangle in image pixels, from the top left). The
    // transform maps image pixel coordinates (x right, y down) to target pixels. `modulate` is a
    // premultiplied colour the texel is multiplied with (tint and opacity). Bilinear sampling.
    // Drawing the target into itself draws nothing.
    void drawImage(const Image& image, const Rect& source, const AffineTransform& imageToTarget,
                   Color4B modulate, BlendFunc blend);
    // Fills the unit square (0..1, 0..1) mapped by the transform with a premultiplied colour.
    void fillQuad(const AffineTransform& unitToTarget, Color4B color, BlendFunc blend);
    // Draws textured triangles (triangles.cpp): `positions` are target pixels and `texels` image
    // pixels, two floats per vertex; every three `indices` make one triangle (indices past
    // `vertexCount` skip theirs). Like a quad, a triangle draws only the pixels whose centres map
    // inside `clamp` (image pixels), sampled bilinearly and clamped to it; coverage follows the
    // quad's rule, so triangles sharing an edge draw its pixels once.
    void drawTriangles(const Image& image, const Rect& clamp, const float* positions, const float* texels,
                       int vertexCount, const uint16_t* indices, int indexCount, Color4B modulate,
                       BlendFunc blend);
    // Copies the whole of `image` with its top-left pixel at target pixel (left, top), each pixel
    // multiplied by the premultiplied colour `modulate`, and added (`additive`: one, one, clamped)
    // or laid over (one, one minus source alpha); no mask or clip. Parts outside the target are
    // skipped. The particles' drawn-ahead sprites are drawn this way, at a few cycles a pixel.
    void blitImage(const Image& image, int left, int top, Color4B modulate, bool additive);
    // Sets every pixel of the target to the colour as given (no blending, no mask, no clip).
    void clear(Color4B color);

    void setColorMask(ColorMask mask) { m_mask = mask; }
    ColorMask colorMask() const { return m_mask; }

    // A capture makes a picture once (a photo, a picture to share, a picture saved): its draws use
    // the sample tables pictures already have but make none and count towards none. Being drawn
    // into a capture says nothing of a picture being drawn again soon, and a table costs more to
    // make than one draw gains from it; two captures close together would otherwise give every
    // picture in them a table for a second.
    void setCapture(bool capture) { m_capture = capture; }

    // Restricts later draws to a circle (target pixels): a pixel is drawn when its centre lies
    // inside. nullopt draws everywhere.
    void setCircleClip(std::optional<std::pair<Vec2, float>> circle) { m_circle = circle; }
    const std::optional<std::pair<Vec2, float>>& circleClip() const { return m_circle; }

private:
    struct Quad;
    void rasterize(const Quad& quad);
    // The list to record into, or null when drawing at once.
    render::DrawList* recording();
    // Marks a picture a recorded draw reads.
    void markRead(const Image& image);
    // Draws the recorded draws (finish).
    void drawBands();

    Image& m_target;
    ColorMask m_mask;
    std::optional<std::pair<Vec2, float>> m_circle;
    WorkerPool* m_pool = nullptr;
    std::unique_ptr<render::DrawList> m_list;
    int m_bandRows = 0;
    bool m_finishing = false;
    bool m_capture = false;
};

// Ends a frame for the renderer's sample tables (the director calls it at the end of every frame):
// the tables of pictures that no draw has used for a second of frames are given back, so their
// memory follows the pictures being shown, not every picture drawn since it was read (a companion
// hidden, a dress taken off, the pictures of a photo drawn once into its canvas).
void releaseIdleSampleTables();

}  // namespace engine
