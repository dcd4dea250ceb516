// Particle systems: a node that emits, moves and draws many small textured quads.
//
// Create one from a particle property-list file (particle_config.h describes the format):
// `ParticleSystem::create("toolComplete.plist")`. It starts emitting as soon as it runs; its
// position names the emitter. `stopSystem` stops emission and lets the living particles fade out;
// `resetSystem` clears the particles and starts emitting from the beginning. Scale, rotation and
// the other node transforms apply to the whole system. A missing or malformed file gives an empty
// system (it never emits) and one log line, never a null pointer.
//
// Every random choice comes from the seeded source (random.h), so runs repeat exactly.
// `ParticleSystemQuad` is the same class under the name the game's screens use.
#pragma once

#include "engine/node.h"
#include "engine/particle_config.h"
#include "engine/texture.h"

#include <string>
#include <vector>

namespace engine {

class ParticleSprites;

class ParticleSystem : public Node {
public:
    // Reads the file through the resource search path; the texture named in it is looked up next
    // to the file first, then on the search path, then taken from the embedded picture.
    static Ptr<ParticleSystem> create(const std::string& plistFile);
    // Runs a recipe made in code; `texture` may be nullptr (a soft round dot is drawn instead).
    static Ptr<ParticleSystem> createWithConfig(const EmitterConfig& config, Ptr<Texture> texture);

    // Starts emitting from the beginning; particles alive now disappear.
    void resetSystem();
    // Stops emitting; living particles go on until their life ends.
    void stopSystem();
    // Emitting (not stopped and the duration not yet over).
    bool isActive() const { return m_active; }
    // Living particles.
    uint32_t getParticleCount() const { return uint32_t(m_particles.size()); }
    // No emission any more and no living particle.
    bool isFinished() const { return !m_active && m_particles.empty(); }

    // A finished system removes itself from its parent (off by default).
    void setAutoRemoveOnFinish(bool remove) { m_autoRemove = remove; }
    bool isAutoRemoveOnFinish() const { return m_autoRemove; }

    void setPositionType(PositionType type) { m_config.positionType = type; }
    PositionType getPositionType() const { return m_config.positionType; }

    // The recipe; changes apply to particles emitted later.
    const EmitterConfig& config() const { return m_config; }
    void setDuration(float seconds) { m_config.duration = seconds < 0 ? EmitterConfig::kDurationInfinity : seconds; }
    float getDuration() const { return m_config.duration; }
    void setEmissionRate(float perSecond) { m_config.emissionRate = perSecond > 0 ? perSecond : 0; }
    float getEmissionRate() const { return m_config.emissionRate; }
    // A smaller pool drops the newest particles beyond it.
    void setTotalParticles(uint32_t count);
    uint32_t getTotalParticles() const { return m_config.totalParticles; }
    void setBlendFunc(BlendFunc blend) { m_config.blend = blend; }
    BlendFunc getBlendFunc() const { return m_config.blend; }
    void setTexture(Ptr<Texture> texture);
    Texture* getTexture() const { return m_texture.get(); }
    // The file the system was made from ("" when made in code).
    const std::string& fileName() const { return m_fileName; }

    // One step of the simulation: emit, age, move. Called every frame while the node runs.
    void update(float dt) override;
    void onEnter() override;
    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

    // The position of every living particle in the node's own space (tests and the runner).
    std::vector<Vec2> particlePositions() const;

protected:
    ParticleSystem() = default;
    ~ParticleSystem() override;

private:
    struct Particle {
        Vec2 pos;            // offset from the emission point, in node units
        Vec2 origin;         // emission point in the space of the position type
        Vec2 dir;            // gravity mode: velocity; radius mode: x angle (rad), y radius
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        float radialAccel = 0, tangentialAccel = 0;          // gravity mode
        float degreesPerSecond = 0, deltaRadius = 0;          // radius mode (radians per second)
        Vec2 spawnOffset;                                     // radius mode: the spawn box offset
    };

    void setUp(EmitterConfig config, Ptr<Texture> texture, std::string fileName);
    void emitParticle();
    // Where new particles' origins live, and the map from that space into node space.
    Vec2 currentOrigin() const;
    AffineTransform originToNode() const;

    EmitterConfig m_config;
    Ptr<Texture> m_texture;
    Ptr<ParticleSprites> m_sprites;   // the texture drawn ahead at the sizes in use
    std::string m_fileName;
    std::vector<Particle> m_particles;
    Vec2 m_spawnOrigin;       // origin of the particles emitted in this step
    float m_emitCounter = 0;
    float m_elapsed = 0;
    bool m_active = true;
    bool m_autoRemove = false;
};

using ParticleSystemQuad = ParticleSystem;

}  // namespace engine
