// Frame cost of the spa level with its soap bubbles: one whole frame (input, actions, timers and
// drawing the scene into a 768 x 1024 picture) on page 1 with no bubble, and with 500 pulsing
// bubbles of the three soaps on the face.
#include "level_rig.h"

#include "levels/spa/spa_view.h"

#include "engine/image.h"

#include <benchmark/benchmark.h>

namespace {

using engine::Vec2;

// The spa level as the running scene of an engine context of its own, over the build's resources.
struct SpaRig : LevelRig {
    SpaRig() : LevelRig(MOONPETAL_RESOURCES)
    {
        spa = enter<Spa_View>(2);
        frames(60);
    }
    ~SpaRig() { spa = nullptr; }
    Vec2 screenOf(Vec2 layerPoint) const { return spa->convertToWorldSpace(layerPoint); }

    // Each soap rubbed over the face until `count` bubbles stand on it.
    void soap(int count)
    {
        const Vec2 bottles[3] = {{134.918f, 99.08203f}, {243.8477f, 98.60547f}, {354.9023f, 100.6953f}};
        for (int b = 0, round = 0; spa->state().bubbleCount < count && round < 30; b = (b + 1) % 3, ++round) {
            down(screenOf(bottles[b]));
            up(screenOf(bottles[b]));
            down(screenOf({240, 370}));
            for (float y = 370; y < 700 && spa->state().bubbleCount < count; y += 18)
                for (float x = 240; x < 560 && spa->state().bubbleCount < count; x += 16) move(screenOf({x, y}));
            up(screenOf({560, 700}));
        }
    }

    Spa_View* spa = nullptr;
};

void spaFrame(benchmark::State& state)
{
    SpaRig rig;
    if (state.range(0) > 0) rig.soap(int(state.range(0)));
    engine::Image target(768, 1024);
    rig.director().setRenderTarget(&target);
    for (auto _ : state) rig.director().runFrame(engine::kFixedFrameStep);
    rig.director().setRenderTarget(nullptr);
    state.counters["bubbles"] = double(rig.spa->state().bubbleCount);
}
BENCHMARK(spaFrame)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
