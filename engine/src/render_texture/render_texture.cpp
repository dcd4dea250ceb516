#include "engine/render_texture.h"

#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// Canvases between begin and end, innermost last. A bare `visit()` draws into the last one.
std::vector<RenderTexture*>& drawingStack()
{
    static std::vector<RenderTexture*> stack;
    return stack;
}

// The drawing space has y up and `scale` pixels per unit; canvas rows count from the top.
AffineTransform spaceToCanvas(float scale, int height) { return {scale, 0, 0, -scale, 0, float(height)}; }

// The content scale canvases are made at: the director's, or 1 without one (tools, unit tests).
float canvasScale() { return Director::hasCurrent() ? Director::current().getContentScale() : 1.0f; }

int scaledSide(int side, float scale)
{
    return scale == 1 || side <= 0 || side > Image::kMaxSide ? side : int(std::lround(double(side) * scale));
}

uint8_t channelFromUnit(float v)
{
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 1) return 255;
    return uint8_t(std::lround(v * 255.0f));
}

}  // namespace

Ptr<RenderTexture> RenderTexture::create(int width, int height)
{
    return Ptr<RenderTexture>(new RenderTexture(width, height));
}

RenderTexture::RenderTexture(int width, int height)
{
    const bool valid = width > 0 && height > 0 && width <= Image::kMaxSide && height <= Image::kMaxSide;
    float scale = valid ? canvasScale() : 1.0f;
    // A canvas too large for its scale is held at design size rather than refused.
    if (scaledSide(width, scale) > Image::kMaxSide || scaledSide(height, scale) > Image::kMaxSide) scale = 1.0f;
    Image canvas(scaledSide(width, scale), scaledSide(height, scale));
    if (canvas.empty()) {
        log("RenderTexture: canvas size %d x %d refused", width, height);
        canvas = Image();
    }
    m_scale = canvas.empty() ? 1.0f : scale;
    m_designWidth = canvas.empty() ? 0 : width;
    m_designHeight = canvas.empty() ? 0 : height;
    m_texture = Texture::create(std::move(canvas), {}, m_scale);
    // The rectangle in design units: at a scale such as 1.5 an odd side rounds to whole pixels.
    m_sprite = Sprite::createWithTexture(m_texture, Rect(0, 0, float(m_designWidth), float(m_designHeight)));
    m_renderer = std::make_unique<Renderer>(m_texture->mutableImage());
    m_anchor = {0.5f, 0.5f};
    setContentSize(Size(float(m_designWidth), float(m_designHeight)));
    m_sprite->setPosition(m_contentSize.width * 0.5f, m_contentSize.height * 0.5f);
}

void RenderTexture::restoreOuterTarget()
{
    auto& stack = drawingStack();
    if (stack.empty()) {
        Node::setOffscreenTarget(nullptr, {});
    } else {
        RenderTexture* outer = stack.back();
        Node::setOffscreenTarget(outer->m_renderer.get(), spaceToCanvas(outer->m_scale, outer->pixelHeight()));
    }
}

RenderTexture::~RenderTexture()
{
    // A canvas released while drawing must not stay the target of later visits.
    auto& stack = drawingStack();
    if (std::find(stack.begin(), stack.end(), this) == stack.end()) return;
    std::erase(stack, this);
    restoreOuterTarget();
}

void RenderTexture::begin()
{
    if (m_drawing) {
        log("RenderTexture: begin while already drawing into this canvas ignored");
        return;
    }
    m_drawing = true;
    m_renderer->setColorMask(ColorMask::all());
    drawingStack().push_back(this);
    Node::setOffscreenTarget(m_renderer.get(), spaceToCanvas(m_scale, pixelHeight()));
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    begin();
    clear(r, g, b, a);
}

void RenderTexture::end()
{
    if (!m_drawing) {
        log("RenderTexture: end without begin ignored");
        return;
    }
    m_drawing = false;
    // Ends are expected innermost first; one out of order still leaves the stack consistent.
    auto& stack = drawingStack();
    std::erase(stack, this);
    restoreOuterTarget();
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    m_renderer->clear({channelFromUnit(r), channelFromUnit(g), channelFromUnit(b), channelFromUnit(a)});
}

void RenderTexture::setColorMask(ColorMask mask) { m_renderer->setColorMask(mask); }

bool RenderTexture::saveToFile(const std::string& name, bool withAlpha)
{
    if (name.empty()) {
        log("RenderTexture: saveToFile without a file name");
        return false;
    }
    const std::string& folder = FileUtils::current().getWritablePath();
    if (folder.empty()) {
        log("RenderTexture: no writable folder to save %s in", name.c_str());
        return false;
    }
    if (m_scale == 1) return canvas().saveToFile(folder + name, withAlpha);
    return newImage().saveToFile(folder + name, withAlpha);
}

Image RenderTexture::newImage() const { return canvas().resampled(m_designWidth, m_designHeight); }

void RenderTexture::setOpacity(uint8_t opacity)
{
    Node::setOpacity(opacity);
    m_sprite->setOpacity(opacity);
}

void RenderTexture::setColor(Color3B color)
{
    Node::setColor(color);
    m_sprite->setColor(color);
}

void RenderTexture::draw(Renderer& renderer, const AffineTransform& nodeToTarget)
{
    // The sprite is not a child (it is part of this node, not of the scene tree), so it is drawn
    // here with this node's content space as its parent space.
    m_sprite->visit(renderer, nodeToTarget);
}

}  // namespace engine
