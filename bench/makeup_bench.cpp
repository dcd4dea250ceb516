// Frame cost of the makeup level: one whole frame (input, actions, timers and drawing the scene
// into a 768 x 1024 picture) with nothing in hand, and with a lipstick rubbing the lips (one move
// of 40 units, so 40 brush dabs into the lip cover, every frame); and the four pictures written
// when the level is left.
#include "app/globals.h"
#include "levels/makeup/makeup_view.h"

#include "engine/context.h"
#include "engine/director.h"
#include "engine/image.h"
#include "engine/scene.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The level alone as the running scene, over the build's generated resources.
class MakeupBench {
public:
    MakeupBench()
    {
        m_data = std::filesystem::temp_directory_path() / ("moonpetal-makeup-bench-" + std::to_string(::getpid()));
        engine::ContextSettings settings;
        settings.resourcePaths.push_back(MOONPETAL_RESOURCES);
        settings.writablePath = m_data.string();
        m_context = std::make_unique<engine::Context>(std::move(settings));
        resetGlobalsToInitial();
        resetMakeoverState();
        My_ScreenSize = engine::Size{768, 1024};
        isIphone5 = true;
        I5_Height = 44;
        m_scene = Makeup_view::scene();
        level = dynamic_cast<Makeup_view*>(m_scene->getChildren().front().get());
        director().runWithScene(m_scene);
        frames(130);  // touch is on after 2 s
    }
    ~MakeupBench()
    {
        level = nullptr;
        m_scene = nullptr;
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
    // Touches at points of the level's own space (squashed and lowered on screen).
    void down(engine::Vec2 p) { director().touchBegan(1, pixels(p)), frames(1); }
    void move(engine::Vec2 p) { director().touchMoved(1, pixels(p)); }
    void up(engine::Vec2 p) { director().touchEnded(1, pixels(p)), frames(1); }
    void turnPages(int count)
    {
        for (int i = 0; i < count; ++i) {
            down({717, 96});
            up({717, 96});
            frames(40);
        }
    }

    Makeup_view* level = nullptr;

private:
    engine::Vec2 pixels(engine::Vec2 p) const
    {
        const engine::Vec2 screen = level->convertToWorldSpace(p);
        return {screen.x, engine::kDesignHeight - screen.y};
    }

    std::filesystem::path m_data;
    std::unique_ptr<engine::Context> m_context;
    engine::Ptr<engine::Scene> m_scene;
};

void makeupFrameIdle(benchmark::State& state)
{
    MakeupBench bench;
    engine::Image target(768, 1024);
    bench.director().setRenderTarget(&target);
    for (auto _ : state) bench.director().runFrame(engine::kFixedFrameStep);
    bench.director().setRenderTarget(nullptr);
}
BENCHMARK(makeupFrameIdle)->Unit(benchmark::kMillisecond);

void makeupFrameRubbingLips(benchmark::State& state)
{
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
BENCHMARK(makeupFrameRubbingLips)->Unit(benchmark::kMillisecond);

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
