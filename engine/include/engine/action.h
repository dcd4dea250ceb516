// Actions: changes of a node over time (interval actions) or at once (instant actions).
//
// A node owns the actions it runs. The director steps them every frame while the node runs:
// an action starts (`startWithTarget`) in the first frame after it was run, reading its start
// values then, and `stop()` is called exactly once, whether it finished or was stopped early
// (by hand, by `stopAllActions`, or because its node was removed with cleanup).
#pragma once

#include "engine/ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    virtual void startWithTarget(Node* target) { m_target = target; }
    // Called once when the action ends, finished or not; the target is forgotten afterwards.
    virtual void stop() { m_target = nullptr; }
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    // Sets the action's state at a fraction 0..1 of its time (interval actions).
    virtual void update(float /*t*/) {}
    // A fresh copy with the same parameters, not started.
    virtual Ptr<Action> clone() const = 0;

    Node* getTarget() const { return m_target; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node* m_target = nullptr;
    int m_tag = -1;
};

}  // namespace engine
