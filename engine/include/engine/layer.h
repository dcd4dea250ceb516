// Layers: full-frame nodes that take touches and the back key, and layers filled with a colour.
//
// A layer has the design frame's size (768 x 1024) and anchor (0.5, 0.5); its position names its
// bottom-left corner, so its scale and rotation happen about (384, 512). A game screen subclasses
// `Layer` and overrides the touch handlers and `keyBackClicked`.
//
// Touch and the back key are off until switched on. While touch is on, the layer gets every touch
// of the running scene that no menu claimed, each event as a set of the changed touches (a cancel
// arrives as an end). Switching touch off takes effect at once, even in the middle of a dispatch;
// switched on while a finger is down, the layer gets that finger's later moves and its end.
#pragma once

#include "engine/node.h"
#include "engine/touch.h"

#include <vector>

namespace engine {

class Layer : public Node {
public:
    static Ptr<Layer> create();

    void setTouchEnabled(bool enabled) { m_touchEnabled = enabled; }
    bool isTouchEnabled() const { return m_touchEnabled; }
    // The back key (called keypad by the game's code).
    void setKeypadEnabled(bool enabled) { m_keypadEnabled = enabled; }
    bool isKeypadEnabled() const { return m_keypadEnabled; }

    // Touch handlers; the touches are valid only during the call.
    virtual void ccTouchesBegan(const std::vector<Touch*>& touches);
    virtual void ccTouchesMoved(const std::vector<Touch*>& touches);
    virtual void ccTouchesEnded(const std::vector<Touch*>& touches);
    // The device's back key.
    virtual void keyBackClicked();

protected:
    Layer();

private:
    bool m_touchEnabled = false;
    bool m_keypadEnabled = false;
};

// A layer that fills its content rectangle with one colour (its opacity is the colour's alpha).
class LayerColor : public Layer {
public:
    static Ptr<LayerColor> create(Color4B color);
    static Ptr<LayerColor> create(Color4B color, float width, float height);

    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

protected:
    LayerColor() = default;
};

} // namespace engine
