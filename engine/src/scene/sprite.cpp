#include "engine/sprite.h"

#include <algorithm>

namespace engine {

Sprite::Sprite()
{
    m_anchor = {0.5f, 0.5f};
}

Ptr<Sprite> Sprite::create()
{
    return Ptr<Sprite>(new Sprite());
}

Ptr<Sprite> Sprite::create(const std::string& pictureName)
{
    return createWithTexture(TextureCache::current().addImage(pictureName));
}

Ptr<Sprite> Sprite::create(const std::string& pictureName, const Rect& rect)
{
    return createWithTexture(TextureCache::current().addImage(pictureName), rect);
}

Ptr<Sprite> Sprite::createWithTexture(Ptr<Texture> texture)
{
    Ptr<Sprite> sprite = create();
    sprite->setTexture(std::move(texture));
    return sprite;
}

Ptr<Sprite> Sprite::createWithTexture(Ptr<Texture> texture, const Rect& rect)
{
    Ptr<Sprite> sprite = create();
    bool has = bool(texture);
    sprite->setTexture(std::move(texture));
    // A rectangle of a missing picture is still no picture.
    if (has)
        sprite->setTextureRect(rect);
    return sprite;
}

void Sprite::setTexture(Ptr<Texture> texture)
{
    m_texture = std::move(texture);
    setTextureRect(m_texture ? Rect{Vec2{}, m_texture->contentSize()} : Rect{});
}

void Sprite::setTexture(const std::string& pictureName)
{
    setTexture(TextureCache::current().addImage(pictureName));
}

void Sprite::setTextureRect(const Rect& rect)
{
    m_rect = rect;
    setContentSize(rect.size);
}

std::string Sprite::pictureName() const
{
    return m_texture ? m_texture->fileName() : std::string();
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToTarget)
{
    if (!m_texture || m_opacity == 0 || m_rect.isEmpty())
        return;
    // Picture pixels count from the top left, content units from the bottom left.
    // The rectangle is in design units; a picture of a denser set has `scale` pixels per unit.
    const Rect& r = m_rect;
    const float k = m_texture->scale();
    const float unit = 1.0f / k;
    AffineTransform imageToContent{m_flipX ? -unit : unit,
                                   0,
                                   0,
                                   m_flipY ? unit : -unit,
                                   m_flipX ? r.getMaxX() : -r.getMinX(),
                                   m_flipY ? -r.getMinY() : r.getMaxY()};
    const Rect source = k == 1 ? r : Rect(r.getMinX() * k, r.getMinY() * k, r.size.width * k, r.size.height * k);
    // A picture wholly outside the target draws no pixel; not asking for its pixels keeps a
    // picture that has never been on screen (a panel slid away) from being decoded.
    const AffineTransform toTarget = nodeToTarget * imageToContent;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (int corner = 0; corner < 4; ++corner) {
        const Vec2 p = toTarget.apply({corner & 1 ? source.getMaxX() : source.getMinX(),
                                       corner & 2 ? source.getMaxY() : source.getMinY()});
        x0 = corner ? std::min(x0, p.x) : p.x, x1 = corner ? std::max(x1, p.x) : p.x;
        y0 = corner ? std::min(y0, p.y) : p.y, y1 = corner ? std::max(y1, p.y) : p.y;
    }
    if (!(x1 > 0 && y1 > 0 && x0 < float(renderer.targetWidth()) && y0 < float(renderer.targetHeight())))
        return;
    const Image& pixels = m_texture->image();
    // A 2x picture whose pixels failed to decode just now shows its 1x form: measured anew.
    if (m_texture->scale() != k) [[unlikely]]
        return draw(renderer, nodeToTarget);
    auto premultiply = [this](uint8_t c) { return uint8_t((unsigned(c) * m_opacity + 127) / 255); };
    Color4B modulate{premultiply(m_color.r), premultiply(m_color.g), premultiply(m_color.b),
                     m_opacity};
    renderer.drawImage(pixels, source, toTarget, modulate, m_blend);
}

Ptr<SpriteBatchNode> SpriteBatchNode::create(const std::string& pictureName, unsigned)
{
    Ptr<SpriteBatchNode> batch(new SpriteBatchNode());
    batch->m_texture = TextureCache::current().addImage(pictureName);
    return batch;
}

// The children are ordinary sprites; the CPU renderer gains nothing from batching them.
void SpriteBatchNode::visit(Renderer& renderer, const AffineTransform& parentToTarget)
{
    Node::visit(renderer, parentToTarget);
}

} // namespace engine
