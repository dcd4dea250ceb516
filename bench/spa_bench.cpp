// Frame cost of the spa level with its soap bubbles: one whole frame (input, actions, timers and
// drawing the scene into a 768 x 1024 picture) on page 1 with no bubble, and with 500 pulsing
// bubbles of the three soaps on the face.
#include "app/globals.h"
#include "levels/spa/spa_view.h"

#include "engine/context.h"
#include "engine/director.h"
#include "engine/image.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

using engine::Vec2;

// The spa level as the running scene of an engine context of its own, over the build's resources.
struct SpaRig {
    SpaRig()
    {
        m_data = std::filesystem::temp_directory_path() / ("moonpetal-spa-bench-" + std::to_string(::getpid()));
        engine::ContextSettings settings;
        settings.resourcePaths.push_back(MOONPETAL_RESOURCES);
        settings.writablePath = m_data.string();
        m_context = std::make_unique<engine::Context>(std::move(settings));
        resetGlobalsToInitial();
        My_ScreenSize = engine::Size{768, 1024};
        isIphone5 = true;
        I5_Height = 44;
        Which_Level = 2;
        scene = Spa_View::scene();
        spa = dynamic_cast<Spa_View*>(scene->getChildren().front().get());
        director().runWithScene(scene);
        frames(60);
    }
    ~SpaRig()
    {
        spa = nullptr;
        scene = nullptr;
        m_context.reset();
        resetGlobalsToInitial();
        std::error_code ec;
        std::filesystem::remove_all(m_data, ec);
    }
    engine::Director& director() { return m_context->director(); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) director().runFrame(engine::kFixedFrameStep);
    }
    // Touches in screen points (the surface is the design frame's size).
    Vec2 pixels(Vec2 screen) const { return {screen.x, 1024 - screen.y}; }
    void down(Vec2 p) { director().touchBegan(1, pixels(p)), frames(1); }
    void move(Vec2 p) { director().touchMoved(1, pixels(p)), frames(1); }
    void up(Vec2 p) { director().touchEnded(1, pixels(p)), frames(1); }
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

    std::filesystem::path m_data;
    std::unique_ptr<engine::Context> m_context;
    engine::Ptr<engine::Scene> scene;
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
