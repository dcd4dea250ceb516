// Scene transitions.
//
// A transition is a scene that shows the scene going out and the scene coming in for a number of
// seconds. Handing one to `Director::replaceScene` starts it: the incoming scene starts running at
// once (its actions and timers count from then), both scenes keep ticking and are drawn, and touch
// and back-key delivery stop. At its end the outgoing scene stops running and is released with its
// actions and timers, the incoming scene becomes the running scene and delivery resumes. While it
// runs the transition is itself the running scene: both scenes hang below it, so scaling the
// running scene scales what is shown of both.
#pragma once

#include "engine/scene.h"

namespace engine {

class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return m_in.get(); }
    Scene* getOutScene() const { return m_out.get(); }
    float getDuration() const { return m_duration; }
    // Seconds counted so far (from the first frame after the transition started).
    float getElapsed() const { return m_elapsed; }
    // 0 at the start, 1 at the end.
    float progress() const;

    void visit(Renderer& renderer, const AffineTransform& parentToTarget) override;

protected:
    TransitionScene(float duration, Ptr<Scene> in);
    // A transition dropped before its end lets go of both scenes.
    ~TransitionScene() override { finish(); }
    // Draws both scenes for the current progress; `toTarget` maps the transition's content space
    // (the scenes' parent space) to target pixels.
    virtual void drawScenes(Renderer& renderer, const AffineTransform& toTarget) = 0;

private:
    friend class Director;
    // The director's hooks: the transition starts with the scene running now (may be null), ticks,
    // and hands back the incoming scene when done.
    void begin(Ptr<Scene> out);
    void advance(float dt);
    bool isFinished() const;
    void finish();
    // Detaches both scenes (the director calls this when it ends the transition).
    Ptr<Scene> takeInScene();

    Ptr<Scene> m_in, m_out;
    float m_duration = 0;
    float m_elapsed = 0;
};

// Reveals the incoming scene through a circle that grows from the centre of the frame until it
// covers the whole frame.
class RoundFade : public TransitionScene {
public:
    static Ptr<RoundFade> create(float duration, Ptr<Scene> scene);

protected:
    RoundFade(float duration, Ptr<Scene> in) : TransitionScene(duration, std::move(in)) {}
    void drawScenes(Renderer& renderer, const AffineTransform& toTarget) override;
};

} // namespace engine
