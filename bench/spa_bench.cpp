// Frame cost of the spa level with its soap bubbles: one whole frame (input, actions, timers and
// drawing the scene into a 768 x 1024 picture) on page 1 with no bubble, with 500 pulsing bubbles of
// the three soaps on the face, and after 5000 were made.
#include "spa_rig.h"

#include "engine/image.h"

#include <benchmark/benchmark.h>

namespace {

void spaFrame(benchmark::State& state)
{
    SpaRig rig(MOONPETAL_RESOURCES);
    if (state.range(0) > 0) rig.soap(int(state.range(0)));
    engine::Image target(768, 1024);
    rig.director().setRenderTarget(&target);
    for (auto _ : state) rig.director().runFrame(engine::kFixedFrameStep);
    rig.director().setRenderTarget(nullptr);
    state.counters["bubbles"] = double(rig.spa->state().bubbleCount);
    state.counters["onFace"] = rig.spa->dumpState()["bubblesOnFace"].get<double>();
}
// 5000 bubbles made: a child rubbing for minutes; each soap keeps its newest ones only.
BENCHMARK(spaFrame)->Arg(0)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
