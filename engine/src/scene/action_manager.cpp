#include "engine/action_manager.h"

#include "engine/action.h"
#include "engine/node.h"

#include <algorithm>

namespace engine {

ActionManager::~ActionManager()
{
    for (Node* node : m_nodes)
        if (node)
            node->m_actionSlot = -1;
}

void ActionManager::add(Node* node)
{
    if (!node || node->m_actionSlot >= 0)
        return;
    node->m_actionSlot = int(m_nodes.size());
    m_nodes.push_back(node);
}

void ActionManager::remove(Node* node)
{
    if (!node || node->m_actionSlot < 0)
        return;
    size_t slot = size_t(node->m_actionSlot);
    node->m_actionSlot = -1;
    if (slot >= m_nodes.size() || m_nodes[slot] != node)
        return;
    // While stepping, the list keeps its shape; the hole is closed afterwards.
    if (m_updating) {
        m_nodes[slot] = nullptr;
        ++m_holes;
        return;
    }
    // Swap-remove; when the node is the last one there is nothing to move.
    if (slot + 1 < m_nodes.size()) {
        m_nodes[slot] = m_nodes.back();
        m_nodes[slot]->m_actionSlot = int(slot);
    }
    m_nodes.pop_back();
}

void ActionManager::compact()
{
    if (m_holes == 0)
        return;
    size_t out = 0;
    for (Node* node : m_nodes) {
        if (!node)
            continue;
        node->m_actionSlot = int(out);
        m_nodes[out++] = node;
    }
    m_nodes.resize(out);
    m_holes = 0;
}

void ActionManager::update(float dt, uint64_t frame)
{
    if (m_paused)
        return;
    m_updating = true;
    // Nodes listed during the loop are stepped too; their new actions wait for the next frame.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        Node* node = m_nodes[i];
        if (!node)
            continue;
        Ptr<Node> keep(node); // an action may remove its node from the tree
        ++node->m_actionsBusy;
        for (size_t k = 0; k < node->m_actions.size() && node->m_actionSlot >= 0; ++k) {
            Node::ActionEntry& entry = node->m_actions[k];
            if (!entry.action || entry.steppedFrame == frame)
                continue;
            entry.steppedFrame = frame;
            if (!entry.started) {
                if (entry.runFrame >= frame)
                    continue;
                entry.started = true;
                Ptr<Action> action = entry.action;
                action->startWithTarget(node);
            }
            // Entries may move (runAction) or empty (stopAction) during any call: look again.
            Ptr<Action> action = node->m_actions[k].action;
            if (!action)
                continue;
            action->step(dt);
            if (!action->isDone())
                continue;
            Node::ActionEntry& after = node->m_actions[k];
            if (after.action.get() != action.get())
                continue; // stopped meanwhile
            after.action = nullptr;
            action->stop();
        }
        if (--node->m_actionsBusy == 0) {
            std::erase_if(node->m_actions, [](const Node::ActionEntry& e) { return !e.action; });
            if (node->m_actions.empty())
                remove(node);
        }
    }
    m_updating = false;
    compact();
}

} // namespace engine
