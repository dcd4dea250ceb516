// Sprites: a node that shows a picture (or a rectangle of one), and sprite batches.
//
// A sprite's anchor is (0.5, 0.5) and its content size is its picture's size, one picture pixel
// per design unit. A missing picture gives a sprite with no texture and content size 0 x 0: it
// draws nothing and still works as a node. Changing the picture sets the content size anew;
// position, anchor, scale and z-order stay.
#pragma once

#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/texture.h"

#include <string>

namespace engine {

class Sprite : public Node {
public:
    static Ptr<Sprite> create();
    // A picture by file name, through the texture cache.
    static Ptr<Sprite> create(const std::string& pictureName);
    // A rectangle (picture pixels, from the top left) of a picture.
    static Ptr<Sprite> create(const std::string& pictureName, const Rect& rect);
    static Ptr<Sprite> createWithTexture(Ptr<Texture> texture);
    static Ptr<Sprite> createWithTexture(Ptr<Texture> texture, const Rect& rect);

    // Shows a whole new picture; nullptr shows nothing (content size 0 x 0).
    void setTexture(Ptr<Texture> texture);
    // Shows a picture by file name (through the cache); a missing one shows nothing.
    void setTexture(const std::string& pictureName);
    Texture* getTexture() const { return m_texture.get(); }
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return m_rect; }

    void setFlipX(bool flip) { m_flipX = flip; }
    void setFlipY(bool flip) { m_flipY = flip; }
    void setFlippedX(bool flip) { m_flipX = flip; }
    void setFlippedY(bool flip) { m_flipY = flip; }
    bool isFlipX() const { return m_flipX; }
    bool isFlipY() const { return m_flipY; }

    void setBlendFunc(BlendFunc blend) { m_blend = blend; }
    BlendFunc getBlendFunc() const { return m_blend; }

    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;
    std::string pictureName() const override;

protected:
    Sprite();

private:
    Ptr<Texture> m_texture;
    Rect m_rect;
    bool m_flipX = false, m_flipY = false;
    BlendFunc m_blend;
};

// Many sprites of one picture, drawn in one pass: add sprites of the batch's picture as children.
class SpriteBatchNode : public Node {
public:
    static Ptr<SpriteBatchNode> create(const std::string& pictureName, unsigned capacity = 29);
    Texture* getTexture() const { return m_texture.get(); }
    void visit(Renderer& renderer, const AffineTransform& parentToTarget) override;

private:
    SpriteBatchNode() = default;
    Ptr<Texture> m_texture;
};

} // namespace engine
