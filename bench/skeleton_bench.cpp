// Skeletal animation cost: ten characters of twenty bones each, posed and drawn into a full
// 768 x 1024 frame, as a story page shows them. The goal is at most 1 ms a frame on one core.
#include "engine/image.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/skeleton.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace engine;

namespace {

constexpr int kSkeletons = 10;
constexpr int kBones = 20;

// A 4.x skeleton: a spine of five bones with three limbs of five bones each, every bone carrying
// a `side` x `side` region, and an "Idle" loop that rotates every bone on a Bezier curve and bobs
// the root.
std::string characterJson(int side)
{
    std::string bones = R"({"name": "b0"})", slots, attachments, timelines;
    for (int i = 1; i < kBones; ++i) {
        int parent = i % 5 == 0 ? 2 : i - 1;
        bones += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" +
                 std::to_string(parent) + R"(", "x": )" + std::to_string(side * 0.6) +
                 R"(, "rotation": )" + std::to_string((i % 5) * 15 - 30) + "}";
    }
    for (int i = 0; i < kBones; ++i) {
        std::string n = std::to_string(i);
        if (i > 0) {
            slots += ", ";
            attachments += ", ";
            timelines += ", ";
        }
        slots += R"({"name": "s)" + n + R"(", "bone": "b)" + n + R"(", "attachment": "part"})";
        attachments += R"("s)" + n + R"(": {"part": {"x": )" + std::to_string(side / 2) +
                       R"(, "width": )" + std::to_string(side) + R"(, "height": )" +
                       std::to_string(side) + "}}";
        timelines +=
            R"("b)" + n +
            R"(": {"rotate": [{"value": 0, "curve": [0.3, 0, 0.7, 12]}, {"time": 1, "value": 12,
                       "curve": [1.3, 12, 1.7, 0]}, {"time": 2, "value": 0}])";
        if (i == 0)
            timelines += R"(, "translate": [{"y": 0}, {"time": 1, "y": 8}, {"time": 2, "y": 0}])";
        timelines += "}";
    }
    return R"({"skeleton": {"spine": "4.1"}, "bones": [)" + bones + R"(], "slots": [)" + slots +
           R"(], "skins": [{"name": "default", "attachments": {)" + attachments +
           R"(}}], "animations": {"Idle": {"bones": {)" + timelines + "}}}}";
}

// One page holding the part picture: an opaque disc on a transparent square, like a body part.
Ptr<Texture> partPage(int side)
{
    Image image(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float dx = (x + 0.5f) / side * 2 - 1, dy = (y + 0.5f) / side * 2 - 1;
            uint8_t a = dx * dx + dy * dy < 1 ? 255 : 0;
            uint8_t* p = image.pixel(x, y);
            p[0] = uint8_t(a * 0.9f);
            p[1] = uint8_t(a * 0.6f);
            p[2] = uint8_t(a * 0.7f);
            p[3] = a;
        }
    return Texture::create(std::move(image));
}

void BM_SkeletonsUpdateAndDraw(benchmark::State& state)
{
    const int side = int(state.range(0));
    auto data = SkeletonData::parse(characterJson(side));
    auto atlas = SkeletonAtlas::parse("part.png\nsize: " + std::to_string(side) + ", " +
                                      std::to_string(side) + "\npart\nbounds: 0, 0, " +
                                      std::to_string(side) + ", " + std::to_string(side) + "\n");
    if (!data || !atlas) {
        state.SkipWithError("bench skeleton did not parse");
        return;
    }
    auto shared = std::make_shared<const SkeletonData>(std::move(*data));
    auto sharedAtlas = std::make_shared<const SkeletonAtlas>(std::move(*atlas));
    Ptr<Texture> page = partPage(side);

    std::vector<Ptr<SkeletonAnimation>> characters;
    for (int i = 0; i < kSkeletons; ++i) {
        auto node = SkeletonAnimation::createWithData(shared, sharedAtlas, {page}, "bench");
        node->setAnimation(0, "Idle", true);
        node->update(0.13f * i); // out of step with each other
        characters.push_back(node);
    }
    Image frame(768, 1024);
    frame.fill(40, 60, 90, 255);
    Renderer renderer(frame);
    for (auto _ : state) {
        for (int i = 0; i < kSkeletons; ++i) {
            SkeletonAnimation& node = *characters[size_t(i)];
            node.update(1 / 60.0f);
            // Design space (y up) to frame pixels, characters spread over the frame.
            AffineTransform toFrame{1, 0, 0, -1, 80.0f + (i % 5) * 150, 300.0f + (i / 5) * 400};
            node.draw(renderer, toFrame);
        }
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["quads"] = kSkeletons * kBones;
}
BENCHMARK(BM_SkeletonsUpdateAndDraw)
    ->Arg(16)
    ->Arg(24)
    ->Arg(32)
    ->Arg(48)
    ->Unit(benchmark::kMicrosecond);

// The pose alone: animation state, timelines and world transforms, nothing drawn.
void BM_SkeletonsPoseOnly(benchmark::State& state)
{
    auto data = SkeletonData::parse(characterJson(32));
    if (!data) {
        state.SkipWithError("bench skeleton did not parse");
        return;
    }
    auto shared = std::make_shared<const SkeletonData>(std::move(*data));
    std::vector<Ptr<SkeletonAnimation>> characters;
    for (int i = 0; i < kSkeletons; ++i) {
        auto node = SkeletonAnimation::createWithData(shared, nullptr, {}, "bench");
        node->setAnimation(0, "Idle", true);
        characters.push_back(node);
    }
    for (auto _ : state)
        for (auto& node : characters) {
            node->update(1 / 60.0f);
            benchmark::DoNotOptimize(node->pose());
        }
}
BENCHMARK(BM_SkeletonsPoseOnly)->Unit(benchmark::kMicrosecond);

} // namespace
