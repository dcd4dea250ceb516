/*
 * Runs the program frame by frame and carries out the change from one scene to the next. A change
 * asked for while a scene runs is queued in m_pending and taken up at two points of runFrame,
 * where startScene either stops the old scene or sets up a transition that runs between the two.
 * Within a frame, input comes first, then actions, update callbacks, timers and the transition,
 * and drawing comes last. Nodes reach their action manager and scheduler through the current
 * director, a plain global pointer, so it has to be set while scenes enter and exit.
 */
#include "engine/director.h"

#include "input_delivery.h"

#include "engine/action_manager.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"
#include "engine/texture.h"
#include "engine/service.h"
#include "engine/worker_pool.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
Director* g_current = nullptr;
} // namespace

Director::Director()
    : m_actions(std::make_unique<ActionManager>()), m_scheduler(std::make_unique<Scheduler>()),
      m_delivery(std::make_unique<InputDelivery>())
{
}

Director::~Director()
{
    // Scenes are stopped while this director is still the one their nodes unregister from.
    Director* previous = g_current;
    g_current = this;
    end();
    // Puts back the director that was current before, or none if it was this one, so the global is
    // not left pointing here.
    g_current = previous == this ? nullptr : previous;
}

Director& Director::current()
{
    return installedService(g_current, "Director");
}
bool Director::hasCurrent()
{
    return g_current != nullptr;
}
void Director::setCurrent(Director* director)
{
    g_current = director;
}

// ---- Scenes ----

void Director::runWithScene(Ptr<Scene> scene)
{
    if (!scene) {
        log("Director: runWithScene without a scene ignored");
        return;
    }
    if (m_running) {
        replaceScene(std::move(scene));
        return;
    }
    startScene(std::move(scene));
}

void Director::replaceScene(Ptr<Scene> scene)
{
    if (!scene) {
        log("Director: replaceScene without a scene ignored");
        return;
    }
    // A second request before the change is taken up replaces the first, so the last scene asked
    // for wins.
    m_pending = std::move(scene);
}

Scene* Director::getRunningScene() const
{
    return m_running.get();
}

Scene* Director::getActiveScene() const
{
    // During a transition m_running is the transition itself, so the incoming scene is given
    // instead.
    if (m_transition && m_transition->getInScene())
        return m_transition->getInScene();
    return m_running.get();
}

bool Director::isInTransition() const
{
    return bool(m_transition);
}

void Director::setSceneObserver(std::function<void(Scene&, float)> observer)
{
    m_sceneObserver = std::move(observer);
}

void Director::notifyScene(Scene& scene, float transitionSeconds)
{
    if (m_sceneObserver)
        m_sceneObserver(scene, transitionSeconds);
}

void Director::stopScene(Scene* scene)
{
    if (!scene)
        return;
    // A scene that has not entered skips onExit but still gets cleanup, which drops its actions
    // and timers.
    if (scene->isRunning())
        scene->onExit();
    scene->cleanup();
}

void Director::startScene(Ptr<Scene> scene)
{
    // Completing the old transition makes its incoming scene the running one, so the new change
    // starts from there.
    if (m_transition)
        finishTransition();
    auto* transition = dynamic_cast<TransitionScene*>(scene.get());
    if (transition && transition->getDuration() <= 0) {
        // A transition of no time is a plain replacement by its scene.
        Ptr<Scene> in = transition->takeInScene();
        scene = std::move(in);
        // The assignment above may have released the transition, so the raw pointer must not be
        // used again.
        transition = nullptr;
        if (!scene)
            return;
    }
    // Items held by a finger are let go before the scenes change, so later events of that touch do
    // not reach the old menu.
    m_delivery->dropClaims();
    if (transition) {
        // One scene cannot be both sides: finishTransition would stop it and then keep it as the
        // running scene.
        if (transition->getInScene() == m_running.get()) {
            log("Director: a transition to the scene already running ignored");
            return;
        }
        // Keeps the old scene alive, because m_running is about to give up its reference. It is
        // not stopped here; finishTransition does that.
        Ptr<Scene> out = m_running;
        m_transition = Ptr<TransitionScene>(transition);
        m_running = scene;
        transition->begin(out);
        transition->onEnter();
        if (Scene* in = transition->getInScene()) {
            in->onEnter();
            notifyScene(*in, transition->getDuration());
        }
        return;
    }
    // m_running is empty while the old scene exits and cleans up, so getRunningScene gives null
    // during those calls.
    Ptr<Scene> old = std::move(m_running);
    stopScene(old.get());
    // The old screen is gone before the new one enters, as it would be after a transition.
    old = nullptr;
    forgetPicturesLeft();
    m_running = std::move(scene);
    // m_running is set first, so code in onEnter that asks for the running scene gets this one.
    m_running->onEnter();
    notifyScene(*m_running, 0);
}

