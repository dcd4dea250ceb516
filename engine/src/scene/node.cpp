/*
 * Implements the scene tree: who owns whom, how a node's space maps to its parent's, the drawing
 * order, and the actions and timers of each node. A parent owns its children through counted
 * pointers, while m_parent is a plain pointer back. Actions and timers are stored in the node;
 * onEnter lists the node with the director's action manager and scheduler, onExit takes it off,
 * and cleanup discards the work itself. Entries that end while a manager walks them are marked and
 * erased later, so its indexes stay valid.
 */
#include "engine/node.h"

#include "engine/action.h"
#include "engine/action_manager.h"
#include "engine/director.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace engine {

namespace {

// Null without a director. Nodes can still be built, changed and destroyed then; they are just not
// listed anywhere.
Director* director()
{
    return Director::hasCurrent() ? &Director::current() : nullptr;
}

// Actions and timers created now count from the next frame on.
uint64_t currentFrame()
{
    Director* d = director();
    return d ? d->getFrameCount() : 0;
}

struct OffscreenTarget {
    Renderer* renderer = nullptr;
    AffineTransform spaceToTarget;
};
// The target of the bare visit(); a null renderer means that there is none. It is one global for
// the whole program, so nested targets have to be put back by whoever sets them.
OffscreenTarget g_offscreen;

} // namespace

Ptr<Node> Node::create()
{
    return Ptr<Node>(new Node());
}

Node::Node() = default;

Node::~Node()
{
    // The lists hold plain pointers: a node that dies leaves them. Its actions are released without
    // stop(): a node that had to stop them was removed with cleanup.
    if (Director* d = director()) {
        if (m_actionSlot >= 0)
            d->getActionManager().remove(this);
        if (m_timerSlot >= 0)
            d->getScheduler().removeTimers(this);
        if (m_updateSlot >= 0)
            d->getScheduler().removeUpdate(this);
    }
    // A child may outlive this node through another reference, so its pointer back must not stay
    // set.
    for (auto& child : m_children)
        child->m_parent = nullptr;
}

// ---- Hierarchy ----

void Node::addChild(Ptr<Node> child)
{
    // Read before the move empties the pointer. A null child passes through with a dummy value and
    // is turned away by the last overload.
    int z = child ? child->m_zOrder : 0;
    addChild(std::move(child), z);
}

void Node::addChild(Ptr<Node> child, int zOrder)
{
    int tag = child ? child->m_tag : -1;
    addChild(std::move(child), zOrder, tag);
}

void Node::addChild(Ptr<Node> child, int zOrder, int tag)
{
    if (!child || child.get() == this)
        return;
    for (Node* up = m_parent; up; up = up->m_parent)
        if (up == child.get())
            return; // would make a cycle
    // Without cleanup, so the child keeps its actions and timers when it changes parents. If it
    // was running it gets onExit here, and onEnter again below if this node runs.
    if (child->m_parent)
        child->m_parent->removeChild(child.get(), false);
    child->m_zOrder = zOrder;
    child->m_tag = tag;
    child->m_parent = this;
    // The pointer is moved into the list on the next line, and onEnter still needs the node.
    Node* raw = child.get();
    m_children.push_back(std::move(child));
    m_drawOrderDirty = true;
    // Comes last, so the child's onEnter already finds its parent, z order and tag in place.
    if (m_running)
        raw->onEnter();
}

void Node::detachChild(size_t index, bool cleanup)
{
    // This reference keeps the child alive through the erase and the calls below, as the list may
    // have held the last one.
    Ptr<Node> child = m_children[index];
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    m_drawOrderDirty = true;
    // During onExit and cleanup the child is already out of the list but can still reach its
    // parent; m_parent is cleared at the end.
    if (child->m_running)
        child->onExit();
    if (cleanup)
        child->cleanup();
    child->m_parent = nullptr;
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return detachChild(i, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    // With equal tags, the child added first is the one removed.
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->m_tag == tag)
            return detachChild(i, cleanup);
}

