// Particle cost: twenty systems of 200 living particles each, stepped and drawn into a full
// 768 x 1024 frame, as a busy completion burst shows them. The goal is at most 3 ms a frame on one
// core. Particle size is the knob that matters: the drawing fills every particle's quad.
#include "engine/image.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/random.h"
#include "engine/renderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

constexpr int kSystems = 20;
constexpr uint32_t kParticles = 200;

// A soft white dot, the usual particle picture.
Ptr<Texture> dot(int side)
{
    Image image(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float dx = (x + 0.5f) / side * 2 - 1, dy = (y + 0.5f) / side * 2 - 1;
            float t = std::fmax(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
            uint8_t a = uint8_t(std::lround(t * 255));
            uint8_t* p = image.pixel(x, y);
            p[0] = p[1] = p[2] = p[3] = a;
        }
    return Texture::create(std::move(image));
}

// A four-pointed star: a picture that changes when turned, so every turn is its own sprite.
Ptr<Texture> star(int side)
{
    Image image(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float dx = std::fabs((x + 0.5f) / side * 2 - 1), dy = std::fabs((y + 0.5f) / side * 2 - 1);
            float t = std::fmax(0.0f, 1 - (dx * dy * 12 + dx + dy) * 0.8f);
            uint8_t a = uint8_t(std::lround(std::fmin(1.0f, t * 1.5f) * 255));
            uint8_t* p = image.pixel(x, y);
            p[0] = p[1] = p[2] = p[3] = a;
        }
    return Texture::create(std::move(image));
}

// A sparkle burst recipe: long-lived particles so the pool stays full, spread over the screen.
EmitterConfig sparkle(float size, BlendFunc blend)
{
    EmitterConfig c;
    c.totalParticles = kParticles;
    c.emissionRate = 2000;
    c.life = {4, 0.5f};
    c.angle = {90, 180};
    c.speed = {60, 30};
    c.gravity = {0, -10};
    c.radialAccel = {5, 2};
    c.tangentialAccel = {10, 5};
    c.startSize = {size, size * 0.3f};
    c.endSize = {size * 0.5f, size * 0.2f};
    c.startSpin = {0, 90};
    c.endSpin = {180, 90};
    c.startColor = {1, 0.8f, 0.9f, 1};
    c.startColorVariance = {0, 0.2f, 0.1f, 0};
    c.endColor = {1, 1, 1, 0.2f};
    c.positionVariance = {40, 40};
    c.blend = blend;
    return c;
}

void particleFrame(benchmark::State& state, BlendFunc blend, bool stars = false)
{
    setLogEnabled(false);
    seedRandom(1);
    const float size = float(state.range(0));
    Ptr<Texture> texture = stars ? star(32) : dot(32);
    std::vector<Ptr<ParticleSystem>> systems;
    for (int i = 0; i < kSystems; ++i) {
        Ptr<ParticleSystem> system = ParticleSystem::createWithConfig(sparkle(size, blend), texture);
        system->setPosition({float(80 + (i % 5) * 150), float(150 + (i / 5) * 230)});
        systems.push_back(system);
    }
    for (int warm = 0; warm < 30; ++warm)
        for (auto& system : systems) system->update(1.0f / 60);

    Image frame(768, 1024);
    Renderer renderer(frame);
    renderer.clear({20, 20, 60, 255});
    uint64_t live = 0;
    for (auto _ : state) {
        for (auto& system : systems) {
            system->update(1.0f / 60);
            system->visit(renderer, AffineTransform::identity());
        }
        live = 0;
        for (auto& system : systems) live += system->getParticleCount();
    }
    state.counters["particles"] = double(live);
    benchmark::DoNotOptimize(frame.data());
    setLogEnabled(true);
}

void additiveFrame(benchmark::State& state) { particleFrame(state, BlendFunc::fromGl(770, 1)); }
void normalFrame(benchmark::State& state) { particleFrame(state, BlendFunc::fromGl(770, 771)); }
void starFrame(benchmark::State& state) { particleFrame(state, BlendFunc::fromGl(770, 1), true); }

}  // namespace

// Argument: the particles' start size in units (the toolComplete bursts use about 20 to 40).
BENCHMARK(additiveFrame)->Arg(16)->Arg(32)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(normalFrame)->Arg(32)->Unit(benchmark::kMillisecond);
// Spinning stars: one sprite per size and 5 degree turn.
BENCHMARK(starFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
