// Frame cost of the scene graph: many nodes each running a repeating scale-and-turn, and the
// headless frame loop over an idle screen.
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/layer.h"
#include "engine/scene.h"
#include "engine/sprite.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

// A director of its own, installed as the current one for the benchmark's lifetime.
struct BenchDirector {
    BenchDirector() { Director::setCurrent(&director); }
    ~BenchDirector()
    {
        director.end();
        Director::setCurrent(nullptr);
    }
    Director director;
};

// One frame (actions, updates, timers; no drawing) of `range(0)` sprites, each running
// RepeatForever(Sequence(ScaleBy, RotateBy)).
void advanceAnimatedNodes(benchmark::State& state)
{
    BenchDirector bench;
    Ptr<Scene> scene = Scene::create();
    Ptr<Layer> layer = Layer::create();
    scene->addChild(layer);
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        Ptr<Sprite> sprite = Sprite::create();
        sprite->setPosition(float(i % 768), float(i / 768 % 1024));
        sprite->runAction(RepeatForever::create(
            Sequence::create(ScaleBy::create(0.5f, 1.2f), RotateBy::create(0.75f, 90.0f))));
        layer->addChild(sprite);
    }
    bench.director.runWithScene(scene);
    bench.director.runFrame(); // every action starts
    for (auto _ : state)
        bench.director.runFrame();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(advanceAnimatedNodes)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Ten minutes of game time (36,000 fixed frames) of an idle screen with a few dozen still sprites
// and one pending timer, as a screen waiting for the child looks.
void idleFrames(benchmark::State& state)
{
    BenchDirector bench;
    Ptr<Scene> scene = Scene::create();
    Ptr<Layer> layer = Layer::create();
    layer->setTouchEnabled(true);
    for (int i = 0; i < 40; ++i)
        layer->addChild(Sprite::create(), i % 5);
    layer->schedule([](float) {}, "wait", 3600.0f);
    scene->addChild(layer);
    bench.director.runWithScene(scene);
    for (auto _ : state)
        for (int frame = 0; frame < 36000; ++frame)
            bench.director.runFrame();
}
BENCHMARK(idleFrames)->Unit(benchmark::kMillisecond);

} // namespace