void Node::removeAllChildren(bool cleanup)
{
    // The list is looked at again on each pass, so an onExit that removes siblings does not upset
    // the loop. Taking the last child means no others have to be shifted.
    while (!m_children.empty())
        detachChild(m_children.size() - 1, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (m_parent)
        m_parent->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const
{
    for (const auto& child : m_children)
        if (child->m_tag == tag)
            return child.get();
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    for (const auto& child : m_children)
        if (child->m_name == name)
            return child.get();
    return nullptr;
}

// ---- Transform ----

void Node::setPosition(Vec2 position)
{
    m_position = position;
}
void Node::setAnchorPoint(Vec2 anchor)
{
    m_anchor = anchor;
}
void Node::setContentSize(Size size)
{
    m_contentSize = size;
}
void Node::setScale(float scaleX, float scaleY)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY;
}
void Node::setRotation(float degrees)
{
    m_rotation = degrees;
}
void Node::setSkewX(float degrees)
{
    m_skewX = degrees;
}
void Node::setSkewY(float degrees)
{
    m_skewY = degrees;
}
void Node::ignoreAnchorPointForPosition(bool ignore)
{
    m_ignoreAnchorForPosition = ignore;
}

AffineTransform Node::nodeToParentTransform() const
{
    // Linear part: scale, then skew, then rotate (clockwise on screen, y up).
    AffineTransform linear = AffineTransform::scaling(m_scaleX, m_scaleY);
    if (m_skewX != 0 || m_skewY != 0) {
        // A skewX of 45 degrees adds y to x, as its tangent is 1: the point (0, 10) goes to (10,
        // 10).
        AffineTransform skew{
            1, std::tan(degreesToRadians(m_skewY)), std::tan(degreesToRadians(m_skewX)), 1, 0, 0};
        linear = skew * linear;
    }
    if (m_rotation != 0) {
        float r = degreesToRadians(m_rotation);
        float c = std::cos(r), s = std::sin(r);
        // At 90 degrees this takes (1, 0) to (0, -1), which is clockwise with y up.
        linear = AffineTransform{c, -s, s, c, 0, 0} * linear;
    }
    // Rotate and scale about the anchor; the position names the anchor, or for layers and scenes
    // the bottom-left corner.
    Vec2 anchor = getAnchorPointInPoints();
    // Adding the anchor offset puts the bottom-left corner at m_position when the node is neither
    // scaled nor turned; otherwise the corner moves around the anchor.
    Vec2 origin = m_ignoreAnchorForPosition ? m_position + anchor : m_position;
    // Makes the anchor land on origin whatever the linear part. For size 100 x 50, a centre
    // anchor, scale 2 and position (300, 200), the anchor is (50, 25), shifted is (-100, -50) and
    // the translation (200, 150), so (50, 25) maps to (300, 200).
    Vec2 shifted = linear.applyVector(-anchor);
    linear.tx = origin.x + shifted.x;
    linear.ty = origin.y + shifted.y;
    return linear;
}

AffineTransform Node::nodeToWorldTransform() const
{
    AffineTransform t = nodeToParentTransform();
    // Each ancestor multiplies on the left, so the node's own transform applies first and the
    // root's last.
    for (const Node* p = m_parent; p; p = p->m_parent)
        t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::boundingBox() const
{
    return nodeToParentTransform().applyToRect(
        Rect{0, 0, m_contentSize.width, m_contentSize.height});
}

// ---- Look ----

void Node::setZOrder(int z)
{
    // An unchanged value returns early and spares the parent a new sort.
    if (z == m_zOrder)
        return;
    m_zOrder = z;
    if (m_parent)
        m_parent->markDrawOrderDirty();
}

const std::vector<Node*>& Node::childrenInDrawingOrder() const
{
    // The sorted list is kept between frames and rebuilt after a child is added, removed or given
    // another z order. Callers get a reference to this list, so a later rebuild changes what they
    // hold.
    if (m_drawOrderDirty || m_drawOrder.size() != m_children.size()) {
        m_drawOrder.clear();
        for (const auto& child : m_children)
            m_drawOrder.push_back(child.get());
        // The sort is stable, so children of equal z order keep the order in which they were
        // added, and the later one is drawn on top.
        std::stable_sort(m_drawOrder.begin(), m_drawOrder.end(),
                         [](const Node* a, const Node* b) { return a->m_zOrder < b->m_zOrder; });
        m_drawOrderDirty = false;
    }
    return m_drawOrder;
}

void Node::forEachInDrawingOrder(const std::function<void(const Node&)>& visitor) const
{
    const auto& order = childrenInDrawingOrder();
    size_t i = 0;
    // The same split as in visit(), so a search for the topmost node agrees with the picture.
    // Hidden nodes are visited here as well; the visitor has to test visibility itself.
    for (; i < order.size() && order[i]->m_zOrder < 0; ++i)
        order[i]->forEachInDrawingOrder(visitor);
    visitor(*this);
    for (; i < order.size(); ++i)
        order[i]->forEachInDrawingOrder(visitor);
}

std::string Node::className() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler returns a buffer from malloc, so it must be released with free and not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
    // Traces name classes bare ("Sprite", "Main_Screen"): drop every enclosing namespace or class,
    // anonymous ones included, but keep template arguments whole.
    size_t start = 0;
    // Counts open angle brackets and parentheses, and a "::" inside them does not move the start.
    // So engine::Box<engine::Node> gives Box<engine::Node>, and (anonymous namespace)::Box gives
    // Box.
    int depth = 0;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        char ch = name[i];
        if (ch == '<' || ch == '(')
            ++depth;
        else if ((ch == '>' || ch == ')') && depth > 0)
            --depth;
        else if (depth == 0 && ch == ':' && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}

// ---- Actions ----

Action* Node::runAction(Ptr<Action> action)
{
    if (!action)
        return nullptr;
    Action* raw = action.get();
    // Stamped with the current frame, because the action manager starts an action only in a frame
    // after its stamp. An action run from within another action's step therefore waits for the
    // next frame.
    m_actions.push_back(ActionEntry{std::move(action), currentFrame(), 0, false});
    // A node that is not running just keeps the action; onEnter lists it later.
    if (m_running && m_actionSlot < 0)
        if (Director* d = director())
            d->getActionManager().add(this);
    return raw;
}

void Node::stopAllActions()
{
    // Entries are emptied before stop() runs, so a stop() that stops more finds nothing twice.
    for (size_t i = 0; i < m_actions.size(); ++i) {
        Ptr<Action> action = std::move(m_actions[i].action);
        bool started = m_actions[i].started;
        // An action that has not started gets no stop(), as it had no startWithTarget() to match.
        if (action && started)
            action->stop();
    }
    // While the action manager steps this node it walks the entries by index, so the emptied ones
    // stay until it erases them itself.
    if (m_actionsBusy == 0)
        m_actions.clear();
}

void Node::stopAction(Action* action)
{
    if (!action)
        return;
    for (auto& entry : m_actions) {
        if (entry.action.get() != action)
            continue;
        // The entry may hold the last reference, so the action is kept alive until its stop() has
        // returned.
        Ptr<Action> keep = std::move(entry.action);
        if (entry.started)
            keep->stop();
        // The loop must end here: stop() may run new actions on this node, which can move the
        // vector and leave the iterator invalid.
        break;
    }
    if (m_actionsBusy == 0)
        std::erase_if(m_actions, [](const ActionEntry& e) { return !e.action; });
}

void Node::stopActionByTag(int tag)
{
    for (auto& entry : m_actions)
        if (entry.action && entry.action->getTag() == tag)
            return stopAction(entry.action.get());
}

Action* Node::getActionByTag(int tag) const
{
    for (const auto& entry : m_actions)
        if (entry.action && entry.action->getTag() == tag)
            return entry.action.get();
    return nullptr;
}

unsigned Node::numberOfRunningActions() const
{
    // Emptied entries may still wait to be erased, so the size of the list would count too many.
    unsigned n = 0;
    for (const auto& entry : m_actions)
        if (entry.action)
            ++n;
    return n;
}

// ---- Timers ----

void Node::scheduleKeyed(TimerKey key, std::function<void(float)> callback, float interval,
                         unsigned repeat, float delay)
{
    for (auto& timer : m_timers) {
        if (!timer.cancelled && timer.key == key) {
            // Scheduling a live key again changes just its interval. The callback, repeat count
            // and delay passed in are dropped, and the timer goes on with its old ones.
            timer.interval = std::max(0.0f, interval);
            return;
        }
    }
    TimerEntry entry;
    entry.key = std::move(key);
    entry.callback = std::make_shared<std::function<void(float)>>(std::move(callback));
    entry.interval = std::max(0.0f, interval);
    entry.delay = std::max(0.0f, delay);
    entry.repeat = repeat;
    entry.scheduleFrame = currentFrame();
    m_timers.push_back(std::move(entry));
    // As with actions, a node that is not running is listed when it enters.
    if (m_running && m_timerSlot < 0)
        if (Director* d = director())
            d->getScheduler().addTimers(this);
}

void Node::compactTimers()
{
    Director* d = director();
    // While timers fire, entries stay in place (the scheduler walks them by index); it compacts
    // them itself afterwards.
    if (d && d->getScheduler().isRunningTimers()) {
        m_timersCancelled = true;
        return;
    }
    std::erase_if(m_timers, [](const TimerEntry& t) { return t.cancelled; });
    m_timersCancelled = false;
}

bool Node::hasLiveTimers() const
{
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [](const TimerEntry& t) { return !t.cancelled; });
}

void Node::unscheduleKeyed(const TimerKey& key)
{
    for (auto& timer : m_timers) {
        if (!timer.cancelled && timer.key == key) {
            // From here on the entry matches no key, so the same key can be scheduled again at
            // once, even before the entry is erased.
            timer.cancelled = true;
            compactTimers();
            return;
        }
    }
}

bool Node::isScheduledKeyed(const TimerKey& key) const
{
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const TimerEntry& t) { return !t.cancelled && t.key == key; });
}

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval,
                    unsigned repeat, float delay)
{
    TimerKey k;
    k.target = this;
    k.name = key;
    scheduleKeyed(std::move(k), std::move(callback), interval, repeat, delay);
}

