// Nodes: the scene graph.
//
// A node has a transform (position in its parent's space, anchor point, content size, scale,
// rotation in degrees clockwise, skew), a z-order, visibility, opacity and colour (each for the
// node alone), a tag and a name, and owns its children. It runs actions and scheduled callbacks
// while it is part of the running scene; before that they are kept, paused.
//
// Anchor rule: the anchor point (fractions of the content size) is the point the node's position
// names and the centre of its rotation and scale. Layers and scenes (`ignoresAnchorForPosition`)
// rotate and scale about their anchor too, but their position names their bottom-left corner.
#pragma once

#include "engine/geometry.h"
#include "engine/ref.h"

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Action;
class Renderer;

// A scheduled callback's identity: its target and its member function (or a key for lambdas).
struct TimerKey {
    const void* target = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> function{};
    std::string name;
    bool operator==(const TimerKey&) const = default;
};

constexpr unsigned kRepeatForever = UINT_MAX;

class Node : public Ref {
public:
    static Ptr<Node> create();
    // Second-stage set-up run by `create` (and by `makeNode`); subclasses build themselves here and
    // return false on failure.
    virtual bool init() { return true; }

    // Hierarchy. A child is owned by its parent; adding it to another parent first removes it.
    void addChild(Ptr<Node> child);
    void addChild(Ptr<Node> child, int zOrder);
    void addChild(Ptr<Node> child, int zOrder, int tag);
    // Removing with cleanup stops the actions and timers of the child's subtree.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeAllChildrenWithCleanup(bool cleanup) { removeAllChildren(cleanup); }
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Children in the order they were added (drawing order: `childrenInDrawingOrder`).
    const std::vector<Ptr<Node>>& getChildren() const { return m_children; }
    size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }

    // Transform.
    void setPosition(Vec2 position);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    const Vec2& getPosition() const { return m_position; }
    void setPositionX(float x) { setPosition(Vec2{x, m_position.y}); }
    void setPositionY(float y) { setPosition(Vec2{m_position.x, y}); }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setAnchorPoint(Vec2 anchor);
    const Vec2& getAnchorPoint() const { return m_anchor; }
    // The anchor in content units.
    Vec2 getAnchorPointInPoints() const
    {
        return {m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
    }
    virtual void setContentSize(Size size);
    const Size& getContentSize() const { return m_contentSize; }
    void setScale(float scale) { setScale(scale, scale); }
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX) { setScale(scaleX, m_scaleY); }
    void setScaleY(float scaleY) { setScale(m_scaleX, scaleY); }
    // The x scale (the uniform scale when both are equal).
    float getScale() const { return m_scaleX; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    void setRotation(float degrees);
    float getRotation() const { return m_rotation; }
    void setSkewX(float degrees);
    void setSkewY(float degrees);
    float getSkewX() const { return m_skewX; }
    float getSkewY() const { return m_skewY; }
    void ignoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchorForPosition; }

    AffineTransform nodeToParentTransform() const;
    // Up to and including the running scene's own transform.
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    // The same, measured from the anchor point.
    Vec2 convertToNodeSpaceAR(Vec2 world) const
    {
        return convertToNodeSpace(world) - getAnchorPointInPoints();
    }
    Vec2 convertToWorldSpaceAR(Vec2 local) const
    {
        return convertToWorldSpace(local + getAnchorPointInPoints());
    }
    // The axis-aligned box of (0, 0, content size) in the parent's space. Invisible nodes have one.
    Rect boundingBox() const;
    Rect getBoundingBox() const { return boundingBox(); }

    // Look.
    void setZOrder(int z);
    void setLocalZOrder(int z) { setZOrder(z); }
    int getZOrder() const { return m_zOrder; }
    int getLocalZOrder() const { return m_zOrder; }
    virtual void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    virtual void setOpacity(uint8_t opacity) { m_opacity = opacity; }
    uint8_t getOpacity() const { return m_opacity; }
    virtual void setColor(Color3B color) { m_color = color; }
    const Color3B& getColor() const { return m_color; }
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& getName() const { return m_name; }

    // Actions. The node owns its actions; a finished action is released.
    Action* runAction(Ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    // Actions run and not yet finished.
    unsigned numberOfRunningActions() const;
    unsigned getNumberOfRunningActions() const { return numberOfRunningActions(); }

    // Scheduled callbacks, identified by this node and the member function. Scheduling one that is
    // pending keeps its elapsed time and takes the new interval; a callback fires at most once a
    // frame. `repeat` counts the firings after the first (kRepeatForever: endless).
    template <class T>
    void schedule(void (T::*callback)(float), float interval = 0, unsigned repeat = kRepeatForever,
                  float delay = 0)
    {
        T* self = static_cast<T*>(this);
        scheduleKeyed(
            keyOf(callback), [self, callback](float dt) { (self->*callback)(dt); }, interval,
            repeat, delay);
    }
    template <class T> void scheduleOnce(void (T::*callback)(float), float delay)
    {
        schedule(callback, 0, 0, delay);
    }
    template <class T> void unschedule(void (T::*callback)(float))
    {
        unscheduleKeyed(keyOf(callback));
    }
    template <class T> bool isScheduled(void (T::*callback)(float)) const
    {
        return isScheduledKeyed(keyOf(callback));
    }
    // Lambdas are identified by a key of the caller's choice.
    void schedule(std::function<void(float)> callback, const std::string& key, float interval = 0,
                  unsigned repeat = kRepeatForever, float delay = 0);
    void scheduleOnce(std::function<void(float)> callback, const std::string& key, float delay);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    void unscheduleAllSelectors() { unscheduleAllCallbacks(); }
    // Calls `update(dt)` every frame after the actions.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);

    // Running: a node runs while it is part of the running scene or of the scene entering.
    bool isRunning() const { return m_running; }
    // Called when the node starts / stops running; overrides must call the base class, which
    // resumes / pauses the node's actions and timers and passes the call on to the children.
    virtual void onEnter();
    virtual void onExit();
    // Stops the actions and timers of this node and its subtree.
    void cleanup();

    // Calls `visitor` for this node and its subtree in drawing order (negative z children, the
    // node, the rest); the runner finds and lists nodes this way. The tree must not change
    // meanwhile.
    void forEachInDrawingOrder(const std::function<void(const Node&)>& visitor) const;
    // Children sorted by z, ties in the order they were added.
    const std::vector<Node*>& childrenInDrawingOrder() const;

    // Drawing. `visit` draws the subtree, children of negative z first, then the node, then the
    // rest, ordered by z and then by the order they were added.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToTarget);
    // Draws this subtree into the render texture between its begin() and end(), with this node's
    // own transform relative to its parent only. Outside begin/end it draws nothing.
    void visit();
    // Where a bare `visit()` draws: render textures install their canvas renderer and the transform
    // from their drawing space to canvas pixels in `begin()` and remove it (nullptr) in `end()`.
    static void setOffscreenTarget(Renderer* renderer, const AffineTransform& spaceToTarget);
    // Draws the node itself; the transform maps the node's content space to target pixels.
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToTarget);

    // The file name of the picture the node shows now, or empty (the runner finds nodes by it).
    virtual std::string pictureName() const { return {}; }
    // The class name shown in traces and dumps ("Sprite", "Main_Screen" ...).
    std::string className() const;

    // The node's own lists; the director's action manager and scheduler step them while it runs.
    struct ActionEntry {
        Ptr<Action> action;
        uint64_t runFrame = 0;
        uint64_t steppedFrame =
            0; // a node that leaves and rejoins the list in one frame steps once
        bool started = false;
    };
    struct TimerEntry {
        TimerKey key;
        // Shared so that a firing callback survives its entry being cancelled or moved meanwhile.
        std::shared_ptr<std::function<void(float)>> callback;
        float interval = 0, delay = 0, elapsed = 0;
        // The overshoot of the last firing, which `elapsed` started from: counted towards the
        // next firing's due time but not in the seconds that firing reports.
        float carried = 0;
        unsigned repeat = 0, fired = 0;
        uint64_t scheduleFrame = 0;
        uint64_t countedFrame = 0; // the last frame that added to `elapsed`
        bool cancelled = false;
    };

