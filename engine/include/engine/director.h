// The director: runs the scenes, the frame loop, input delivery and drawing.
//
// One director belongs to each engine context; `Director::current()` is the current one (the
// context installs it). It shows one running scene at a time and advances the game in frames.
// Each frame, in this order: queued input is delivered, actions advance, `update` callbacks run,
// timers fire, a requested scene change takes effect, and the running scene is drawn when a render
// target is attached. There are two ways to step and one way to draw:
// - the headless runner calls `runFrame()` with the fixed step of 1/60 s;
// - every real-time host (desktop window, Android, web) calls `runFrameAt` with its monotonic clock:
//   the director turns the clock into steps, clamps a long frame to 0.25 s and, after `resume` or
//   `restartClock` (a dialog, a hidden window), counts the next frame as 1/60 s, so time away
//   from the game is never played;
// - a host attaches its frame image with `setRenderTarget` and every frame ends by drawing into it.
//   `drawScene` draws the current state into another image between frames (screenshots, tests).
//
// Coordinates: the design frame is 768 x 1024 units, origin bottom left, y up. The host's surface
// (any pixel size, origin top left, y down) is mapped onto it by exact fit, x and y stretched
// independently; `convertToGL` turns surface pixels into design units.
//
// Scene changes: `runWithScene` shows the first scene at once. `replaceScene` is a request that
// takes effect at the end of the current frame (or at the start of the next frame when made
// between frames);
// of two requests in one frame the later wins. A `TransitionScene` passed to it starts the
// transition (see transition.h); touch and back-key delivery stop until it ends.
#pragma once

#include "engine/geometry.h"
#include "engine/input_queue.h"
#include "engine/menu.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/surface_fit.h"
#include "engine/touch.h"
#include "engine/transition.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class ActionManager;
class Image;
class InputDelivery;
class Layer;
class Renderer;
class WorkerPool;
class Scheduler;
// The headless runner's frame step, and the step of the first real-time frame.
constexpr float kFixedFrameStep = 1.0f / 60.0f;
// The longest step of a real-time frame: after a stall the game goes on, it does not leap ahead.
constexpr double kMaxRealFrameStep = 0.25;

class Director {
public:
    Director();
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // The director of the current engine context (see service.h: none is a programming error).
    static Director& current();
    // Whether one is installed: only for the node bookkeeping, which also serves nodes made or
    // released outside any engine context.
    static bool hasCurrent();
    // Makes `director` current (the context does; nullptr uninstalls). Not owned.
    static void setCurrent(Director* director);

    // Scenes.
    void runWithScene(Ptr<Scene> scene);
    void replaceScene(Ptr<Scene> scene);
    // The running scene: during a transition, the transition itself.
    Scene* getRunningScene() const;
    // The scene the player is looking at: the incoming scene during a transition, else the running
    // scene. The runner searches nodes and names scenes by this one.
    Scene* getActiveScene() const;
    bool isInTransition() const;
    // Called when a scene starts running (transition 0) or starts entering by a transition of the
    // given seconds; the runner writes its `scene` trace event from here.
    void setSceneObserver(std::function<void(Scene& scene, float transitionSeconds)> observer);
    // Stops and releases every scene (the context's tear-down).
    void end();

    // Frames.
    void runFrame(float dt = kFixedFrameStep);
    // Real-time mode: runs one frame with the seconds since the previous call, clamped to 0 ..
    // kMaxRealFrameStep so a stall does not leap the game forward. The first call, and the first
    // after `restartClock` or `resume`, steps kFixedFrameStep.
    void runFrameAt(double nowSeconds);
    // The host was away from the frame loop (a modal dialog, a long wait it knows of): the time
    // since the last real-time frame is not a step.
    void restartClock() { m_lastClock.reset(); }
    // Frames run so far; during a frame, the number of that frame (the first frame is 1).
    uint64_t getFrameCount() const { return m_frame; }
    // Virtual seconds: the sum of the steps of the frames run so far.
    double getTotalTime() const { return m_totalTime; }
    float getDeltaTime() const { return m_deltaTime; }
    // Stops (restarts) every action and timer; frames still run and draw. `resume` also restarts
    // the real-time clock: the time spent in the background is not counted.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }

    // Surface and coordinates.
    void setSurfaceSize(int width, int height);
    Size getSurfaceSize() const { return m_fit.size(); }
    // The design frame's size, 768 x 1024.
    Size getWinSize() const { return {kDesignWidth, kDesignHeight}; }
    Size getVisibleSize() const { return getWinSize(); }
    Vec2 getVisibleOrigin() const { return {}; }
    // Surface pixels (top left, y down) to design units (bottom left, y up), and back.
    Vec2 convertToGL(Vec2 surfacePixels) const { return m_fit.toDesign(surfacePixels); }
    Vec2 convertToUI(Vec2 design) const { return m_fit.toSurface(design); }
    // Design units to the pixels of a target of the given size: [W/768, 0, 0, -H/1024, 0, H].
    static AffineTransform designToPixels(int width, int height);

