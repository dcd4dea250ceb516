/*
 * Provides the design-sized layer, whose input handlers do nothing until a subclass overrides
 * them, and a layer that fills its own rectangle with one colour. The fill colour is kept as
 * separate colour and opacity and combined at each draw.
 */
#include "engine/layer.h"

#include "engine/director.h"
#include "engine/renderer.h"

namespace engine {

Layer::Layer()
{
    m_contentSize = {kDesignWidth, kDesignHeight};
    m_anchor = {0.5f, 0.5f};
    // The position names the bottom-left corner, while scaling and rotation still go about the
    // centre anchor.
    m_ignoreAnchorForPosition = true;
}

Ptr<Layer> Layer::create()
{
    return Ptr<Layer>(new Layer());
}

void Layer::ccTouchesBegan(const std::vector<Touch*>&) {}
void Layer::ccTouchesMoved(const std::vector<Touch*>&) {}
void Layer::ccTouchesEnded(const std::vector<Touch*>&) {}
void Layer::keyBackClicked() {}

Ptr<LayerColor> LayerColor::create(Color4B color)
{
    return create(color, kDesignWidth, kDesignHeight);
}

Ptr<LayerColor> LayerColor::create(Color4B color, float width, float height)
{
    Ptr<LayerColor> layer = Ptr<LayerColor>(new LayerColor());
    layer->setContentSize({width, height});
    layer->setColor({color.r, color.g, color.b});
    layer->setOpacity(color.a);
    return layer;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToTarget)
{
    if (m_opacity == 0 || m_contentSize.width <= 0 || m_contentSize.height <= 0)
        return;
    // Adding 127 before the division rounds to the nearest value: 200 at opacity 128 gives (25600
    // + 127) / 255 = 100.
    auto premultiply = [this](uint8_t c) { return uint8_t((unsigned(c) * m_opacity + 127) / 255); };
    Color4B color{premultiply(m_color.r), premultiply(m_color.g), premultiply(m_color.b),
                  m_opacity};
    // The scaling stands on the right, so it applies first and stretches the unit square to the
    // layer's size before the node's transform.
    renderer.fillQuad(nodeToTarget *
                          AffineTransform::scaling(m_contentSize.width, m_contentSize.height),
                      color, BlendFunc::premultipliedAlpha());
}

} // namespace engine
