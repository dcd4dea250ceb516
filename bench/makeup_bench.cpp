// Frame cost of the makeup level: one whole frame (input, actions, timers and drawing the scene
// into a 768 x 1024 picture) with nothing in hand, and with a lipstick rubbing the lips (one move
// of 40 units, so 40 brush dabs into the lip cover, every frame); and the four pictures written
// when the level is left.
#include "level_rig.h"

#include "levels/makeup/makeup_view.h"

#include "engine/image.h"
#include "vector_paths.h"

#include <benchmark/benchmark.h>

namespace {

// The level alone as the running scene, over the build's generated resources.
class MakeupBench : public LevelRig {
public:
    MakeupBench() : LevelRig(MOONPETAL_RESOURCES)
    {
        resetMakeoverState();
        level = enter<Makeup_view>(3);
        frames(130);  // touch is on after 2 s
    }
    ~MakeupBench() { level = nullptr; }

    // Touches at points of the level's own space (squashed and lowered on screen); a move leaves
    // the frame to the caller.
    void down(engine::Vec2 p) { LevelRig::down(level->convertToWorldSpace(p)); }
    void move(engine::Vec2 p) { director().touchMoved(1, pixels(level->convertToWorldSpace(p))); }
    void up(engine::Vec2 p) { LevelRig::up(level->convertToWorldSpace(p)); }
    void turnPages(int count)
    {
        for (int i = 0; i < count; ++i) {
            down({717, 96});
            up({717, 96});
            frames(40);
        }
    }

    Makeup_view* level = nullptr;
};

// The renderer's kernels by the benchmark's argument: 0 the fastest the processor has, 1 AVX2
// switched off (the 128-bit form), 2 the portable loops alone.
struct KernelPath {
    explicit KernelPath(int64_t path)
    {
        engine::render::allowAvx2(path == 0);
        engine::render::allow128(path != 2);
    }
    ~KernelPath()
    {
        engine::render::allowAvx2(true);
        engine::render::allow128(true);
    }
};

void makeupFrameIdle(benchmark::State& state)
{
    const KernelPath path(state.range(0));
    MakeupBench bench;
    engine::Image target(768, 1024);
    bench.director().setRenderTarget(&target);
    for (auto _ : state) bench.director().runFrame(engine::kFixedFrameStep);
    bench.director().setRenderTarget(nullptr);
}
BENCHMARK(makeupFrameIdle)->ArgName("path")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void makeupFrameRubbingLips(benchmark::State& state)
{
    const KernelPath path(state.range(0));
    MakeupBench bench;
    bench.turnPages(5);
    bench.down({285.18f, 130.67f});
    engine::Image target(768, 1024);
    bench.director().setRenderTarget(&target);
    bool left = true;
    for (auto _ : state) {
        bench.move(left ? engine::Vec2{330, 262} : engine::Vec2{370, 262});
        left = !left;
        bench.director().runFrame(engine::kFixedFrameStep);
    }
    bench.director().setRenderTarget(nullptr);
    bench.up({370, 262});
}
BENCHMARK(makeupFrameRubbingLips)->ArgName("path")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void makeupSavePictures(benchmark::State& state)
{
    MakeupBench bench;
    lip_stick_draw = 1;
    eye_shadow_draw = 1;
    blashes_draw = 1;
    for (auto _ : state) bench.level->save_image();
}
BENCHMARK(makeupSavePictures)->Unit(benchmark::kMillisecond);

}  // namespace
