// Skeletal animation cost: ten characters posed and drawn into a full 768 x 1024 frame, as a story
// page shows them. Characters of twenty bones with region attachments: at most 1 ms a frame on one
// core. Characters of 31 bones whose five weighted meshes hold 500 vertices, with four two-bone IK
// constraints: at most 2 ms a frame on one core.
#include "engine/image.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/skeleton.h"

#include <benchmark/benchmark.h>
#include <optional>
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

// Ten copies of a character, out of step with each other, updated and drawn into one frame per
// iteration; characters spread over the frame in two rows from `top`, `rowStep` apart (pixels).
void runCharacters(benchmark::State& state, std::optional<SkeletonData> data, std::optional<SkeletonAtlas> atlas,
                   Ptr<Texture> page, float top, float rowStep)
{
    if (!data || !atlas) {
        state.SkipWithError("bench skeleton did not parse");
        return;
    }
    auto shared = std::make_shared<const SkeletonData>(std::move(*data));
    auto sharedAtlas = std::make_shared<const SkeletonAtlas>(std::move(*atlas));
    std::vector<Ptr<SkeletonAnimation>> characters;
    for (int i = 0; i < kSkeletons; ++i) {
        auto node = SkeletonAnimation::createWithData(shared, sharedAtlas, {page}, "bench");
        node->setAnimation(0, "Idle", true);
        node->update(0.13f * i);
        characters.push_back(node);
    }
    Image frame(768, 1024);
    frame.fill(40, 60, 90, 255);
    Renderer renderer(frame);
    for (auto _ : state) {
        for (int i = 0; i < kSkeletons; ++i) {
            SkeletonAnimation& node = *characters[size_t(i)];
            node.update(1 / 60.0f);
            // Design space (y up) to frame pixels.
            AffineTransform toFrame{1, 0, 0, -1, 80.0f + (i % 5) * 150, top + (i / 5) * rowStep};
            node.draw(renderer, toFrame);
        }
        benchmark::DoNotOptimize(frame.data());
    }
    uint64_t sum = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            sum += frame.pixel(x, y)[0] + frame.pixel(x, y)[3];
    state.counters["checksum"] = double(sum);
    state.counters["bones"] = double(shared->bones().size());
}

