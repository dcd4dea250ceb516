// Actions: changes of a node over time (interval actions) or at once (instant actions).
//
// A node owns the actions it runs. The director steps them every frame while the node runs:
// an action starts (`startWithTarget`) in the first frame after it was run, reading its start
// values then, and `stop()` is called exactly once, whether it finished or was stopped early
// (by hand, by `stopAllActions`, or because its node was removed with cleanup).
//
// Time: `step(dt)` adds dt seconds to an interval action's elapsed time and sets the state for
// the fraction reached, so an action of d seconds stepped from its first frame on finishes in
// the frame where d seconds have accumulated. `update(t)` sets the state at a fraction t of the
// duration directly; easing wrappers and composites drive their members through it (t may leave
// 0..1 under an overshooting curve). Instant actions have duration 0 and act in the step (or the
// update) that reaches them.
//
// This header holds the bases: `Action`, `FiniteTimeAction` (an action with a known duration,
// the kind sequences are built of), `ActionInterval` and `ActionInstant`. Custom actions subclass
// `ActionInterval` and may override `startWithTarget`, `update` and `stop` (calling the base).
// The concrete actions live in actions_interval.h, actions_instant.h, actions_composite.h,
// actions_ease.h and animation.h; actions.h includes them all.
#pragma once

#include "engine/ref.h"

#include <concepts>
#include <cstddef>
#include <type_traits>

namespace engine {

class Node;

constexpr int kActionTagInvalid = -1;

class Action : public Ref {
public:
    // Remembers the node the action works on; "To" actions read their start values here.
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
    // The node the action was started on; the same as the target for the actions of this engine.
    Node* getOriginalTarget() const { return m_target; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node* m_target = nullptr;
    int m_tag = kActionTagInvalid;
};

// An action of known length in seconds (0 for instant actions).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }
    // Negative or non-finite durations count as 0.
    void setDuration(float seconds);
    // The action played backwards (a "By" action undoes itself). Actions without a natural reverse
    // ("To" actions) give a pause of the same length and log one line.
    virtual Ptr<FiniteTimeAction> reverse() const;

protected:
    float m_duration = 0;
};

// Changes its target over `getDuration()` seconds. Subclasses implement `update(t)`.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    float getElapsed() const { return static_cast<float>(m_elapsed); }
    // Sets the duration of an action made by a subclass's own `init`; always succeeds.
    bool initWithDuration(float seconds)
    {
        setDuration(seconds);
        return true;
    }
    // Actions that cannot copy themselves (a custom action without its own `clone`) give a pause
    // of the same length and log one line, so a copied sequence keeps its timing.
    Ptr<Action> clone() const override;

protected:
    explicit ActionInterval(float duration = 0) { setDuration(duration); }
    // The fraction of the duration reached: 1 once done (and for a duration of 0).
    float progress() const;

    // Seconds since start. Kept in double so that long actions (or long repeats) do not drift
    // from the frame clock as float sums would.
    double m_elapsed = 0;
};

// Acts once, in the step or update that reaches it.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return m_done; }
    Ptr<FiniteTimeAction> reverse() const override;

private:
    bool m_done = false;
};

// Time comparisons allow this much slack, so that a duration reached by a sum of frame steps
// counts as reached despite rounding (far below one frame).
double timeTolerance(double seconds);
// True when `time` has reached `end`, within the tolerance.
inline bool timeReached(double time, double end)
{
    return time + timeTolerance(end) >= end;
}

// Logs that an endless or unknown action was given where a finite one was needed.
void reportWrongActionKind();

// Turns a pointer to some action into a pointer of the action kind T that a composite needs:
// statically when the type already says so, by checking the object otherwise (a `clone()` result
// is a `Ptr<Action>`). A pointer that is not of kind T gives nullptr and a log line.
template <class T, class U> Ptr<T> actionAs(const Ptr<U>& action)
{
    if constexpr (std::is_base_of_v<T, U>) {
        return Ptr<T>(action.get());
    } else {
        T* cast = dynamic_cast<T*>(action.get());
        if (action && !cast)
            reportWrongActionKind();
        return Ptr<T>(cast);
    }
}
template <class T, class U> Ptr<T> actionAs(U* action)
{
    return actionAs<T>(Ptr<U>(action));
}
template <class T> Ptr<T> actionAs(std::nullptr_t)
{
    return nullptr;
}

// What composites accept as members: an engine pointer to any action, a plain pointer, or nullptr
// (ignored, so a call written with a trailing nullptr works).
template <class A>
concept ActionArgument =
    std::is_same_v<std::remove_cvref_t<A>, std::nullptr_t> ||
    (std::is_pointer_v<std::remove_cvref_t<A>>&&
         std::is_base_of_v<Action, std::remove_pointer_t<std::remove_cvref_t<A>>>) ||
    requires(const A& a)
{
    {
        a.get()
        } -> std::convertible_to<const Action*>;
};

} // namespace engine
