// The action manager: steps the actions of every running node once a frame.
//
// Actions belong to the node that runs them (`Node::runAction`); the manager only keeps a list of
// the running nodes that have actions, as plain pointers. A node enters the list when it starts
// running with actions or runs one while running, and leaves it when it stops running or dies; a
// slot left during a step is marked empty and the list is compacted afterwards, so nodes and
// actions may be added, stopped or removed from inside an action's step.
//
// An action starts (`startWithTarget`) in the first frame after it was run while its node runs,
// and is stepped in that same frame. `stop()` is called exactly once for an action that started,
// when it finishes or is stopped early; then the node releases it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Node;

class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    // Steps every listed node's actions by dt; `frame` is the number of the frame being run.
    void update(float dt, uint64_t frame);
    // Whether actions are stepped (the director's pause).
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }

    // List membership (nodes call these).
    void add(Node* node);
    void remove(Node* node);
    size_t nodeCount() const { return m_nodes.size() - m_holes; }

private:
    void compact();

    std::vector<Node*> m_nodes;
    size_t m_holes = 0;
    bool m_updating = false;
    bool m_paused = false;
};

} // namespace engine
