// Frame cost of the flower bath with its shampoo foam: one whole frame (input, actions, timers and
// drawing the scene) on page 3 with no foam, with 1,500 pulsing blobs (three full bottles), and
// after the shower has rinsed them away; at the design size (768 x 1024) and at twice it
// (1536 x 2048), drawn on one thread or in bands on a pool of 2 or 4; at twice it with the
// design-size pictures stretched or, as a dense screen draws it, with the 2x picture set.
#include "bath_rig.h"

#include "engine/image.h"

#include <benchmark/benchmark.h>

namespace {

enum Foam { kNone = 0, kFull = 1, kRinsed = 2 };

// Arguments: the foam, the frame's pixels per design unit, the drawing threads, and whether the
// pictures are those of the frame's scale (the 2x set) or the design-size ones.
void bathFrame(benchmark::State& state)
{
    const bool densePictures = state.range(3) != 0;
    BathRig rig(MOONPETAL_RESOURCES, densePictures ? float(state.range(1)) : 1.0f);
    rig.turnPages(2);
    if (state.range(0) != kNone) rig.paintFoam(1500);
    if (state.range(0) == kRinsed) rig.rinse();
    const int scale = int(state.range(1));
    engine::Image target(768 * scale, 1024 * scale);
    rig.director().setDrawThreads(int(state.range(2)));
    rig.director().setRenderTarget(&target);
    for (auto _ : state) rig.director().runFrame(engine::kFixedFrameStep);
    rig.director().setRenderTarget(nullptr);
    state.counters["blobs"] = double(rig.bath->foamBlobsOnScreen());
}
BENCHMARK(bathFrame)
    ->ArgNames({"foam", "scale", "threads", "dense"})
    ->Args({kNone, 1, 1, 0})
    ->Args({kFull, 1, 1, 0})
    ->Args({kRinsed, 1, 1, 0})
    ->Args({kFull, 2, 1, 0})
    ->Args({kFull, 2, 2, 0})
    ->Args({kFull, 2, 4, 0})
    ->Args({kFull, 2, 1, 1})
    ->Args({kFull, 2, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
