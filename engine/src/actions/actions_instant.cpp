#include "engine/actions_instant.h"

#include "engine/node.h"
#include "engine/sprite.h"

namespace engine {

// Instant actions act in `update`, which `ActionInstant::step` calls once and which sequences and
// repeats call when they reach the action; every one tolerates running without a target.

Ptr<Show> Show::create()
{
    return Ptr<Show>(new Show());
}

void Show::update(float /*t*/)
{
    if (m_target)
        m_target->setVisible(true);
}

Ptr<Action> Show::clone() const
{
    return create();
}

Ptr<FiniteTimeAction> Show::reverse() const
{
    return Hide::create();
}

Ptr<Hide> Hide::create()
{
    return Ptr<Hide>(new Hide());
}

void Hide::update(float /*t*/)
{
    if (m_target)
        m_target->setVisible(false);
}

Ptr<Action> Hide::clone() const
{
    return create();
}

Ptr<FiniteTimeAction> Hide::reverse() const
{
    return Show::create();
}

Ptr<ToggleVisibility> ToggleVisibility::create()
{
    return Ptr<ToggleVisibility>(new ToggleVisibility());
}

void ToggleVisibility::update(float /*t*/)
{
    if (m_target)
        m_target->setVisible(!m_target->isVisible());
}

Ptr<Action> ToggleVisibility::clone() const
{
    return create();
}

Ptr<Place> Place::create(Vec2 position)
{
    return Ptr<Place>(new Place(position));
}

void Place::update(float /*t*/)
{
    if (m_target)
        m_target->setPosition(m_position);
}

Ptr<Action> Place::clone() const
{
    return create(m_position);
}

Ptr<FlipX> FlipX::create(bool flip)
{
    return Ptr<FlipX>(new FlipX(flip));
}

void FlipX::update(float /*t*/)
{
    if (auto* sprite = dynamic_cast<Sprite*>(m_target))
        sprite->setFlipX(m_flip);
}

Ptr<Action> FlipX::clone() const
{
    return create(m_flip);
}

Ptr<FiniteTimeAction> FlipX::reverse() const
{
    return create(!m_flip);
}

Ptr<FlipY> FlipY::create(bool flip)
{
    return Ptr<FlipY>(new FlipY(flip));
}

void FlipY::update(float /*t*/)
{
    if (auto* sprite = dynamic_cast<Sprite*>(m_target))
        sprite->setFlipY(m_flip);
}

Ptr<Action> FlipY::clone() const
{
    return create(m_flip);
}

Ptr<FiniteTimeAction> FlipY::reverse() const
{
    return create(!m_flip);
}

Ptr<CallFunc> CallFunc::create(std::function<void()> callback)
{
    return Ptr<CallFunc>(new CallFunc(std::move(callback)));
}

void CallFunc::update(float /*t*/)
{
    if (!m_callback)
        return;
    // The callback may stop this action or remove its node; the copy and the reference keep both
    // the action and the callable alive until the call returns.
    Ptr<CallFunc> keep(this);
    std::function<void()> callback = m_callback;
    callback();
}

Ptr<Action> CallFunc::clone() const
{
    return create(m_callback);
}

Ptr<CallFuncN> CallFuncN::create(std::function<void(Node*)> callback)
{
    return Ptr<CallFuncN>(new CallFuncN(std::move(callback)));
}

void CallFuncN::update(float /*t*/)
{
    if (!m_callback)
        return;
    Ptr<CallFuncN> keep(this);
    Ptr<Node> node(m_target);
    std::function<void(Node*)> callback = m_callback;
    callback(node.get());
}

Ptr<Action> CallFuncN::clone() const
{
    return create(m_callback);
}

Ptr<RemoveSelf> RemoveSelf::create(bool cleanup)
{
    return Ptr<RemoveSelf>(new RemoveSelf(cleanup));
}

void RemoveSelf::update(float /*t*/)
{
    if (!m_target)
        return;
    // Removing with cleanup stops this very action (and forgets the target) from inside the call.
    Ptr<RemoveSelf> keep(this);
    Ptr<Node> node(m_target);
    node->removeFromParentAndCleanup(m_cleanup);
}

Ptr<Action> RemoveSelf::clone() const
{
    return create(m_cleanup);
}

} // namespace engine
