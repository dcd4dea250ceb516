#include "engine/input_queue.h"

#include "engine/log.h"

namespace engine {

void InputQueue::touchCancelled(int id)
{
    // Queued events of the touch may be ahead of this one: its last location is known at delivery.
    InputEvent event{InputKind::Ended, id, {}};
    event.cancelled = true;
    m_events.push_back(event);
}

std::vector<InputEvent> InputQueue::take()
{
    std::vector<InputEvent> events;
    events.swap(m_events);
    return events;
}

Ptr<Touch> InputQueue::follow(const InputEvent& event, const SurfaceFit& fit)
{
    Ptr<Touch> touch;
    auto found = m_touches.find(event.id);
    if (event.kind == InputKind::Began) {
        // A second down of a finger already down starts it afresh.
        touch = Touch::create(event.id, event.location);
        m_touches[event.id] = touch;
    } else if (found != m_touches.end()) {
        touch = found->second;
        if (!event.cancelled)
            touch->moveTo(event.location);
    } else {
        // A move or end of a finger that never went down has nothing to continue: handlers would
        // see an end without a start.
        log("Director: touch %d %s without a down ignored", event.id,
            event.kind == InputKind::Moved ? "move" : "end");
        return nullptr;
    }
    touch->m_fit = fit;
    if (event.kind == InputKind::Ended)
        m_touches.erase(event.id);
    return touch;
}

void InputQueue::clear()
{
    m_events.clear();
    m_touches.clear();
}

} // namespace engine