void Node::scheduleOnce(std::function<void(float)> callback, const std::string& key, float delay)
{
    schedule(std::move(callback), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key)
{
    TimerKey k;
    k.target = this;
    k.name = key;
    unscheduleKeyed(k);
}

void Node::unscheduleAllCallbacks()
{
    if (m_timers.empty())
        return;
    for (auto& timer : m_timers)
        timer.cancelled = true;
    compactTimers();
}

void Node::scheduleUpdate()
{
    // Remembered even when the node is not running or there is no director, so onEnter can list
    // the node later.
    m_updateScheduled = true;
    if (m_running && m_updateSlot < 0)
        if (Director* d = director())
            d->getScheduler().addUpdate(this);
}

void Node::unscheduleUpdate()
{
    m_updateScheduled = false;
    if (m_updateSlot >= 0)
        if (Director* d = director())
            d->getScheduler().removeUpdate(this);
}

void Node::update(float) {}

// ---- Running ----

void Node::onEnter()
{
    // Set before the children enter, so a child added from one of their onEnter calls is entered
    // by addChild at once.
    m_running = true;
    if (Director* d = director()) {
        if (!m_actions.empty() && m_actionSlot < 0)
            d->getActionManager().add(this);
        if (hasLiveTimers() && m_timerSlot < 0)
            d->getScheduler().addTimers(this);
        if (m_updateScheduled && m_updateSlot < 0)
            d->getScheduler().addUpdate(this);
    }
    // A copy: an onEnter of a child may add or remove siblings.
    std::vector<Ptr<Node>> children = m_children;
    // Skips a child that a sibling's onEnter has removed, and one that is already running.
    for (auto& child : children)
        if (child->m_parent == this && !child->m_running)
            child->onEnter();
}

void Node::onExit()
{
    std::vector<Ptr<Node>> children = m_children;
    // Children leave while this node still counts as running, the reverse of the order in onEnter.
    for (auto& child : children)
        if (child->m_parent == this && child->m_running)
            child->onExit();
    m_running = false;
    if (Director* d = director()) {
        // Only the listings are given up. The entries and m_updateScheduled stay, so a node taken
        // out without cleanup carries on when it enters again.
        if (m_actionSlot >= 0)
            d->getActionManager().remove(this);
        if (m_timerSlot >= 0)
            d->getScheduler().removeTimers(this);
        if (m_updateSlot >= 0)
            d->getScheduler().removeUpdate(this);
    }
}

void Node::cleanup()
{
    // Unlike onExit, this discards the work for good, in the whole subtree and whether or not a
    // node is running.
    stopAllActions();
    unscheduleAllCallbacks();
    unscheduleUpdate();
    std::vector<Ptr<Node>> children = m_children;
    for (auto& child : children)
        child->cleanup();
}

// ---- Drawing ----

void Node::visit(Renderer& renderer, const AffineTransform& parentToTarget)
{
    // Hides the whole subtree, since the children are reached only from here.
    if (!m_visible)
        return;
    // Maps this node's space to its parent's and then on to the target. Children get the result as
    // their parent transform, so each level adds only its own step.
    AffineTransform toTarget = parentToTarget * nodeToParentTransform();
    const auto& order = childrenInDrawingOrder();
    size_t i = 0;
    // Children with a negative z order go behind the node's own drawing, and those from 0 up go in
    // front. With z orders -1, 0 and 2, the node draws itself after the first.
    for (; i < order.size() && order[i]->m_zOrder < 0; ++i)
        order[i]->visit(renderer, toTarget);
    draw(renderer, toTarget);
    for (; i < order.size(); ++i)
        order[i]->visit(renderer, toTarget);
}

void Node::visit()
{
    // Does nothing when no offscreen target is set.
    if (g_offscreen.renderer)
        visit(*g_offscreen.renderer, g_offscreen.spaceToTarget);
}

void Node::setOffscreenTarget(Renderer* renderer, const AffineTransform& spaceToTarget)
{
    g_offscreen = {renderer, spaceToTarget};
}

void Node::draw(Renderer&, const AffineTransform&) {}

} // namespace engine
