/*
 * Plays finite actions as one: `Sequence` one after another, `Spawn` side by side, `Repeat` a set
 * number of times and `RepeatForever` until stopped. In the first three, `step` adds frame time to
 * a double clock and `update` turns a parent's fraction into a time; both then call `advanceTo`,
 * which starts, updates and finishes members for that time. `RepeatForever` has no end to take a
 * fraction of, so all its work happens in `step`. `startWithTarget` must come first, because
 * without a target advancing returns at once. The running flags tell `stop` which members still
 * need stopping.
 */
#include "engine/actions_composite.h"

#include "engine/actions_interval.h"
#include "engine/log.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Every composite drives its members through `startWithTarget`, `update` and `stop` with times of
// its own, so members never see the frame step and a member's end is exact however the frames
// fall. A member may stop the composite (a callback that stops its node's actions or removes the
// node with cleanup); the composite notices because its target is gone and returns at once.

namespace {

// A repeat of a zero-length action plays its cycles in the step that reaches them. A count meant
// as "endless" would never return, so one step plays at most this many.
constexpr unsigned kMaxCyclesPerStep = 10000;

// One flag serves every repeat in the process, so a zero-length repeat played again and again logs
// a single line.
void reportCycleCap()
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    log("actions: a repeat of a zero-length action was cut to %u cycles in one frame",
        kMaxCyclesPerStep);
}

// Ends a member that has reached its end: its final state, then its stop.
void finishMember(FiniteTimeAction& member)
{
    // The final update can run a callback that stops the member through its parent. The target
    // check then keeps it from being stopped a second time.
    member.update(1.0f);
    if (member.getTarget())
        member.stop();
}

} // namespace

// --- Sequence ----------------------------------------------------------------------------------

Ptr<Sequence> Sequence::createFromList(std::vector<Ptr<FiniteTimeAction>> actions)
{
    return Ptr<Sequence>(new Sequence(std::move(actions)));
}

// `m_starts` gets one entry more than there are members: durations 1, 0.5 and 2 give 0, 1, 1.5,
// 3.5, and the last entry is the total. An empty list gives just 0. Members must not be null,
// since their durations are read here unchecked.
Sequence::Sequence(std::vector<Ptr<FiniteTimeAction>> actions) : m_actions(std::move(actions))
{
    m_starts.reserve(m_actions.size() + 1);
    double time = 0;
    for (const auto& action : m_actions) {
        m_starts.push_back(time);
        time += action->getDuration();
    }
    m_starts.push_back(time);
    setDuration(static_cast<float>(time));
}

// No member starts here; the first one starts in the first `advanceTo`, so even an instant first
// member waits for a step or update.
void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_current = 0;
    m_currentRunning = false;
}

// A negative or non-finite step adds no time but still advances, so a step of 0 starts the first
// member. Once done, the exact total is passed on, so the last member ends even if the clock is a
// rounding error short.
void Sequence::step(float dt)
{
    if (std::isfinite(dt) && dt > 0)
        m_elapsed += dt;
    // Own clock in double: a long sequence of short members stays on the frame clock.
    advanceTo(isDone() ? m_starts.back() : m_elapsed);
}

// The way in when a parent or an easing drives the sequence. `m_elapsed` is left alone, so
// `isDone` does not follow these calls.
void Sequence::update(float t)
{
    advanceTo(static_cast<double>(t) * m_starts.back());
}