void BM_SkeletonsUpdateAndDraw(benchmark::State& state)
{
    const int side = int(state.range(0));
    runCharacters(state, SkeletonData::parse(characterJson(side)),
                  SkeletonAtlas::parse("part.png\nsize: " + std::to_string(side) + ", " + std::to_string(side) +
                                       "\npart\nbounds: 0, 0, " + std::to_string(side) + ", " + std::to_string(side) +
                                       "\n"),
                  partPage(side), 300, 400);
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

// ---- Mesh characters ------------------------------------------------------------------------------

constexpr int kChains = 5, kChainBones = 6, kRows = 25, kColumns = 4;
constexpr float kBoneLength = 25, kStripWidth = 30;

// A 4.x skeleton: a root, a spine of six bones, two arms from the top of the spine and two legs
// from the root, six bones each (31 bones). Every chain wears a strip mesh of 25 x 4 vertices,
// each weighted over the two bones nearest it; the last two bones of each limb follow an IK target
// on the root. "Idle" turns every bone and moves the targets on Bezier curves.
std::string meshCharacterJson()
{
    auto num = [](float v) { return std::to_string(v); };
    const char* chainNames[kChains] = {"spine", "armL", "armR", "legL", "legR"};
    const float chainRotation[kChains] = {90, 200, -20, -100, -80}; // world directions
    std::string bones = R"({"name": "root"})", slots, skins, ik, timelines, targets;
    auto bone = [](int chain, int k) { return "b" + std::to_string(chain) + "_" + std::to_string(k); };
    Vec2 tips[kChains];
    for (int c = 0; c < kChains; ++c) {
        // Limbs start at the spine's top (arms) or the root (legs).
        for (int k = 0; k < kChainBones; ++k) {
            std::string parent = k > 0 ? bone(c, k - 1) : c == 1 || c == 2 ? bone(0, kChainBones - 2) : "root";
            float rotation = k == 0 ? chainRotation[c] - (c == 1 || c == 2 ? 90 : 0) : 0;
            bones += R"(, {"name": ")" + bone(c, k) + R"(", "parent": ")" + parent + R"(", "length": )" + num(kBoneLength) +
                     R"(, "rotation": )" + num(rotation) + R"(, "x": )" + num(k > 0 ? kBoneLength : 0) + "}";
        }
        const float r = degreesToRadians(chainRotation[c]);
        const Vec2 base = c == 1 || c == 2 ? Vec2{0, (kChainBones - 2) * kBoneLength} : Vec2{0, 0};
        tips[c] = {base.x + std::cos(r) * kChainBones * kBoneLength, base.y + std::sin(r) * kChainBones * kBoneLength};
    }
    for (int c = 1; c < kChains; ++c) {
        bones += R"(, {"name": "t)" + std::to_string(c) + R"(", "parent": "root", "x": )" + num(tips[c].x) +
                 R"(, "y": )" + num(tips[c].y) + "}";
        ik += std::string(c > 1 ? ", " : "") + R"({"name": "ik)" + std::to_string(c) + R"(", "bones": [")" +
              bone(c, kChainBones - 2) + R"(", ")" + bone(c, kChainBones - 1) + R"("], "target": "t)" +
              std::to_string(c) + R"(", "bendPositive": )" + (c % 2 ? "true" : "false") + "}";
        targets += std::string(c > 1 ? ", " : "") + R"("t)" + std::to_string(c) +
                   R"(": {"translate": [{"x": 0, "curve": [0.5, 0, 0.5, 12, 0.5, 0, 0.5, -10]}, {"time": 1, "x": 12,
                       "y": -10, "curve": [1.5, 12, 1.5, 0, 1.5, -10, 1.5, 0]}, {"time": 2, "x": 0}]})";
    }
    for (int c = 0; c < kChains; ++c) {
        std::string uvs, vertices, triangles;
        const float length = kChainBones * kBoneLength;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                const float s = length * row / (kRows - 1), o = kStripWidth * (float(col) / (kColumns - 1) - 0.5f);
                if (!uvs.empty())
                    uvs += ", ", vertices += ", ";
                uvs += num(float(col) / (kColumns - 1)) + ", " + num(float(row) / (kRows - 1));
                // The bone the point lies on and the one it blends into across the nearer joint.
                const int j = std::min(kChainBones - 1, int(s / kBoneLength));
                const float f = s / kBoneLength - float(j);
                int other = f > 0.5f ? j + 1 : j - 1;
                float w = f > 0.5f ? f - 0.5f : 0.5f - f;
                if (other < 0 || other >= kChainBones)
                    other = -1, w = 0;
                auto entry = [&](int k, float weight) {
                    return std::to_string(1 + k + c * kChainBones) + ", " + num(s - float(k) * kBoneLength) + ", " +
                           num(o) + ", " + num(weight);
                };
                vertices += other < 0 ? "1, " + entry(j, 1) : "2, " + entry(j, 1 - w) + ", " + entry(other, w);
            }
        for (int row = 0; row + 1 < kRows; ++row)
            for (int col = 0; col + 1 < kColumns; ++col) {
                const int a = row * kColumns + col, b = a + 1, d = a + kColumns, e = d + 1;
                triangles += std::string(triangles.empty() ? "" : ", ") + std::to_string(a) + ", " + std::to_string(b) +
                             ", " + std::to_string(e) + ", " + std::to_string(a) + ", " + std::to_string(e) + ", " +
                             std::to_string(d);
            }
        const std::string n = chainNames[c];
        slots += std::string(c ? ", " : "") + R"({"name": ")" + n + R"(", "bone": "root", "attachment": "strip"})";
        skins += std::string(c ? ", " : "") + R"(")" + n + R"(": {"strip": {"type": "mesh", "path": "part", "uvs": [)" +
                 uvs + R"(], "triangles": [)" + triangles + R"(], "vertices": [)" + vertices + "]}}";
        for (int k = 0; k < kChainBones; ++k)
            timelines += std::string(timelines.empty() ? "" : ", ") + R"(")" + bone(c, k) +
                         R"(": {"rotate": [{"value": 0, "curve": [0.3, 0, 0.7, 8]}, {"time": 1, "value": 8,
                       "curve": [1.3, 8, 1.7, 0]}, {"time": 2, "value": 0}]})";
    }
    return R"({"skeleton": {"spine": "4.1"}, "bones": [)" + bones + R"(], "slots": [)" + slots + R"(], "ik": [)" + ik +
           R"(], "skins": [{"name": "default", "attachments": {)" + skins +
           R"(}}], "animations": {"Idle": {"bones": {)" + timelines + ", " + targets + "}}}}";
}

// Ten mesh characters a frame: animation, IK, weighted vertices and triangles into the frame.
void BM_MeshCharactersUpdateAndDraw(benchmark::State& state)
{
    runCharacters(state, SkeletonData::parse(meshCharacterJson()),
                  SkeletonAtlas::parse("part.png\nsize: 64, 64\npart\nbounds: 0, 0, 64, 64\n"), partPage(64), 330, 480);
    state.counters["vertices"] = double(kChains * kRows * kColumns);
}
BENCHMARK(BM_MeshCharactersUpdateAndDraw)->Unit(benchmark::kMicrosecond);

} // namespace
