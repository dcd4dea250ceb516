/*
 * Builds scenes of the design size and names the screen a scene shows after its first child of a
 * more specific layer type, falling back to its own class name.
 */
#include "engine/scene.h"

#include "engine/director.h"
#include "engine/layer.h"
#include "engine/menu.h"

#include <typeinfo>

namespace engine {

Scene::Scene()
{
    m_contentSize = {kDesignWidth, kDesignHeight};
    m_anchor = {0.5f, 0.5f};
    m_ignoreAnchorForPosition = true;
}

Ptr<Scene> Scene::create()
{
    return Ptr<Scene>(new Scene());
}

std::string Scene::screenClassName() const
{
    for (const auto& child : getChildren()) {
        if (!dynamic_cast<const Layer*>(child.get()))
            continue;
        const std::type_info& type = typeid(*child);
        // Exact types are compared, so a class derived from Menu still counts.
        if (type == typeid(Layer) || type == typeid(LayerColor) || type == typeid(Menu))
            continue;
        return child->className();
    }
    return className();
}

} // namespace engine