// One call can cross several members. With durations 0.25, 0 and 0.5, time 0.5 finishes the first,
// starts and finishes the second, and updates the third with (0.5 - 0.25) / 0.5 = 0.5. `m_current`
// only grows, so a time that falls back does not replay finished members.
void Sequence::advanceTo(double time)
{
    Node* const target = m_target;
    if (!target)
        return;
    // A callback may drop the last outside reference to this sequence; this one keeps it alive
    // while the loop still reads `m_target`.
    Ptr<Sequence> keep(this);
    while (m_current < m_actions.size()) {
        FiniteTimeAction& member = *m_actions[m_current];
        if (!m_currentRunning) {
            m_currentRunning = true;
            member.startWithTarget(target);
            if (m_target != target)
                return;
        }
        double start = m_starts[m_current];
        double end = m_starts[m_current + 1];
        if (end <= start || timeReached(time, end)) {
            // Moved on before the member finishes: if its callback stops the sequence, `stop`
            // finds no running member and leaves this one to `finishMember`.
            m_currentRunning = false;
            ++m_current;
            finishMember(member);
            if (m_target != target)
                return;
            continue;
        }
        // Before the end: the member's own fraction. Under an overshooting curve the time may
        // fall back before the member's start, giving a negative fraction, which members accept.
        member.update(static_cast<float>((time - start) / (end - start)));
        return;
    }
}

// At most the current member is running; earlier ones have finished and later ones have not
// started.
void Sequence::stop()
{
    if (m_currentRunning && m_current < m_actions.size()) {
        m_currentRunning = false;
        FiniteTimeAction& member = *m_actions[m_current];
        if (member.getTarget())
            member.stop();
    }
    ActionInterval::stop();
}

Ptr<Action> Sequence::clone() const
{
    std::vector<Ptr<FiniteTimeAction>> copies;
    copies.reserve(m_actions.size());
    for (const auto& action : m_actions)
        appendMember(copies, actionAs<FiniteTimeAction>(action->clone()));
    return createFromList(std::move(copies));
}

// Both the order and the members are reversed: A, B, C becomes C', B', A'. A member that uses the
// default reverse turns into a wait of its own length, so the others keep their timing.
Ptr<FiniteTimeAction> Sequence::reverse() const
{
    std::vector<Ptr<FiniteTimeAction>> reversed;
    reversed.reserve(m_actions.size());
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it)
        appendMember(reversed, (*it)->reverse());
    return createFromList(std::move(reversed));
}

// --- Spawn -------------------------------------------------------------------------------------

Ptr<Spawn> Spawn::createFromList(std::vector<Ptr<FiniteTimeAction>> actions)
{
    return Ptr<Spawn>(new Spawn(std::move(actions)));
}

// The longest member sets the length: 1, 3 and 2 seconds give 3, and an empty list gives 0.
Spawn::Spawn(std::vector<Ptr<FiniteTimeAction>> actions)
{
    float longest = 0;
    m_members.reserve(actions.size());
    for (auto& action : actions) {
        longest = std::max(longest, action->getDuration());
        m_members.push_back(Member{std::move(action)});
    }
    setDuration(longest);
}

// All members start here, unlike in `Sequence`. The flags are cleared in a loop of their own
// first, so if one member's start stops the spawn, `stop` does not act on flags left from an
// earlier play.
void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    Ptr<Spawn> keep(this);
    for (Member& member : m_members) {
        member.running = false;
        member.ended = false;
    }
    for (Member& member : m_members) {
        // Set before the start, so a stop made from inside it reaches this member too.
        member.running = true;
        member.action->startWithTarget(target);
        if (m_target != target)
            return;
    }
}

void Spawn::step(float dt)
{
    if (std::isfinite(dt) && dt > 0)
        m_elapsed += dt;
    advanceTo(isDone() ? static_cast<double>(m_duration) : m_elapsed);
}

void Spawn::update(float t)
{
    advanceTo(static_cast<double>(t) * m_duration);
}

// Each member gets the time as a fraction of its own duration: at time 1, a member of 0.5 seconds
// finishes while one of 2 seconds gets 0.5. Finished members are skipped from then on, even if an
// overshooting curve brings the time back.
void Spawn::advanceTo(double time)
{
    Node* const target = m_target;
    if (!target)
        return;
    Ptr<Spawn> keep(this);
    for (Member& member : m_members) {
        if (member.ended || !member.running)
            continue;
        double duration = member.action->getDuration();
        if (duration <= 0 || timeReached(time, duration)) {
            // Both flags change before the final update, so a `stop` from its callback passes this
            // member by.
            member.running = false;
            member.ended = true;
            finishMember(*member.action);
        } else {
            member.action->update(static_cast<float>(time / duration));
        }
        if (m_target != target)
            return;
    }
}

