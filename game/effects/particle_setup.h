// The completion burst layer every level puts on top of its scene.
//
// `ResetParticle(phase, point, delay)` plays, `delay` seconds later, either a tool burst (phase
// false: a chime and "toolComplete.plist" at `point`) or a phase burst (phase true: a fanfare and
// "PhaseCompleteParticle.plist" at design (512, 384), whatever point was passed).
// `ResetParticle1` is the quieter variant: a silent tool burst, or a phase burst that first stops
// every playing sound effect. A layer holds at most one pending burst of each variant: a second
// request before the first has fired gives one burst, with the flag and point of the later
// request. The bursts stay on the layer; their files decide how long they emit. The sounds play
// whatever the sound switch says (switched off, the effect volume is 0).
#pragma once

#include "engine/geometry.h"
#include "engine/layer.h"
#include "engine/scene.h"

class ParticleSetup : public engine::Layer {
public:
    static engine::Ptr<ParticleSetup> create();
    // A scene holding one new burst layer.
    static engine::Ptr<engine::Scene> scene();

    bool init() override;

    void ResetParticle(bool phase, engine::Vec2 point, float delay);
    void ResetParticle1(bool phase, engine::Vec2 point, float delay);

    // The burst steps, scheduled by the two operations above.
    void burst(float dt);
    void burstQuiet(float dt);

    bool getPhase() const { return m_phase; }
    engine::Vec2 getPoint() const { return m_point; }

    // Where every phase burst shows, in design coordinates.
    static constexpr engine::Vec2 kPhasePoint{512, 384};

protected:
    ParticleSetup() = default;

private:
    // Adds a burst of `file`: at the stored point for a tool burst, restarted so it emits anew.
    void addBurst(const char* file, int zOrder);

    bool m_phase = false;
    engine::Vec2 m_point;
};
