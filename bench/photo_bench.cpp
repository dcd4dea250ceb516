// Frame cost of the photo level with the generated placeholder content: building the scene (the
// dressed character, three companion skeletons, six effects, the choosers), one frame of its
// busiest moment (a companion idling, all six effects emitting, the effects panel open with six
// icons rocking), drawn in full or only advanced, and taking a photo (drawing the photo, writing
// "popup_save.png" and reading it back for the popup).
#include "level_rig.h"

#include "engine/image.h"
#include "levels/photo/view_6_camara.h"

#include <benchmark/benchmark.h>

namespace {

// The generated resources, the makeover's first choices and this level's number.
struct BenchGame : LevelRig {
    BenchGame() : LevelRig(MOONPETAL_RESOURCES)
    {
        resetMakeoverState();
        Which_Level = 5;
    }

    // A tap at a point of the level's layer, which is squashed to 0.8 and lowered by 100.
    void tap(engine::Vec2 levelPoint, int framesAfter)
    {
        const engine::Vec2 at = director().convertToUI({levelPoint.x, 0.8f * levelPoint.y + 2.4f});
        director().touchBegan(1, at);
        director().runFrame();
        director().touchEnded(1, at);
        for (int i = 0; i < framesAfter; ++i)
            director().runFrame();
    }

    // Opens the level and brings it to its busiest moment: the rabbit chosen, every effect on.
    view_6_camara* openBusyLevel()
    {
        view_6_camara* level = enter<view_6_camara>(5);
        for (int i = 0; i < 130; ++i)
            director().runFrame();   // touch is on
        tap({707.48f, 315.35f}, 40); // companion chooser
        tap({481.7f, 458.36f}, 40);  // the rabbit
        tap({708.46f, 190.67f}, 30); // effects panel
        for (int k = 1; k <= kPhotoEffectCount; ++k)
            tap({169.44f + 85.0f * float(kPhotoEffectCount - k), 191.66f}, 2);
        for (int i = 0; i < 180; ++i)
            director().runFrame(); // the effects fill the frame
        return level;
    }
};

// Building the whole level, as the router does when it opens it (the pictures are in the texture
// cache after the first build, as they are when the scene is rebuilt with a new background).
void buildPhotoScene(benchmark::State& state)
{
    BenchGame game;
    for (auto _ : state) {
        engine::Ptr<engine::Scene> scene = view_6_camara::scene();
        benchmark::DoNotOptimize(scene.get());
    }
}
BENCHMARK(buildPhotoScene)->Unit(benchmark::kMillisecond);

// One frame at the busiest moment. `range(0)` 0: advance only, 1: draw the whole frame as well.
void photoBusyFrame(benchmark::State& state)
{
    BenchGame game;
    engine::Image frame(768, 1024);
    view_6_camara* level = game.openBusyLevel();
    if (state.range(0))
        game.director().setRenderTarget(&frame);
    for (auto _ : state)
        game.director().runFrame();
    game.director().setRenderTarget(nullptr);
    int on = 0;
    for (bool effect : level->state().effectOn)
        on += effect;
    // 6 and 2 when the taps reached the icons and the rabbit, as they should
    state.counters["effectsOn"] = on;
    state.counters["companion"] = level->state().companion;
}
BENCHMARK(photoBusyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Taking a photo at the busiest moment: the flash, drawing the photo, the PNG written and read
// back, the popup built (the cache is emptied each time, as the level does). `range(0)` 1: the
// frame is drawn (untimed) before each photo, as on a screen, so the photo draws the pictures with
// the sample tables the frame gave them; 0: no frame is drawn, so it draws them without any.
void takePhoto(benchmark::State& state)
{
    BenchGame game;
    engine::Image frame(768, 1024);
    view_6_camara* level = game.openBusyLevel();
    if (state.range(0))
        game.director().setRenderTarget(&frame);
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            game.director().runFrame();
            game.director().runFrame();
            state.ResumeTiming();
        }
        level->photo_set_work();
    }
    game.director().setRenderTarget(nullptr);
    state.counters["saved"] = level->state().photoSaved ? 1 : 0;
}
BENCHMARK(takePhoto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