void Spawn::stop()
{
    for (Member& member : m_members) {
        if (!member.running)
            continue;
        member.running = false;
        member.ended = true;
        if (member.action->getTarget())
            member.action->stop();
    }
    ActionInterval::stop();
}

Ptr<Action> Spawn::clone() const
{
    std::vector<Ptr<FiniteTimeAction>> copies;
    copies.reserve(m_members.size());
    for (const Member& member : m_members)
        appendMember(copies, actionAs<FiniteTimeAction>(member.action->clone()));
    return createFromList(std::move(copies));
}

// Members of 1 and 3 seconds become a 2 second wait followed by the reversed first, beside the
// reversed second.
Ptr<FiniteTimeAction> Spawn::reverse() const
{
    // Each member played backwards must still end together with the longest, so shorter members
    // wait first.
    std::vector<Ptr<FiniteTimeAction>> reversed;
    reversed.reserve(m_members.size());
    for (const Member& member : m_members) {
        Ptr<FiniteTimeAction> back = member.action->reverse();
        // A gap within the tolerance is only rounding and gets no wait.
        float wait = m_duration - member.action->getDuration();
        if (back && wait > timeTolerance(m_duration))
            back = Sequence::create(DelayTime::create(wait), back);
        appendMember(reversed, std::move(back));
    }
    return createFromList(std::move(reversed));
}

// --- Repeat ------------------------------------------------------------------------------------

Ptr<Repeat> Repeat::createChecked(Ptr<FiniteTimeAction> action, unsigned times)
{
    return Ptr<Repeat>(new Repeat(std::move(action), times));
}

// Without an inner action the count drops to 0, which leaves a repeat of no length that plays
// nothing.
Repeat::Repeat(Ptr<FiniteTimeAction> action, unsigned times)
    : m_inner(std::move(action)), m_times(times)
{
    if (!m_inner)
        m_times = 0;
    setDuration(m_inner ? static_cast<float>(static_cast<double>(m_inner->getDuration()) * m_times)
                        : 0.0f);
}

void Repeat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_completed = 0;
    m_innerRunning = false;
}

void Repeat::step(float dt)
{
    if (std::isfinite(dt) && dt > 0)
        m_elapsed += dt;
    // Computed again in double, because the float duration may have rounded away from the end of
    // the last cycle that `advanceTo` compares with.
    double total = m_inner ? static_cast<double>(m_inner->getDuration()) * m_times : 0.0;
    advanceTo(isDone() ? total : m_elapsed);
}

void Repeat::update(float t)
{
    double total = m_inner ? static_cast<double>(m_inner->getDuration()) * m_times : 0.0;
    advanceTo(static_cast<double>(t) * total);
}

void Repeat::advanceTo(double time)
{
    Node* const target = m_target;
    if (!target || !m_inner)
        return;
    Ptr<Repeat> keep(this);
    double cycle = m_inner->getDuration();
    unsigned played = 0;
    while (m_completed < m_times) {
        if (!m_innerRunning) {
            m_innerRunning = true;
            m_inner->startWithTarget(target);
            if (m_target != target)
                return;
        }
        // Multiplied from the count, not summed cycle by cycle, so rounding does not build up over
        // many repeats.
        double start = cycle * m_completed;
        double end = start + cycle;
        if (cycle > 0 && !timeReached(time, end)) {
            m_inner->update(static_cast<float>((time - start) / cycle));
            return;
        }
        m_innerRunning = false;
        ++m_completed;
        finishMember(*m_inner);
        if (m_target != target)
            return;
        // Only zero-length cycles count towards the cap. When it is hit, the remaining cycles are
        // dropped, not carried over to the next frame.
        if (cycle <= 0 && ++played >= kMaxCyclesPerStep && m_completed < m_times) {
            reportCycleCap();
            m_completed = m_times;
        }
    }
}

