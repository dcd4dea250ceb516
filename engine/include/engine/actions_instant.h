// Instant actions: they take no time and act once, in the frame (or the sequence step) that
// reaches them. Show, Hide, ToggleVisibility, Place, FlipX, FlipY, CallFunc, CallFuncN and
// RemoveSelf.
//
// CallFunc calls a lambda or a member function of an object; the object is not retained, so it
// must outlive the action (a screen calling back into itself from an action of one of its nodes is
// the usual case: the screen owns the node, the node owns the action).
//
//     node->runAction(Sequence::create(DelayTime::create(1), CallFunc::create([] { ... })));
//     node->runAction(Sequence::create(FadeOut::create(0.3f), RemoveSelf::create()));
#pragma once

#include "engine/action.h"
#include "engine/geometry.h"

#include <functional>

namespace engine {

class Show : public ActionInstant {
public:
    static Ptr<Show> create();
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    Show() = default;
};

class Hide : public ActionInstant {
public:
    static Ptr<Hide> create();
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    Hide() = default;
};

class ToggleVisibility : public ActionInstant {
public:
    static Ptr<ToggleVisibility> create();
    void update(float t) override;
    Ptr<Action> clone() const override;

protected:
    ToggleVisibility() = default;
};

// Sets the position.
class Place : public ActionInstant {
public:
    static Ptr<Place> create(Vec2 position);
    void update(float t) override;
    Ptr<Action> clone() const override;

protected:
    explicit Place(Vec2 position) : m_position(position) {}
    Vec2 m_position;
};

// Mirrors a sprite horizontally (true) or shows it unmirrored (false). Other nodes: nothing.
class FlipX : public ActionInstant {
public:
    static Ptr<FlipX> create(bool flip);
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    explicit FlipX(bool flip) : m_flip(flip) {}
    bool m_flip;
};

// Mirrors a sprite vertically (true) or not (false). Other nodes: nothing.
class FlipY : public ActionInstant {
public:
    static Ptr<FlipY> create(bool flip);
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    explicit FlipY(bool flip) : m_flip(flip) {}
    bool m_flip;
};

// Calls a function. The callback may stop or run actions, or remove nodes, its own node included.
class CallFunc : public ActionInstant {
public:
    static Ptr<CallFunc> create(std::function<void()> callback);
    // A member function of `object` (not retained).
    template <class T> static Ptr<CallFunc> create(T* object, void (T::*method)())
    {
        return create([object, method] { (object->*method)(); });
    }
    void update(float t) override;
    Ptr<Action> clone() const override;

protected:
    explicit CallFunc(std::function<void()> callback) : m_callback(std::move(callback)) {}
    std::function<void()> m_callback;
};

// Calls a function with the node the action runs on.
class CallFuncN : public ActionInstant {
public:
    static Ptr<CallFuncN> create(std::function<void(Node*)> callback);
    // A member function of `object` (not retained).
    template <class T, class N> static Ptr<CallFuncN> create(T* object, void (T::*method)(N*))
    {
        return create([object, method](Node* node) { (object->*method)(static_cast<N*>(node)); });
    }
    void update(float t) override;
    Ptr<Action> clone() const override;

protected:
    explicit CallFuncN(std::function<void(Node*)> callback) : m_callback(std::move(callback)) {}
    std::function<void(Node*)> m_callback;
};

// Removes the node from its parent, with cleanup by default (its actions and timers stop).
class RemoveSelf : public ActionInstant {
public:
    static Ptr<RemoveSelf> create(bool cleanup = true);
    void update(float t) override;
    Ptr<Action> clone() const override;

protected:
    explicit RemoveSelf(bool cleanup) : m_cleanup(cleanup) {}
    bool m_cleanup;
};

} // namespace engine
