// Frame cost of the dress-up level with the generated placeholder pictures: building the scene
// (the dressed character from the makeover, ten side panels, the left column), and one frame
// (actions, timers and drawing the whole 768 x 1024 frame) while the child is busy: the open
// category's button and a thumbnail swinging, a side panel sliding and a flying copy in the air.
#include "level_rig.h"

#include "levels/dressup/dress_up_view.h"

#include "engine/image.h"

#include <benchmark/benchmark.h>

namespace {

// The generated resources, the makeover's first choices and this level's number; scenes are
// built by each benchmark.
struct BenchGame : LevelRig {
    BenchGame() : LevelRig(MOONPETAL_RESOURCES)
    {
        resetMakeoverState();
        Which_Level = 4;
    }
};

// Building the whole level, as the router does when it opens it (the pictures are in the texture
// cache after the first build, as they are when the level is entered again).
void buildDressUpScene(benchmark::State& state)
{
    BenchGame game;
    for (auto _ : state) {
        engine::Ptr<engine::Scene> scene = Dress_up_view::scene();
        benchmark::DoNotOptimize(scene.get());
    }
}
BENCHMARK(buildDressUpScene)->Unit(benchmark::kMillisecond);

// One frame drawn in full while things move: the level is opened, the hair panel slides in, the
// first swing runs; every frame a thumbnail keeps swinging. `range(0)` 0: advance only, 1: draw.
void dressUpFrame(benchmark::State& state)
{
    BenchGame game;
    engine::Image frame(768, 1024);
    engine::Ptr<engine::Scene> scene = Dress_up_view::scene();
    game.director().runWithScene(scene);
    for (int i = 0; i < 150; ++i) game.director().runFrame();   // touch is on
    // Wear the first hair style: a copy flies, its thumbnail swings from now on. The thumbnail
    // stands at (711, 764) in the level's layer, which is squashed to 0.8 and lowered by 100.
    const engine::Vec2 thumb = game.director().convertToUI({711, 512 + (764 - 512) * 0.8f - 100});
    game.director().touchBegan(1, thumb);
    game.director().runFrame();
    game.director().touchEnded(1, thumb);
    game.director().runFrame();
    if (state.range(0)) game.director().setRenderTarget(&frame);
    for (auto _ : state) game.director().runFrame();
    game.director().setRenderTarget(nullptr);
    // 1 when the tap wore the first hair style, as it should
    state.counters["hairWorn"] = HairFlag == 1 ? 1 : 0;
}
BENCHMARK(dressUpFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
