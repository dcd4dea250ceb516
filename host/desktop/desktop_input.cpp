/*
 * Translates one SDL event at a time into calls on the sink, keeping track of the touches that are
 * down. Mouse and finger events follow the same path of press, move and release, and a move or
 * release is passed on only for a touch that was reported as begun. Key presses go through
 * `handleKey` and leave no state behind. `cancelAll` empties the state the event path fills, so a
 * release that arrives afterwards finds no touch and does not reach the sink.
 */
#include "desktop/desktop_input.h"

#include <vector>

namespace desktop {

namespace {

constexpr int kMouseTouchId = 0;

}  // namespace

bool InputRouter::handle(const SDL_Event& event, int windowWidth, int windowHeight)
{
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        // Touch screens already arrive as finger events; their mouse copies would double them.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return false;
        // A second press without a release between is swallowed, so the sink never gets two begins
        // in a row for id 0.
        if (m_mouseDown) return true;
        m_mouseDown = true;
        m_mouseAt = {float(event.button.x), float(event.button.y)};
        m_sink.touchBegan(kMouseTouchId, m_mouseAt);
        return true;
    case SDL_MOUSEMOTION: {
        if (event.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown) return false;
        engine::Vec2 at{float(event.motion.x), float(event.motion.y)};
        // `m_mouseAt` is the last location reported; an event that does not change it is used up
        // without a call.
        if (at == m_mouseAt) return true;
        m_mouseAt = at;
        m_sink.touchMoved(kMouseTouchId, at);
        return true;
    }
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return false;
        // After `cancelAll` the button's real release still arrives. The sink has already heard
        // the cancel, so it must not hear an end too.
        if (!m_mouseDown) return true;
        m_mouseDown = false;
        m_mouseAt = {float(event.button.x), float(event.button.y)};
        m_sink.touchEnded(kMouseTouchId, m_mouseAt);
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const SDL_TouchFingerEvent& f = event.tfinger;
        // Fractions become window pixels: (0.5, 0.25) in a 768 x 1024 window is (384, 256).
        engine::Vec2 at{f.x * float(windowWidth), f.y * float(windowHeight)};
        if (event.type == SDL_FINGERDOWN) {
            m_sink.touchBegan(fingerId(f.touchId, f.fingerId, true), at);
            return true;
        }
        int id = fingerId(f.touchId, f.fingerId, false);
        // A finger that went down before the window had it (or was cancelled) is not ours.
        if (id < 0) return false;
        if (event.type == SDL_FINGERMOTION) {
            m_sink.touchMoved(id, at);
        } else {
            // Erased before the sink is called, so `touchesDown` no longer counts this finger if
            // the sink asks.
            m_fingers.erase({f.touchId, f.fingerId});
            m_sink.touchEnded(id, at);
        }
        return true;
    }
    case SDL_KEYDOWN:
        return handleKey(event.key);
    default:
        return false;
    }
}

bool InputRouter::handleKey(const SDL_KeyboardEvent& key)
{
    // A held key repeats; every command here means one press.
    if (key.repeat) return true;
    const SDL_Keycode code = key.keysym.sym;
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    switch (code) {
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
        m_sink.backKey();
        return true;
    case SDLK_F5:
        m_sink.hostCallback("ScaleMyView", std::string(kBannerShownScale));
        return true;
    case SDLK_F6:
        m_sink.hostCallback("ScaleMyView", std::string(kBannerHiddenScale));
        return true;
    case SDLK_F7:
        m_sink.hostCallback("isAdColonyAdAvailable", std::nullopt);
        return true;
    case SDLK_F8:
        m_sink.hostCallback("AdColonyVideoShown", std::nullopt);
        return true;
    case SDLK_F11:
        m_sink.toggleFullscreen();
        return true;
    case SDLK_F12:
        m_sink.screenshot();
        return true;
    case SDLK_F3:
        m_sink.toggleFrameStats();
        return true;
    case SDLK_q:
        // Q without Ctrl is left unused, and the caller sees false.
        if (!ctrl) return false;
        m_sink.quit();
        return true;
    default:
        return false;
    }
}

int InputRouter::fingerId(SDL_TouchID touch, SDL_FingerID finger, bool create)
{
    auto key = std::make_pair(touch, finger);
    auto found = m_fingers.find(key);
    if (found != m_fingers.end()) return found->second;
    if (!create) return -1;
    // Ids stay small and are never reused within a run, so a late event of an old finger cannot
    // be mistaken for a new one.
    int id = m_nextFingerId++;
    // The first finger gets 1, since 0 is the mouse's; once it lifts, the next one gets 2.
    m_fingers[key] = id;
    return id;
}

void InputRouter::cancelAll()
{
    if (m_mouseDown) {
        m_mouseDown = false;
        m_sink.touchCancelled(kMouseTouchId);
    }
    // The ids are copied and the map cleared before any call, so a sink that comes back into the
    // router cannot disturb this loop.
    std::vector<int> ids;
    for (const auto& [key, id] : m_fingers) ids.push_back(id);
    m_fingers.clear();
    for (int id : ids) m_sink.touchCancelled(id);
}

}  // namespace desktop
