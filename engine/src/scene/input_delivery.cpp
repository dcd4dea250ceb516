/*
 * Finds which menu item or layers an input event goes to by walking the scene in drawing order,
 * and remembers for each finger the item it pressed. A press makes the claim in m_claims, moves
 * change the item's selected look, and the end erases the claim before the item is activated.
 * Handlers may change the tree or the scene during a call, so items and layers are held by counted
 * pointers and claims are taken out of the map before an item is activated.
 */
#include "input_delivery.h"

#include "engine/layer.h"
#include "engine/menu.h"

namespace engine {

namespace {

// Walks up to the root, so a visible node under a hidden ancestor counts as hidden.
bool visibleWithAncestors(const Node* node)
{
    for (; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    return true;
}

// Whether the item of a menu takes a touch at `world` (design units) now.
bool itemTakes(const MenuItem& item, Vec2 world)
{
    const auto* menu = dynamic_cast<const Menu*>(item.getParent());
    if (!menu || !menu->isEnabled() || !menu->isTouchEnabled() || !menu->isRunning())
        return false;
    if (!item.isEnabled() || !visibleWithAncestors(&item))
        return false;
    // The item's rectangle is in the space of its menu, so the point is converted to that space
    // first.
    return item.rect().containsPoint(menu->convertToNodeSpace(world));
}

// The item drawn on top of all those that take the touch.
MenuItem* topItemAt(Node& root, Vec2 world)
{
    MenuItem* top = nullptr;
    // Each later match overwrites the one before, so the item drawn last, on top, remains.
    root.forEachInDrawingOrder([&](const Node& node) {
        if (auto* item = dynamic_cast<const MenuItem*>(&node); item && itemTakes(*item, world))
            top = const_cast<MenuItem*>(item);
    });
    return top;
}

std::vector<Ptr<Layer>> layersInDrawingOrder(Node& root)
{
    // Counted pointers keep a layer alive if an earlier handler removes it from the tree. Menus
    // are layers too but are left out, as their items are served through claims.
    std::vector<Ptr<Layer>> layers;
    root.forEachInDrawingOrder([&](const Node& node) {
        auto* layer = dynamic_cast<const Layer*>(&node);
        if (layer && !dynamic_cast<const Menu*>(layer))
            layers.emplace_back(const_cast<Layer*>(layer));
    });
    return layers;
}

} // namespace

void InputDelivery::dropClaims()
{
    std::map<int, Claim> claims;
    // The map is emptied before unselected() runs, so a nested call finds no claims left to
    // release.
    claims.swap(m_claims);
    for (auto& [id, claim] : claims)
        if (claim.item && claim.item->isSelected())
            claim.item->unselected();
}

void InputDelivery::deliverBackKey(Scene& running)
{
    for (auto& layer : layersInDrawingOrder(running))
        if (layer->isKeypadEnabled() && layer->isRunning())
            layer->keyBackClicked();
}

void InputDelivery::deliverTouch(Scene* running, bool blocked, const InputEvent& event, Touch& touch)
{
    if (blocked || !running) {
        // A move keeps the claim. A new press or an end gives it up without activating the item.
        if (event.kind != InputKind::Moved) {
            if (auto it = m_claims.find(event.id); it != m_claims.end()) {
                if (it->second.item)
                    it->second.item->unselected();
                m_claims.erase(it);
            }
        }
        return;
    }
    Vec2 world = touch.getLocation();

    // A touch that began on a menu item belongs to that menu.
    if (event.kind == InputKind::Began) {
        // A finger that goes down again without its up releases what it held.
        if (auto held = m_claims.find(event.id); held != m_claims.end()) {
            // Copied out because erasing the claim drops its own reference.
            Ptr<MenuItem> pressed = held->second.item;
            m_claims.erase(held);
            if (pressed && pressed->isSelected())
                pressed->unselected();
        }
        if (MenuItem* item = topItemAt(*running, world)) {
            Ptr<MenuItem> keep(item);
            // itemTakes accepts an item only if its parent is a Menu, which makes this static_cast
            // valid.
            m_claims[event.id] = Claim{Ptr<Menu>(static_cast<Menu*>(item->getParent())), keep};
            item->selected();
            return;
        }
    } else if (auto it = m_claims.find(event.id); it != m_claims.end()) {
        Ptr<MenuItem> item = it->second.item;
        // Tested afresh at each event, so an item disabled or hidden since the press no longer
        // counts as hit.
        bool on = itemTakes(*item, world);
        if (event.kind == InputKind::Moved) {
            if (on && !item->isSelected())
                item->selected();
            if (!on && item->isSelected())
                item->unselected();
            return;
        }
        // The claim goes before activate(), whose callback may change the claims; the local
        // pointer keeps the item alive.
        m_claims.erase(it);
        if (item->isSelected())
            item->unselected();
        if (on && !event.cancelled)
            item->activate();
        return;
    }

    // Reached by a touch without a claim, such as a press beside the items or a finger whose claim
    // was dropped.
    std::vector<Touch*> touches{&touch};
    for (auto& layer : layersInDrawingOrder(*running)) {
        // Checked at each call: an earlier handler may switch this layer off or remove it.
        if (!layer->isTouchEnabled() || !layer->isRunning())
            continue;
        switch (event.kind) {
        case InputKind::Began:
            layer->ccTouchesBegan(touches);
            break;
        case InputKind::Moved:
            layer->ccTouchesMoved(touches);
            break;
        default:
            layer->ccTouchesEnded(touches);
            break;
        }
    }
}

} // namespace engine
