#include "engine/render_texture.h"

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

// The drawing space has y up and one unit per pixel; canvas rows count from the top.
AffineTransform spaceToCanvas(int height) { return {1, 0, 0, -1, 0, float(height)}; }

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
    Image canvas(width, height);
    if (canvas.empty()) log("RenderTexture: canvas size %d x %d refused", width, height);
    m_texture = Texture::create(std::move(canvas));
    m_sprite = Sprite::createWithTexture(m_texture);
    m_renderer = std::make_unique<Renderer>(m_texture->mutableImage());
    m_anchor = {0.5f, 0.5f};
    setContentSize(Size(float(m_texture->width()), float(m_texture->height())));
    m_sprite->setPosition(m_contentSize.width * 0.5f, m_contentSize.height * 0.5f);
}

void RenderTexture::restoreOuterTarget()
{
    auto& stack = drawingStack();
    if (stack.empty()) {
        Node::setOffscreenTarget(nullptr, {});
    } else {
        RenderTexture* outer = stack.back();
        Node::setOffscreenTarget(outer->m_renderer.get(), spaceToCanvas(outer->pixelHeight()));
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
    Node::setOffscreenTarget(m_renderer.get(), spaceToCanvas(pixelHeight()));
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
    return canvas().saveToFile(folder + name, withAlpha);
}

Image RenderTexture::newImage() const { return canvas().clone(); }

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
