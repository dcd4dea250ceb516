/*
 * Runs per-frame updates and timers from two lists of nodes. A node stores its own index in each
 * list, so joining and leaving need no search. While a list is being walked, a leaving node only
 * empties its place; the run method closes these holes once its walk is over. The caller passes a
 * frame number, by which runTimers keeps a timer from being counted twice in one frame.
 */
#include "engine/scheduler.h"

#include "engine/node.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Float steps of 1/60 s do not add up exactly: a timer fires when it is this close to its time.
constexpr float kTimeSlack = 1e-4f;

void addTo(std::vector<Node*>& list, Node* node, int& slot)
{
    if (!node || slot >= 0)
        return;
    slot = int(list.size());
    list.push_back(node);
}

// Removes by slot; while the list is walked the slot is only emptied.
template <class SlotOf>
void removeFrom(std::vector<Node*>& list, Node* node, SlotOf slotOf, size_t& holes, bool walking)
{
    int& slot = slotOf(node);
    if (slot < 0)
        return;
    size_t index = size_t(slot);
    slot = -1;
    if (index >= list.size() || list[index] != node)
        return;
    if (walking) {
        list[index] = nullptr;
        ++holes;
        return;
    }
    // The last node fills the gap, so order is not kept: taking B from A B C D leaves A D C.
    if (index + 1 < list.size()) {
        list[index] = list.back();
        slotOf(list[index]) = int(index);
    }
    list.pop_back();
}

// Keeps the order and works in place, since the write index never passes the read position.
template <class SlotOf> void compactList(std::vector<Node*>& list, SlotOf slotOf, size_t& holes)
{
    if (holes == 0)
        return;
    size_t out = 0;
    for (Node* node : list) {
        if (!node)
            continue;
        slotOf(node) = int(out);
        list[out++] = node;
    }
    list.resize(out);
    holes = 0;
}

} // namespace

// A slot left set would make a later addTo ignore the node.
Scheduler::~Scheduler()
{
    for (Node* node : m_timerNodes)
        if (node)
            node->m_timerSlot = -1;
    for (Node* node : m_updateNodes)
        if (node)
            node->m_updateSlot = -1;
}

void Scheduler::addTimers(Node* node)
{
    addTo(m_timerNodes, node, node->m_timerSlot);
}
void Scheduler::addUpdate(Node* node)
{
    addTo(m_updateNodes, node, node->m_updateSlot);
}

void Scheduler::removeTimers(Node* node)
{
    removeFrom(
        m_timerNodes, node, [](Node* n) -> int& { return n->m_timerSlot; }, m_timerHoles,
        m_inTimers);
}

void Scheduler::removeUpdate(Node* node)
{
    removeFrom(
        m_updateNodes, node, [](Node* n) -> int& { return n->m_updateSlot; }, m_updateHoles,
        m_inUpdates);
}

void Scheduler::runUpdates(float dt, uint64_t)
{
    if (m_paused)
        return;
    m_inUpdates = true;
    // Nodes that schedule their update during this pass start with the next frame.
    size_t count = m_updateNodes.size();
    for (size_t i = 0; i < count; ++i) {
        Node* node = m_updateNodes[i];
        if (!node)
            continue;
        // The node may be released by its own update; this reference holds it until the call
        // returns.
        Ptr<Node> keep(node);
        node->update(dt);
    }
    m_inUpdates = false;
    compactList(
        m_updateNodes, [](Node* n) -> int& { return n->m_updateSlot; }, m_updateHoles);
}

void Scheduler::runTimers(float dt, uint64_t frame)
{
    if (m_paused)
        return;
    m_inTimers = true;
    std::vector<Ptr<Node>> touched;
    // The size is read anew on each step, so a node added by a callback is also reached in this
    // pass.
    for (size_t i = 0; i < m_timerNodes.size(); ++i) {
        Node* node = m_timerNodes[i];
        if (!node)
            continue;
        Ptr<Node> keep(node);
        // Stops as soon as a callback takes the node off the timer list.
        for (size_t k = 0; k < node->m_timers.size() && node->m_timerSlot >= 0; ++k) {
            Node::TimerEntry& timer = node->m_timers[k];
            // A node that leaves and rejoins during the pass is met twice; countedFrame stops its
            // time from being added again.
            if (timer.cancelled || timer.scheduleFrame >= frame || timer.countedFrame == frame)
                continue;
            timer.countedFrame = frame;
            timer.elapsed += dt;
            bool first = timer.fired == 0;
            float due = first && timer.delay > 0 ? timer.delay : timer.interval;
            if (timer.elapsed + kTimeSlack < due)
                continue;
            // With an interval of 0.5, a firing at 0.6 carries 0.1 over; the next at 0.5 then
            // reports 0.4, the time really passed.
            float since = timer.elapsed - timer.carried;
            // At most one firing a frame: an overshoot carries over, lag beyond one interval is
            // dropped.
            float rest = std::max(0.0f, timer.elapsed - due);
            timer.elapsed = timer.interval > 0 ? std::fmod(rest, timer.interval) : 0;
            timer.carried = timer.elapsed;
            ++timer.fired;
            // Done before the call, so that the callback can schedule itself anew.
            if (timer.repeat != kRepeatForever && timer.fired > timer.repeat) {
                // The first firing is not a repeat: with repeat 2 the timer ends after its third.
                timer.cancelled = true;
                node->m_timersCancelled = true;
            }
            // Copied out, because the callback may add timers and so move the entry.
            auto callback = timer.callback;
            (*callback)(since);
        }
        touched.push_back(std::move(keep));
    }
    m_inTimers = false;
    compactList(
        m_timerNodes, [](Node* n) -> int& { return n->m_timerSlot; }, m_timerHoles);
    // Cancelled entries are dropped only now, when no loop is indexing them.
    for (auto& node : touched) {
        if (node->m_timersCancelled)
            node->compactTimers();
        if (node->m_timers.empty() && node->m_timerSlot >= 0)
            removeTimers(node.get());
    }
}

} // namespace engine
