// Turns the window's SDL input events into what the game understands: touches, the back key, the
// host's callbacks, and the shell's own commands (screenshot, fullscreen, frame statistics, quit).
//
// The mouse is one finger (id 0): the left button pressed is a touch down, moves while it is held
// are touch moves, its release is the touch up. Touch screens give one touch per finger (ids 1, 2,
// ...); the mouse events SDL makes up from touch screens are ignored so a finger is never counted
// twice. Escape, Backspace and the Android back button are the back key. Function keys stand in for
// the host around the game:
//
//   F5   the banner appears: "ScaleMyView" with 89 (the game keeps 91 % of the height)
//   F6   the banner goes away: "ScaleMyView" with 98 (the full height again)
//   F7   "isAdColonyAdAvailable"        F8   "AdColonyVideoShown"
//   F11  fullscreen on / off           F12  screenshot         F3   frame statistics on / off
//   Ctrl+Q  quit
//
// `InputRouter` keeps no SDL state of its own and reads only the event it is given, so tests can
// feed it hand-made events without a display.
#pragma once

#include "engine/geometry.h"

#include <SDL.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace desktop {

// Where the router's results go. The shell forwards touches and the back key to the director.
class InputSink {
public:
    virtual ~InputSink() = default;
    // Locations are in window pixels, origin top left, y down.
    virtual void touchBegan(int id, engine::Vec2 location) = 0;
    virtual void touchMoved(int id, engine::Vec2 location) = 0;
    virtual void touchEnded(int id, engine::Vec2 location) = 0;
    virtual void touchCancelled(int id) = 0;
    virtual void backKey() = 0;
    virtual void hostCallback(const std::string& name, const std::optional<std::string>& text) = 0;
    virtual void screenshot() = 0;
    virtual void toggleFullscreen() = 0;
    virtual void toggleFrameStats() = 0;
    virtual void quit() = 0;
};

// The host callback texts of F5 and F6.
constexpr const char* kBannerShownScale = "89";
constexpr const char* kBannerHiddenScale = "98";

class InputRouter {
public:
    explicit InputRouter(InputSink& sink) : m_sink(sink) {}

    // Handles one event; `windowWidth` x `windowHeight` is the window's size in the coordinates of
    // mouse events (needed for touch-screen events, which SDL reports as 0..1 fractions). Returns
    // true when the event was input the router used.
    bool handle(const SDL_Event& event, int windowWidth, int windowHeight);

    // Ends every touch in progress as cancelled (focus lost, a dialog is about to open).
    void cancelAll();
    // Touches in progress (the mouse's included).
    size_t touchesDown() const { return m_fingers.size() + (m_mouseDown ? 1 : 0); }

private:
    bool handleKey(const SDL_KeyboardEvent& key);
    int fingerId(SDL_TouchID touch, SDL_FingerID finger, bool create);

    InputSink& m_sink;
    bool m_mouseDown = false;
    engine::Vec2 m_mouseAt;
    // Touch-screen fingers by device and SDL finger id, to the game's small ids.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> m_fingers;
    int m_nextFingerId = 1;
};

}  // namespace desktop