// `m_innerRunning` is set only after `m_inner` was found to be non-null, so the flag alone guards
// the calls.
void Repeat::stop()
{
    if (m_innerRunning) {
        m_innerRunning = false;
        if (m_inner->getTarget())
            m_inner->stop();
    }
    ActionInterval::stop();
}

Ptr<Action> Repeat::clone() const
{
    return createChecked(m_inner ? actionAs<FiniteTimeAction>(m_inner->clone()) : nullptr, m_times);
}

Ptr<FiniteTimeAction> Repeat::reverse() const
{
    return createChecked(m_inner ? m_inner->reverse() : nullptr, m_times);
}

// --- RepeatForever -----------------------------------------------------------------------------

Ptr<RepeatForever> RepeatForever::createChecked(Ptr<FiniteTimeAction> action)
{
    return Ptr<RepeatForever>(new RepeatForever(std::move(action)));
}

// The inner action starts here, not in the first step as in `Repeat`.
void RepeatForever::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    m_elapsed = 0;
    m_innerRunning = false;
    if (!m_inner)
        return;
    m_innerRunning = true;
    m_inner->startWithTarget(target);
}

// Finishes the current cycle and starts the next. False means a callback stopped or retargeted the
// action, and the caller must return without touching the inner action. The caller also holds the
// reference that keeps this object alive meanwhile.
bool RepeatForever::restartInner()
{
    Node* const target = m_target;
    if (m_innerRunning) {
        m_innerRunning = false;
        finishMember(*m_inner);
        if (m_target != target)
            return false;
    }
    m_innerRunning = true;
    m_inner->startWithTarget(target);
    return m_target == target;
}

void RepeatForever::step(float dt)
{
    Node* const target = m_target;
    if (!target || !m_inner)
        return;
    Ptr<RepeatForever> keep(this);
    if (!m_innerRunning) {
        m_innerRunning = true;
        m_inner->startWithTarget(target);
        if (m_target != target)
            return;
    }
    if (std::isfinite(dt) && dt > 0)
        m_elapsed += dt;
    double cycle = m_inner->getDuration();
    if (cycle <= 0) {
        // A zero-length action plays once a frame: it acts now and is ready for the next frame.
        restartInner();
        return;
    }
    // Whole cycles that fit in a long step are played out, up to a bound; more are skipped.
    if (m_elapsed > cycle * kMaxCyclesPerStep)
        m_elapsed = std::fmod(m_elapsed, cycle) + cycle;
    // With a cycle of 0.5, an elapsed time of 1.1 restarts twice and leaves 0.1, so the update
    // below gets 0.2. After a cut, the added cycle makes sure at least one full cycle is still
    // played to its end.
    while (timeReached(m_elapsed, cycle)) {
        // `timeReached` can accept a time slightly short of the cycle; the clamp keeps the
        // remainder from going negative.
        m_elapsed = std::max(0.0, m_elapsed - cycle);
        if (!restartInner())
            return;
    }
    m_inner->update(static_cast<float>(m_elapsed / cycle));
}

void RepeatForever::stop()
{
    if (m_innerRunning) {
        m_innerRunning = false;
        if (m_inner->getTarget())
            m_inner->stop();
    }
    Action::stop();
}

Ptr<Action> RepeatForever::clone() const
{
    return createChecked(m_inner ? actionAs<FiniteTimeAction>(m_inner->clone()) : nullptr);
}

Ptr<RepeatForever> RepeatForever::reverse() const
{
    return createChecked(m_inner ? m_inner->reverse() : nullptr);
}

} // namespace engine
