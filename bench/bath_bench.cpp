// Frame cost of the flower bath with its shampoo foam: one whole frame (input, actions, timers and
// drawing the scene into a 768 x 1024 picture) on page 3 with no foam, with 1,500 pulsing blobs
// (three full bottles), and after the shower has rinsed them away.
#include "bath_rig.h"

#include "engine/image.h"

#include <benchmark/benchmark.h>

namespace {

enum Foam { kNone = 0, kFull = 1, kRinsed = 2 };

void bathFrame(benchmark::State& state)
{
    BathRig rig(MOONPETAL_RESOURCES);
    rig.turnPages(2);
    if (state.range(0) != kNone) rig.paintFoam(1500);
    if (state.range(0) == kRinsed) rig.rinse();
    engine::Image target(768, 1024);
    rig.director().setRenderTarget(&target);
    for (auto _ : state) rig.director().runFrame(engine::kFixedFrameStep);
    rig.director().setRenderTarget(nullptr);
    state.counters["blobs"] = double(rig.bath->foamBlobsOnScreen());
}
BENCHMARK(bathFrame)->Arg(kNone)->Arg(kFull)->Arg(kRinsed)->Unit(benchmark::kMillisecond);

}  // namespace
