// Actions made of actions: Sequence (one after another), Spawn (all at once), Repeat (a number of
// times) and RepeatForever.
//
// A sequence moves through its members in order, handing the time left over by one member to the
// next, so a chain of short members keeps the frame clock. A member of duration 0 (an instant
// action, or a zero-length interval) takes effect in the frame the sequence reaches it: an instant
// head acts in the first frame, and a sequence of instants does everything in one frame. Each
// member is started when it is reached and stopped exactly once, when it ends or when the
// sequence is stopped early. Members may stop their own node's actions or remove the node from a
// callback; the composite then ends at once without touching anything.
//
// Members are given as engine pointers to any finite action (a `clone()` result works too);
// nullptr members are skipped, so a trailing nullptr is harmless.
//
//     node->runAction(RepeatForever::create(Sequence::create(ScaleBy::create(0.5f, 1.1f),
//                                                            RotateBy::create(0.5f, 90))));
//     node->runAction(Repeat::create(Blink::create(1, 2), 3));
#pragma once

#include "engine/action.h"

#include <vector>

namespace engine {

class Sequence : public ActionInterval {
public:
    template <ActionArgument... A> static Ptr<Sequence> create(A&&... actions)
    {
        std::vector<Ptr<FiniteTimeAction>> list;
        list.reserve(sizeof...(A));
        (appendMember(list, actionAs<FiniteTimeAction>(actions)), ...);
        return createFromList(std::move(list));
    }
    template <class U> static Ptr<Sequence> create(const std::vector<Ptr<U>>& actions)
    {
        std::vector<Ptr<FiniteTimeAction>> list;
        list.reserve(actions.size());
        for (const Ptr<U>& action : actions)
            appendMember(list, actionAs<FiniteTimeAction>(action));
        return createFromList(std::move(list));
    }

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    Ptr<Action> clone() const override;
    // The members reversed, in reverse order.
    Ptr<FiniteTimeAction> reverse() const override;

    size_t size() const { return m_actions.size(); }

protected:
    static void appendMember(std::vector<Ptr<FiniteTimeAction>>& list, Ptr<FiniteTimeAction> action)
    {
        if (action)
            list.push_back(std::move(action));
    }
    static Ptr<Sequence> createFromList(std::vector<Ptr<FiniteTimeAction>> actions);
    explicit Sequence(std::vector<Ptr<FiniteTimeAction>> actions);
    // Brings the members to `time` seconds from the start of the sequence.
    void advanceTo(double time);

    std::vector<Ptr<FiniteTimeAction>> m_actions;
    std::vector<double> m_starts;  // start time of each member; the ends are the next starts
    size_t m_current = 0;          // members before it have ended
    bool m_currentRunning = false; // m_current has been started and not stopped
};

// Runs its members side by side; it lasts as long as the longest. Each member is stopped when
// its own time is up.
class Spawn : public ActionInterval {
public:
    template <ActionArgument... A> static Ptr<Spawn> create(A&&... actions)
    {
        std::vector<Ptr<FiniteTimeAction>> list;
        list.reserve(sizeof...(A));
        (appendMember(list, actionAs<FiniteTimeAction>(actions)), ...);
        return createFromList(std::move(list));
    }
    template <class U> static Ptr<Spawn> create(const std::vector<Ptr<U>>& actions)
    {
        std::vector<Ptr<FiniteTimeAction>> list;
        list.reserve(actions.size());
        for (const Ptr<U>& action : actions)
            appendMember(list, actionAs<FiniteTimeAction>(action));
        return createFromList(std::move(list));
    }

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    static void appendMember(std::vector<Ptr<FiniteTimeAction>>& list, Ptr<FiniteTimeAction> action)
    {
        if (action)
            list.push_back(std::move(action));
    }
    static Ptr<Spawn> createFromList(std::vector<Ptr<FiniteTimeAction>> actions);
    explicit Spawn(std::vector<Ptr<FiniteTimeAction>> actions);
    void advanceTo(double time);

    struct Member {
        Ptr<FiniteTimeAction> action;
        bool running = false; // started and not yet stopped
        bool ended = false;   // its time is up (or it was stopped): not started again
    };
    std::vector<Member> m_members;
};

// Plays an action `times` times in a row (restarting it each time, so "To" actions read their
// start again). The count is unsigned: a count of UINT_MAX (what -1 becomes) is practically
// endless. A count of 0 plays nothing and takes no time.
class Repeat : public ActionInterval {
public:
    template <class U> static Ptr<Repeat> create(const Ptr<U>& action, unsigned times)
    {
        return createChecked(actionAs<FiniteTimeAction>(action), times);
    }
    template <class U> static Ptr<Repeat> create(U* action, unsigned times)
    {
        return createChecked(actionAs<FiniteTimeAction>(action), times);
    }

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

    FiniteTimeAction* getInnerAction() const { return m_inner.get(); }
    unsigned getTimes() const { return m_times; }
    // Repeats finished so far.
    unsigned getCompleted() const { return m_completed; }

protected:
    static Ptr<Repeat> createChecked(Ptr<FiniteTimeAction> action, unsigned times);
    Repeat(Ptr<FiniteTimeAction> action, unsigned times);
    void advanceTo(double time);

    Ptr<FiniteTimeAction> m_inner;
    unsigned m_times;
    unsigned m_completed = 0;
    bool m_innerRunning = false;
};

// Plays an action over and over until stopped; it never finishes by itself. An action of
// duration 0 plays once per frame.
class RepeatForever : public Action {
public:
    template <class U> static Ptr<RepeatForever> create(const Ptr<U>& action)
    {
        return createChecked(actionAs<FiniteTimeAction>(action));
    }
    template <class U> static Ptr<RepeatForever> create(U* action)
    {
        return createChecked(actionAs<FiniteTimeAction>(action));
    }

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // Never done, unless it was made without an action.
    bool isDone() const override { return !m_inner; }
    void stop() override;
    Ptr<Action> clone() const override;
    Ptr<RepeatForever> reverse() const;

    FiniteTimeAction* getInnerAction() const { return m_inner.get(); }

protected:
    static Ptr<RepeatForever> createChecked(Ptr<FiniteTimeAction> action);
    explicit RepeatForever(Ptr<FiniteTimeAction> action) : m_inner(std::move(action)) {}
    // Ends the cycle in progress (if any) and starts the next one; false when stopped meanwhile.
    bool restartInner();

    Ptr<FiniteTimeAction> m_inner;
    double m_elapsed = 0; // in the current cycle
    bool m_innerRunning = false;
};

} // namespace engine
