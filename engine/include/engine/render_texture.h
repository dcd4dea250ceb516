// Render textures: nodes that own an off-screen canvas the scene graph can draw into.
//
// A `RenderTexture` of w x h pixels holds a transparent RGBA8 canvas and a sprite that shows the
// canvas upright, centred on the node (the node's content size is w x h, anchor (0.5, 0.5)). Use:
//
//     canvas->begin();            // or beginWithClear(r, g, b, a)
//     brush->visit();             // draws brush and subtree into the canvas
//     canvas->end();
//
// Between `begin` and `end` a bare `Node::visit()` draws the node with its own transform relative
// to its parent and nothing above it: a point (x, y) of the parent's space lands on canvas pixel
// (x, y) counted from the canvas's bottom left, one design unit per pixel, whatever the canvas
// size. Begin/end pairs nest (drawing one canvas into another inside a begin/end of the first's
// owner); `end` goes back to the canvas that was active before. The colour-write mask set with
// `setColorMask` applies to draws into this canvas and goes back to all channels at each `begin`.
//
// The canvas keeps row 0 at its top, so `newImage` and `saveToFile` give the picture upright, as
// the frame shows it. It is drawn with the same renderer as the frame.
//
// Content scale: the canvas is held at the director's content scale when it is made (w S x h S
// pixels, S pixels per unit, so what is drawn into it is as sharp as the frame), while its node,
// its drawing space and the pictures it gives stay at w x h: `newImage` and `saveToFile` shrink
// the canvas to w x h by area averaging, and at scale 1 they are the canvas's own pixels.
#pragma once

#include "engine/image.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/sprite.h"
#include "engine/texture.h"

#include <memory>
#include <string>

namespace engine {

class RenderTexture : public Node {
public:
    // A transparent canvas of width x height design units (pixels at scale 1). A size of 0, below 0 or above
    // `Image::kMaxSide` gives a working node with an empty canvas (it draws nothing) and logs once.
    static Ptr<RenderTexture> create(int width, int height);
    ~RenderTexture() override;

    // Starts drawing into the canvas: later bare `visit()` calls land here until `end`.
    void begin();
    // `begin`, then `clear(r, g, b, a)`.
    void beginWithClear(float r, float g, float b, float a);
    // Ends drawing into this canvas; the canvas active before `begin` (if any) is active again.
    // An `end` without its `begin` is ignored with a log line.
    void end();
    // Sets every canvas pixel to (r, g, b, a), each 0..1, as given (the canvas stores it as it is,
    // as a GPU clear would). Works inside or outside begin/end.
    void clear(float r, float g, float b, float a);
    // Only the enabled channels of the canvas are written by the draws that follow (until the next
    // `begin`, which enables all four again).
    void setColorMask(ColorMask mask);
    bool isDrawing() const { return m_drawing; }
    // Marks a canvas drawn once to make a picture (a photo, a picture to share or save): its draws
    // use the pictures' sample tables but earn none (`Renderer::setCapture`).
    void setCapture(bool capture) { m_renderer->setCapture(capture); }

    // Writes the canvas as PNG `name` into the writable folder (with alpha unless `withAlpha` is
    // false), atomically, and sends the `file` trace event. False and one log line on failure.
    bool saveToFile(const std::string& name, bool withAlpha = true);
    // An upright copy of the canvas at its design size (width x height pixels).
    Image newImage() const;
    // The sprite that shows the canvas (for its blend function, opacity or flips). Owned by the
    // render texture.
    Sprite* getSprite() const { return m_sprite.get(); }
    // The canvas pixels (row 0 at the top), at the content scale.
    const Image& canvas() const { return m_texture->image(); }
    float contentScale() const { return m_scale; }
    int pixelWidth() const { return m_texture->width(); }
    int pixelHeight() const { return m_texture->height(); }

    // Opacity and colour are passed to the sprite, which is what shows them.
    void setOpacity(uint8_t opacity) override;
    void setColor(Color3B color) override;

    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

protected:
    RenderTexture(int width, int height);

private:
    // Points later visits at the canvas now innermost in drawing, or at none.
    static void restoreOuterTarget();
    Ptr<Texture> m_texture;
    Ptr<Sprite> m_sprite;
    std::unique_ptr<Renderer> m_renderer;
    float m_scale = 1.0f;
    int m_designWidth = 0, m_designHeight = 0;
    bool m_drawing = false;
};

}  // namespace engine