void Director::finishTransition()
{
    // Moved out first: m_transition is already null while the scenes stop, and a nested call
    // returns at once.
    Ptr<TransitionScene> transition = std::move(m_transition);
    if (!transition)
        return;
    Ptr<Scene> out(transition->getOutScene());
    // The incoming scene entered when the transition began, so it becomes the running scene below
    // without a second onEnter.
    Ptr<Scene> in = transition->takeInScene();
    stopScene(out.get());
    stopScene(transition.get());
    m_running = std::move(in);
    m_delivery->dropClaims();
    out = nullptr;
    transition = nullptr;
    forgetPicturesLeft();
}

void Director::forgetPicturesLeft()
{
    if (TextureCache::hasCurrent())
        TextureCache::current().forgetUnheldPictures();
}

void Director::applyPendingScene()
{
    if (!m_pending)
        return;
    // The request is cleared before the scene starts. A replaceScene made from its onEnter is then
    // a new request and is not wiped by the reset.
    Ptr<Scene> scene = std::move(*m_pending);
    m_pending.reset();
    startScene(std::move(scene));
}

void Director::end()
{
    m_pending.reset();
    // Finishing leaves the incoming scene in m_running, and the lines below then stop it like any
    // other.
    if (m_transition)
        finishTransition();
    Ptr<Scene> old = std::move(m_running);
    stopScene(old.get());
    m_delivery->dropClaims();
    m_input.clear();
}

// ---- Frames ----

void Director::runFrame(float dt)
{
    // The negated test also catches NaN, which would otherwise stay in m_totalTime for good.
    if (!(dt >= 0))
        dt = 0;
    // Counted up before anything runs, because actions are stamped with this number and start in a
    // later frame. One added between frames 5 and 6 is stamped 5 and can start in 6; one added
    // during 6 waits for 7.
    ++m_frame;
    m_deltaTime = dt;
    m_totalTime += dt;
    m_inFrame = true;
    applyPendingScene(); // requested between frames
    deliverInput();
    if (!m_paused) {
        m_actions->update(dt, m_frame);
        m_scheduler->runUpdates(dt, m_frame);
        m_scheduler->runTimers(dt, m_frame);
        if (m_transition)
            m_transition->advance(dt);
    }
    if (m_transition && m_transition->isFinished())
        finishTransition();
    // A scene asked for by this frame's input, actions or timers starts here, so the drawing below
    // already shows it.
    applyPendingScene();
    m_inFrame = false;
    if (m_renderTarget)
        drawScene(*m_renderTarget);
    releaseIdleSampleTables();
}

void Director::runFrameAt(double nowSeconds)
{
    // Without an earlier reading the step is kFixedFrameStep. Otherwise a clock that went
    // backwards gives 0, and a long stall is cut to kMaxRealFrameStep.
    double dt = m_lastClock ? std::clamp(nowSeconds - *m_lastClock, 0.0, kMaxRealFrameStep)
                            : double(kFixedFrameStep);
    m_lastClock = nowSeconds;
    runFrame(float(dt));
}

void Director::pause()
{
    m_paused = true;
    m_actions->setPaused(true);
    m_scheduler->setPaused(true);
}