protected:
    Node();
    ~Node() override;

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1, m_rotation = 0, m_skewX = 0, m_skewY = 0;
    int m_zOrder = 0;
    int m_tag = -1;
    bool m_visible = true;
    bool m_ignoreAnchorForPosition = false;
    uint8_t m_opacity = 255;
    Color3B m_color;
    std::string m_name;

private:
    friend class Director;
    friend class ActionManager;
    friend class Scheduler;
    friend class TransitionScene;

    template <class F> TimerKey keyOf(F callback) const
    {
        static_assert(sizeof(F) <= sizeof(TimerKey::function));
        TimerKey key;
        key.target = this;
        std::memcpy(key.function.data(), &callback, sizeof(F));
        return key;
    }
    void scheduleKeyed(TimerKey key, std::function<void(float)> callback, float interval,
                       unsigned repeat, float delay);
    void unscheduleKeyed(const TimerKey& key);
    bool isScheduledKeyed(const TimerKey& key) const;
    void detachChild(size_t index, bool cleanup);
    void markDrawOrderDirty() { m_drawOrderDirty = true; }
    void compactTimers();
    bool hasLiveTimers() const;

    Node* m_parent = nullptr;
    std::vector<Ptr<Node>> m_children;
    // Drawing order cache, rebuilt when a child is added or removed or changes z.
    mutable std::vector<Node*> m_drawOrder;
    mutable bool m_drawOrderDirty = false;
    bool m_running = false;

    std::vector<ActionEntry> m_actions;
    std::vector<TimerEntry> m_timers;
    bool m_updateScheduled = false;
    bool m_timersCancelled = false; // some timer entries are marked cancelled, to be compacted
    int m_actionsBusy = 0;          // > 0 while the action manager steps this node's actions
    // Slots in the director's lists of nodes with actions, timers or updates (-1: not listed).
    int m_actionSlot = -1;
    int m_timerSlot = -1;
    int m_updateSlot = -1;
};

// Makes a node of a game class and runs its `init`; nullptr when `init` fails.
template <class T, class... Args> Ptr<T> makeNode(Args&&... args)
{
    Ptr<T> node(new T(std::forward<Args>(args)...));
    if (!node->init())
        return nullptr;
    return node;
}

} // namespace engine
