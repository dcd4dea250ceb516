// The scheduler: per-frame `update` calls and timed callbacks of running nodes.
//
// Scheduled callbacks belong to their node (`Node::schedule`, `scheduleOnce`, `scheduleUpdate`);
// the scheduler only keeps lists of the running nodes that have them, as plain pointers, with the
// same slot and compaction rules as the action manager.
//
// Timer rules: a timer counts from the first frame after it was scheduled, and only while its
// node runs. It fires first when `delay` has passed (or `interval` when there is no delay), then
// every `interval`; it fires at most once a frame, with the seconds since its last firing, and a
// frame that overshoots keeps the remainder for the next firing. `repeat` counts the firings after
// the first; after the last one the timer is gone. Scheduling a callback that is pending keeps its
// elapsed time and takes the new interval (its repeat and delay stay); cancelling first and
// scheduling again restarts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Node;

class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // Calls `update(dt)` of every listed node; `frame` is the number of the frame being run.
    void runUpdates(float dt, uint64_t frame);
    // Advances and fires the timers of every listed node.
    void runTimers(float dt, uint64_t frame);
    // Whether updates and timers run (the director's pause).
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }
    // True while timers are being fired (cancelled entries are then compacted afterwards).
    bool isRunningTimers() const { return m_inTimers; }

    // List membership (nodes call these).
    void addTimers(Node* node);
    void removeTimers(Node* node);
    void addUpdate(Node* node);
    void removeUpdate(Node* node);

private:
    std::vector<Node*> m_timerNodes;
    std::vector<Node*> m_updateNodes;
    size_t m_timerHoles = 0, m_updateHoles = 0;
    bool m_inTimers = false, m_inUpdates = false;
    bool m_paused = false;
};

} // namespace engine
