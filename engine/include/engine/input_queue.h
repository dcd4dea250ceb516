// Input as hosts hand it over: touches and back-key presses queued between frames, and the touch
// objects that follow the fingers.
//
// Hosts queue events at any time, in surface pixels; the director takes the queue at the start of
// a frame and delivers it event by event (see director.h), so events a handler queues while a frame
// delivers wait for the next frame. Each finger (by its id) has one `Touch` from its down to its
// end; a second down of a finger that is down starts a new touch. A move or end of a finger that
// is not down has nothing to continue and is dropped with a log line: handlers never see an end
// without a start. A cancel is delivered as an end at the finger's last location.
#pragma once

#include "engine/geometry.h"
#include "engine/ref.h"
#include "engine/surface_fit.h"
#include "engine/touch.h"

#include <map>
#include <vector>

namespace engine {

enum class InputKind { Began, Moved, Ended, Back };

struct InputEvent {
    InputKind kind;
    int id = 0;
    Vec2 location; // surface pixels; unused for a cancel and the back key
    bool cancelled = false;
};

class InputQueue {
public:
    void touchBegan(int id, Vec2 surfacePixels) { m_events.push_back({InputKind::Began, id, surfacePixels}); }
    void touchMoved(int id, Vec2 surfacePixels) { m_events.push_back({InputKind::Moved, id, surfacePixels}); }
    void touchEnded(int id, Vec2 surfacePixels) { m_events.push_back({InputKind::Ended, id, surfacePixels}); }
    void touchCancelled(int id);
    void backKeyPressed() { m_events.push_back({InputKind::Back, 0, {}}); }

    // The events queued so far, oldest first; the queue is empty afterwards.
    std::vector<InputEvent> take();
    // At the delivery of a touch event: moves the finger's touch (a down starts one) and returns
    // it, its design location read through `fit`; after an end the finger is up. nullptr, logged,
    // for a move or end of a finger that is not down.
    Ptr<Touch> follow(const InputEvent& event, const SurfaceFit& fit);
    // Forgets the queue and every finger.
    void clear();

private:
    std::vector<InputEvent> m_events;
    std::map<int, Ptr<Touch>> m_touches;
};

} // namespace engine