void Director::resume()
{
    m_paused = false;
    m_actions->setPaused(false);
    m_scheduler->setPaused(false);
    // The time spent in the background is not a frame step.
    restartClock();
}

// ---- Input ----

bool Director::inputBlocked() const
{
    return !m_running || m_transition;
}

void Director::deliverInput()
{
    // Handlers may queue more input (they should not, but a host might): that waits a frame.
    for (const InputEvent& event : m_input.take()) {
        if (event.kind == InputKind::Back) {
            if (!inputBlocked())
                m_delivery->deliverBackKey(*m_running);
            continue;
        }
        // The touch follows the finger even while delivery is blocked.
        if (Ptr<Touch> touch = m_input.follow(event, m_fit))
            m_delivery->deliverTouch(m_running.get(), inputBlocked(), event, *touch);
    }
}

// ---- Surface ----

void Director::setSurfaceSize(int width, int height)
{
    if (!m_fit.setSize(width, height))
        log("Director: surface size %d x %d ignored", width, height);
}

AffineTransform Director::designToPixels(int width, int height)
{
    // Design space has y up and pixel rows count from the top, so y is negated and shifted: at
    // height 640, y = 0 lands on 640 and y = kDesignHeight on 0.
    return {float(width) / kDesignWidth, 0, 0, -float(height) / kDesignHeight, 0, float(height)};
}

bool Director::setContentScale(float scale)
{
    // Written as a negated range so that NaN is refused too.
    if (!(scale >= kMinContentScale && scale <= kMaxContentScale)) {
        log("Director: content scale %g refused: it must be between %g and %g", double(scale),
            double(kMinContentScale), double(kMaxContentScale));
        return false;
    }
    m_contentScale = scale;
    if (TextureCache::hasCurrent())
        TextureCache::current().setContentScale(scale);
    return true;
}

float Director::contentScaleFor(int width, int height, float maxScale)
{
    // The larger ratio is taken, so neither side is short of pixels: ratios of 1.5 and 2 give 2
    // before the limits.
    const float density = std::max(float(width) / kDesignWidth, float(height) / kDesignHeight);
    // maxScale is clamped first because std::clamp needs an upper bound that is not below the
    // lower one.
    return std::clamp(density, kMinContentScale, std::clamp(maxScale, kMinContentScale, kMaxContentScale));
}

PixelSize Director::framePixelSize(float scale)
{
    return {int(std::lround(kDesignWidth * scale)), int(std::lround(kDesignHeight * scale))};
}

void Director::drawScene(Image& target)
{
    // The renderer finishes its bands when it goes, before the target is seen.
    // On one thread too the frame is recorded and drawn when it is complete (a pool of one runs
    // its bands on this thread): knowing the whole frame, the draws leave out what later opaque
    // pictures hide.
    if (!m_drawPool) m_drawPool = std::make_unique<WorkerPool>(1);
    Renderer renderer(target, m_drawPool.get());
    renderer.clear({0, 0, 0, 255});
    // The target is already cleared to opaque black, so that is what shows when no scene runs.
    if (!m_running || target.empty())
        return;
    m_running->visit(renderer, designToPixels(target.width(), target.height()));
}

void Director::setDrawThreads(int threads)
{
    threads = std::clamp(threads, 1, WorkerPool::kMaxThreads);
    if (threads == getDrawThreads())
        return;
    m_drawPool = std::make_unique<WorkerPool>(threads);
}

int Director::getDrawThreads() const
{
    return m_drawPool ? m_drawPool->threadCount() : 1;
}

// ---- Notifications ----

int Director::addForegroundListener(std::function<void()> listener)
{
    int id = m_nextListenerId++;
    m_foregroundListeners[id] = std::move(listener);
    return id;
}

void Director::removeForegroundListener(int id)
{
    m_foregroundListeners.erase(id);
}

void Director::rendererReinitialised()
{
    // A copy: a listener may remove itself.
    auto listeners = m_foregroundListeners;
    // Because the copy is walked, a listener removed by an earlier one is still called in this
    // round.
    for (auto& [id, listener] : listeners)
        if (listener)
            listener();
}

} // namespace engine
