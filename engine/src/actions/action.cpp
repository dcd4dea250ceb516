#include "engine/action.h"

#include "engine/actions_interval.h"
#include "engine/log.h"

#include <algorithm>
#include <cmath>

namespace engine {

double timeTolerance(double seconds)
{
    // Absorbs the rounding of float durations against sums of float frame steps, growing slowly
    // with the length of the span but never reaching a noticeable part of a frame.
    return std::min(1e-3, 1e-5 + std::fabs(seconds) * 1e-7);
}

void reportWrongActionKind()
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    log("actions: an endless action was given where a finite one is needed; it is left out");
}

void FiniteTimeAction::setDuration(float seconds)
{
    m_duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
}

Ptr<FiniteTimeAction> FiniteTimeAction::reverse() const
{
    static bool reported = false;
    if (!reported) {
        reported = true;
        log("actions: reverse() of an action without a reverse (a \"To\" action); it waits "
            "instead");
    }
    return DelayTime::create(m_duration);
}

void ActionInterval::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    m_elapsed = 0;
}

void ActionInterval::step(float dt)
{
    if (std::isfinite(dt) && dt > 0)
        m_elapsed += dt;
    update(progress());
}

bool ActionInterval::isDone() const
{
    return timeReached(m_elapsed, m_duration);
}

Ptr<Action> ActionInterval::clone() const
{
    static bool reported = false;
    if (!reported) {
        reported = true;
        log("actions: clone() of an action that cannot copy itself; the copy waits instead");
    }
    return DelayTime::create(m_duration);
}

float ActionInterval::progress() const
{
    if (m_duration <= 0 || isDone())
        return 1.0f;
    return static_cast<float>(m_elapsed / m_duration);
}

void ActionInstant::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float /*dt*/)
{
    // Marked first: the action may be stopped or released by what it does.
    m_done = true;
    update(1.0f);
}

Ptr<FiniteTimeAction> ActionInstant::reverse() const
{
    return actionAs<FiniteTimeAction>(clone());
}

} // namespace engine
