// Delivery of input to the running scene, event by event: menus first, then every touch-enabled
// layer in drawing order; the back key to every layer with the back key enabled.
//
// A touch that begins on an enabled item of an enabled, visible menu (the item drawn on top when
// items overlap) is claimed by that menu: the item shows its selected picture while the finger is
// on it and fires on an end on it; a claimed touch reaches no layer. A second down of a finger that
// holds an item releases the item first. While delivery is blocked (no scene, a transition) ends
// and downs still release what a finger held.
#pragma once

#include "engine/input_queue.h"
#include "engine/menu.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/touch.h"

#include <map>

namespace engine {

class InputDelivery {
public:
    // A touch event with the touch of its finger. `running` may be null only when `blocked`.
    void deliverTouch(Scene* running, bool blocked, const InputEvent& event, Touch& touch);
    void deliverBackKey(Scene& running);
    // Forgets every touch a menu holds; pressed items show their normal picture again.
    void dropClaims();

private:
    // A touch a menu took at its start: the touch's later events go to the menu only.
    struct Claim {
        Ptr<Menu> menu;
        Ptr<MenuItem> item;
    };
    std::map<int, Claim> m_claims;
};

} // namespace engine