    // Content scale: the frame is drawn at the design size times this many pixels per unit
    // (1, 1.5, 2, any value between 1 and 3), while every coordinate, size, touch and box stays in
    // design units. Pictures come from the picture set nearest above (see TextureCache), labels
    // are rendered at the pixel size, render textures hold their canvases at the scaled size.
    // A scale outside 1..3 (or not a number) is refused: false, a log line, the scale stays.
    // A change of picture set moves the pictures held to the new set (see TextureCache), so what
    // is on screen shows the new set from the next frame, as pictures asked for later do.
    static constexpr float kMinContentScale = 1.0f;
    static constexpr float kMaxContentScale = 3.0f;
    bool setContentScale(float scale);
    float getContentScale() const { return m_contentScale; }
    // The content scale a host draws a frame of width x height pixels at: its pixels per design
    // unit along the denser axis, from 1 up to `maxScale` (beyond, the GPU scales the frame up).
    static float contentScaleFor(int width, int height, float maxScale = 2.0f);
    // The frame's pixel size at the content scale: 768 S x 1024 S, rounded.
    static PixelSize framePixelSize(float scale);
    PixelSize getFramePixelSize() const { return framePixelSize(m_contentScale); }

    // Drawing. With a target attached, every frame ends by drawing the running scene into it; a
    // host detaches it (nullptr) for frames nobody sees. The target must outlive its attachment.
    void setRenderTarget(Image* target) { m_renderTarget = target; }
    Image* getRenderTarget() const { return m_renderTarget; }
    // Clears `target` to opaque black and draws the running scene (both scenes of a transition)
    // as it is now, without running a frame: the frame's own drawing, and screenshots between frames.
    void drawScene(Image& target);
    // Drawing threads: frames are drawn in bands on a pool of that many threads (renderer.h; the
    // same pixels for any count). 1, the default, draws on the calling thread alone, as the runner
    // and the tests do; the count is kept within 1 to WorkerPool::kMaxThreads.
    // The pool's threads start here and stop with the director or the next call.
    void setDrawThreads(int threads);
    int getDrawThreads() const;

    // Input, queued and delivered at the start of the next frame (see input_queue.h for the
    // touches, and input_delivery in the scene module for menus and layers). Locations in surface
    // pixels.
    void touchBegan(int id, Vec2 surfacePixels) { m_input.touchBegan(id, surfacePixels); }
    void touchMoved(int id, Vec2 surfacePixels) { m_input.touchMoved(id, surfacePixels); }
    void touchEnded(int id, Vec2 surfacePixels) { m_input.touchEnded(id, surfacePixels); }
    // A cancelled touch is delivered as an end at its last location.
    void touchCancelled(int id) { m_input.touchCancelled(id); }
    void backKeyPressed() { m_input.backKeyPressed(); }

    // The graphics context was re-created: listeners hear "came to foreground" (caches reset
    // themselves); the game's state and the scene tree are untouched.
    int addForegroundListener(std::function<void()> listener);
    void removeForegroundListener(int id);
    void rendererReinitialised();

    ActionManager& getActionManager() { return *m_actions; }
    Scheduler& getScheduler() { return *m_scheduler; }

private:
    void deliverInput();
    bool inputBlocked() const;
    void applyPendingScene();
    void startScene(Ptr<Scene> scene);
    void finishTransition();
    // After a screen has gone: the pictures only the texture cache still holds go too.
    void forgetPicturesLeft();
    void stopScene(Scene* scene);
    void notifyScene(Scene& scene, float transitionSeconds);

    std::unique_ptr<ActionManager> m_actions;
    std::unique_ptr<Scheduler> m_scheduler;
    Ptr<Scene> m_running;
    Ptr<TransitionScene> m_transition; // while one runs (then also m_running)
    std::optional<Ptr<Scene>> m_pending;
    std::function<void(Scene&, float)> m_sceneObserver;

    uint64_t m_frame = 0;
    double m_totalTime = 0;
    float m_deltaTime = 0;
    std::optional<double> m_lastClock;
    bool m_paused = false;
    bool m_inFrame = false;

    SurfaceFit m_fit;
    Image* m_renderTarget = nullptr;
    float m_contentScale = 1.0f;
    std::unique_ptr<WorkerPool> m_drawPool;  // none: one thread

    InputQueue m_input;
    std::unique_ptr<InputDelivery> m_delivery;

    std::map<int, std::function<void()>> m_foregroundListeners;
    int m_nextListenerId = 1;
};

} // namespace engine
