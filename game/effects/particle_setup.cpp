/*
 * Shows a particle burst after a delay, in a loud or a quiet form. A request stores its kind and
 * point in members and schedules a callback, which reads them when it fires and adds a new
 * particle system to this layer.
 */
#include "effects/particle_setup.h"

#include "app/globals.h"

#include "engine/audio.h"
#include "engine/particles.h"

using namespace engine;

namespace {

constexpr const char* kToolBurst = "toolComplete.plist";
constexpr const char* kPhaseBurst = "PhaseCompleteParticle.plist";

void playOnce(const char* file)
{
    AudioEngine::current().playEffect(file, false);
}

}  // namespace

Ptr<ParticleSetup> ParticleSetup::create()
{
    Ptr<ParticleSetup> layer(new ParticleSetup());
    if (!layer->init()) return nullptr;
    return layer;
}

Ptr<Scene> ParticleSetup::scene()
{
    Ptr<Scene> scene = Scene::create();
    if (Ptr<ParticleSetup> layer = create()) scene->addChild(layer);
    return scene;
}

bool ParticleSetup::init() { return Layer::init(); }

void ParticleSetup::ResetParticle(bool phase, Vec2 point, float delay)
{
    // Both request methods share these members, so a later call of either one also changes what a
    // burst still waiting will show.
    m_phase = phase;
    m_point = point;
    // A burst already pending stays the only one; it fires with what was stored last.
    scheduleOnce(&ParticleSetup::burst, delay);
}

void ParticleSetup::ResetParticle1(bool phase, Vec2 point, float delay)
{
    m_phase = phase;
    m_point = point;
    // A callback of its own, so a quiet burst and a loud one can be pending together.
    scheduleOnce(&ParticleSetup::burstQuiet, delay);
}

void ParticleSetup::addBurst(const char* file, int zOrder)
{
    Ptr<ParticleSystem> system = ParticleSystem::create(file);
    system->setScale(POSX(), POSY());
    if (m_phase) {
        // The phase burst ignores the caller's point and uses a fixed one, scaled to the layout
        // here; the other burst takes its point unscaled.
        system->setPosition(kPhasePoint.x * POSX(), kPhasePoint.y * POSY());
        addChild(system, zOrder);
    } else {
        system->setPosition(m_point);
        addChild(system, zOrder);
        system->resetSystem();
    }
}

void ParticleSetup::burst(float)
{
    if (m_phase) {
        playOnce("particle 2.mp3");
        addBurst(kPhaseBurst, 10000000);
    } else {
        playOnce("particle 1.mp3");
        addBurst(kToolBurst, 10000000);
    }
}

void ParticleSetup::burstQuiet(float)
{
    if (m_phase) {
        // Quiet means more than playing nothing here: effects already sounding are cut off. The
        // tool burst below leaves them running.
        AudioEngine::current().stopAllEffects();
        addBurst(kPhaseBurst, 100000);
    } else {
        addBurst(kToolBurst, 10000);
    }
}
