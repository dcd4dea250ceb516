// Skeletal animation: atlas and JSON readers, poses, tracks and the node that draws them.
#include "engine/animation_state.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/skeleton.h"
#include "engine/skeleton_atlas.h"
#include "engine/skeleton_data.h"
#include "engine/skeleton_pose.h"
#include "engine/texture.h"
#include "test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

using namespace engine;

namespace {

// A root that can slide, an arm of length 20 that swings, and a hand at the arm's tip holding an
// 8 x 8 picture. Written in the 3.8 dialect.
constexpr const char* kArm38 = R"({
  "skeleton": {"spine": "3.8.99"},
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 10, "length": 20},
    {"name": "hand", "parent": "arm", "x": 20}
  ],
  "slots": [{"name": "hand", "bone": "hand", "attachment": "dot"}],
  "skins": [{"name": "default", "attachments": {"hand": {
    "dot": {"width": 8, "height": 8},
    "star": {"width": 8, "height": 8, "path": "dot"}
  }}}],
  "animations": {
    "swing": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
    "ease": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1},
                                          {"time": 1, "angle": 90}]}}},
    "slide": {"bones": {"root": {"translate": [{"time": 0, "curve": "stepped"}, {"time": 1, "x": 40},
                                               {"time": 2, "x": 100}]}}},
    "tilt": {"bones": {"arm": {"rotate": [{"angle": 10}]}}},
    "wrap": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 350}, {"time": 1, "angle": 10}]}}},
    "blink": {"slots": {"hand": {"attachment": [{"time": 0.5, "name": null}, {"time": 1, "name": "star"}],
                                 "color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000000"}]}}}
  }
})";

// The same easing and swing in the 4.x dialect: `value` and absolute Bezier control points.
constexpr const char* kArm40 = R"({
  "skeleton": {"spine": "4.1.17"},
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10, "length": 20},
            {"name": "hand", "parent": "arm", "x": 20}],
  "slots": [{"name": "hand", "bone": "hand", "attachment": "dot"}],
  "skins": [{"name": "default", "attachments": {"hand": {"dot": {"width": 8, "height": 8}}}}],
  "animations": {
    "ease": {"bones": {"arm": {"rotate": [{"value": 0, "curve": [0.25, 0, 0.75, 90]}, {"time": 1, "value": 90}],
                               "scale": [{"x": 2, "y": 0.5}],
                               "shear": [{"x": 0, "y": 30}]}}},
    "wrap": {"bones": {"arm": {"rotate": [{"value": 350}, {"time": 1, "value": 10}]}}}
  }
})";

std::shared_ptr<const SkeletonData> parseOrFail(const char* json, float scale = 1)
{
    std::string error;
    std::optional<SkeletonData> data = SkeletonData::parse(json, scale, &error);
    EXPECT_TRUE(data) << error;
    return data ? std::make_shared<const SkeletonData>(std::move(*data)) : nullptr;
}

// Poses `animation` at `time` seconds, as one track would.
SkeletonPose posed(const std::shared_ptr<const SkeletonData>& data, const char* animation,
                   float time)
{
    SkeletonPose pose(data);
    data->findAnimation(animation)->apply(pose, time);
    pose.updateWorldTransform();
    return pose;
}

Vec2 origin(const SkeletonPose& pose, const char* bone)
{
    const SkeletonPose::Bone* b = pose.findBone(bone);
    return b ? Vec2{b->world.tx, b->world.ty} : Vec2{NAN, NAN};
}

// Where the hand sits when the arm (at (10, 0), length 20) points `degrees` counter-clockwise.
Vec2 handAt(float degrees)
{
    float r = degreesToRadians(degrees);
    return {10 + 20 * std::cos(r), 20 * std::sin(r)};
}

// A solid picture of one premultiplied colour.
Image solid(int w, int h, Color4B c)
{
    Image image(w, h);
    image.fill(c.r, c.g, c.b, c.a);
    return image;
}

Color4B pixelAt(const Image& image, int x, int y)
{
    const uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Node space (y up) to a 64 x 64 canvas, with the node's origin at canvas pixel (32, 32).
AffineTransform toCanvas()
{
    return {1, 0, 0, -1, 32, 32};
}

constexpr Color4B kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0};

} // namespace

// ---- Atlas
// ----------------------------------------------------------------------------------------

TEST(SkeletonAtlas, ReadsBothLayouts)
{
    constexpr const char* kOld =
        "\npage one.png\nsize: 64, 32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "head\n  rotate: true\n  xy: 2, 4\n  size: 10, 20\n  orig: 12, 24\n  offset: 1, 2\n  "
        "index: -1\n"
        "eye\n  rotate: false\n  xy: 30, 4\n  size: 5, 5\n  orig: 5, 5\n  offset: 0, 0\n  index: "
        "3\n"
        "\npage2.png\nsize: 16,16\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "dot\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  "
        "index: -1\n";
    constexpr const char* kNew =
        "page one.png\r\nsize:64,32\r\nfilter:Linear,Linear\r\npma:true\r\nscale: 1\r\n"
        "head\r\nbounds:2,4,10,20\r\noffsets:1,2,12,24\r\nrotate:90\r\nsplit: 1, 2, 3, 4\r\n"
        "eye\r\nindex:3\r\nbounds:30,4,5,5\r\n\r\npage2.png\r\nsize:16,16\r\ndot\r\nbounds:0,0,16,"
        "16\r\n";
    for (const char* text : {kOld, kNew}) {
        std::string error;
        auto atlas = SkeletonAtlas::parse(text, &error);
        ASSERT_TRUE(atlas) << error;
        ASSERT_EQ(atlas->pages().size(), 2u);
        EXPECT_EQ(atlas->pages()[0].name, "page one.png");
        EXPECT_EQ(atlas->pages()[0].width, 64);
        EXPECT_EQ(atlas->pages()[0].height, 32);
        EXPECT_EQ(atlas->pages()[0].premultipliedAlpha, text == kNew);

        const SkeletonAtlas::Region* head = atlas->findRegion("head");
        ASSERT_TRUE(head);
        EXPECT_EQ(head->page, 0);
        EXPECT_EQ((std::array{head->x, head->y, head->width, head->height}),
                  (std::array{2, 4, 10, 20}));
        EXPECT_TRUE(head->rotated());
        EXPECT_EQ(head->pageWidth(), 20);
        EXPECT_EQ(head->pageHeight(), 10);
        EXPECT_EQ(
            (std::array{head->offsetX, head->offsetY, head->originalWidth, head->originalHeight}),
            (std::array{1.0f, 2.0f, 12.0f, 24.0f}));

        const SkeletonAtlas::Region* eye = atlas->findRegion("eye");
        ASSERT_TRUE(eye);
        EXPECT_FALSE(eye->rotated());
        EXPECT_EQ(eye->index, 3);
        // Without `orig`/`offsets` the region is its own original.
        EXPECT_EQ(eye->originalWidth, 5.0f);

        const SkeletonAtlas::Region* dot = atlas->findRegion("dot");
        ASSERT_TRUE(dot);
        EXPECT_EQ(dot->page, 1);
        EXPECT_FALSE(atlas->findRegion("nose"));
    }
}

TEST(SkeletonAtlas, MalformedTextIsAnErrorNamingTheLine)
{
    const char* cases[] = {
        "",                                              // no pages at all
        "size: 4, 4\n",                                  // a key where a page name belongs
        "p.png\nsize: 4, 4\nhead\nxy: 1, 2\n",           // a region without a size
        "p.png\nhead\nbounds: 1, 2, x, 4\n",             // not a number
        "p.png\nhead\nbounds: 1, 2, 3\n",                // too few numbers
        "p.png\nhead\nrotate: 45\nbounds: 1, 2, 3, 4\n", // not a quarter turn
        "p.png\nhead\nbounds: 1, -2, 3, 4\n",            // outside the page
        "p.png\nsize: 99999999999, 4\n",                 // out of range
    };
    setLogEnabled(false);
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(SkeletonAtlas::parse(text, &error)) << text;
        EXPECT_NE(error.find("line"), std::string::npos) << text;
    }
    setLogEnabled(true);
}

TEST(SkeletonAtlas, EveryTruncationParsesOrFailsCleanly)
{
    const std::string text =
        "\np.png\nsize: 64, 32\nhead\n  rotate: true\n  xy: 2, 4\n  size: 10, 20\n"
        "  orig: 12, 24\n  offset: 1, 2\n  index: -1\n";
    for (size_t n = 0; n <= text.size(); ++n) {
        auto atlas = SkeletonAtlas::parse(std::string_view(text).substr(0, n));
        if (!atlas)
            continue;
        for (const auto& r : atlas->regions())
            EXPECT_LT(r.page, int(atlas->pages().size()));
    }
}

// ---- JSON
// -----------------------------------------------------------------------------------------

TEST(SkeletonJson, ReadsSetupPoseAndSkins)
{
    auto data = parseOrFail(kArm38, 2);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->dialect(), 3);
    ASSERT_EQ(data->bones().size(), 3u);
    EXPECT_EQ(data->bones()[1].parent, 0);
    // The skeleton scale multiplies lengths, positions, sizes and translations, not angles.
    EXPECT_EQ(data->bones()[1].x, 20);
    EXPECT_EQ(data->bones()[1].length, 40);
    ASSERT_TRUE(data->defaultSkin());
    const RegionAttachment* dot = data->defaultSkin()->find(0, "dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->width, 16);
    EXPECT_EQ(data->defaultSkin()->find(0, "star")->path, "dot");
    SkeletonPose slid = posed(data, "slide", 2);
    EXPECT_NEAR_VEC(origin(slid, "root"), (Vec2{200, 0}), 1e-4);

    auto modern = parseOrFail(kArm40);
    ASSERT_TRUE(modern);
    EXPECT_EQ(modern->dialect(), 4);
}

TEST(SkeletonJson, OldObjectSkinsAndActiveSkinFirst)
{
    constexpr const char* kJson = R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "face", "bone": "root", "attachment": "look", "color": "ff000080", "blend": "additive"}],
      "skins": {"default": {"face": {"look": {"width": 4, "height": 4, "path": "plain"}}},
                "party": {"face": {"look": {"width": 6, "height": 6, "path": "fancy"}}}}
    })";
    auto data = parseOrFail(kJson);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->slots()[0].blend, SlotBlend::Additive);
    EXPECT_NEAR(data->slots()[0].color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(data->slots()[0].color.g, 0.0f);
    SkeletonPose pose(data);
    ASSERT_TRUE(pose.slots()[0].attachment);
    EXPECT_EQ(pose.slots()[0].attachment->path, "plain");
    EXPECT_TRUE(pose.setSkin("party"));
    EXPECT_EQ(pose.slots()[0].attachment->path, "fancy");
    EXPECT_FALSE(pose.setSkin("nobody"));
    EXPECT_EQ(pose.slots()[0].attachment->path, "fancy");
}

TEST(SkeletonJson, MalformedFilesAreReportedNotThrown)
{
    const char* cases[] = {
        "",
        "{\"bones\": [",
        "[1, 2]",
        R"({"skeleton": "3.8"})",
        R"({"bones": {}})",
        R"({"bones": [{"name": "a", "x": "1"}]})",
        R"({"bones": [{"x": 1}]})",
        R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})",
        R"({"bones": [{"name": "a", "rotation": 1e300}]})",
        R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "zz"}]})",
        R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "red"}]})",
        R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": [{"name": "default", "attachments": {"s": {"k": {"width": true}}}}]})",
        R"({"skins": 3})",
        R"({"animations": []})",
        R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": {}}}}}})",
        R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0}]}}}}})",
        R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": -1}]}}}}})",
        R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"curve": true}]}}}}})",
        R"({"skeleton": {"spine": "4.0"}, "bones": [{"name": "a"}],
            "animations": {"x": {"bones": {"a": {"translate": [{"curve": [0.1, 2]}, {"time": 1}]}}}}})",
        R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "animations": {"x": {"slots": {"s": {"attachment": [{"name": 4}]}}}}})",
    };
    setLogEnabled(false);
    for (const char* json : cases) {
        std::string error;
        EXPECT_FALSE(SkeletonData::parse(json, 1, &error)) << json;
        EXPECT_FALSE(error.empty()) << json;
    }
    // Every cut of a good file, wherever it falls, parses or fails: never a crash.
    const std::string good = kArm38;
    for (size_t n = 0; n < good.size(); n += 3)
        SkeletonData::parse(std::string_view(good).substr(0, n));
    setLogEnabled(true);
}

// ---- Timelines and poses ------------------------------------------------------------------------

TEST(SkeletonPose, BonesLandWhereTheirTimelinesSay)
{
    auto data = parseOrFail(kArm38);
    ASSERT_TRUE(data);
    struct Case {
        const char* animation;
        float time;
        const char* bone;
        Vec2 expected;
    } cases[] = {
        {"swing", 0, "hand", handAt(0)},
        {"swing", 0.5f, "hand", handAt(45)},
        {"swing", 1, "hand", handAt(90)},
        {"swing", 5, "hand", handAt(90)},   // after the last key it holds
        {"ease", 0.5f, "hand", handAt(45)}, // a symmetric ease passes the middle at half time
        {"slide", 0.5f, "root", {0, 0}},    // stepped: holds the first key
        {"slide", 0.999f, "root", {0, 0}},
        {"slide", 1.5f, "root", {70, 0}},
        {"slide", 2.5f, "root", {100, 0}},
        {"slide", 1.5f, "hand", {100, 0}}, // children follow their parent
        {"tilt", 3, "hand", handAt(10)},   // a single key holds from its time on
        {"wrap", 0.5f, "hand", handAt(0)}, // 3.x keys turn the short way: 350 -> 370
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.time));
        EXPECT_NEAR_VEC(origin(posed(data, c.animation, c.time), c.bone), c.expected, 1e-3);
    }
    // The ease is slow at first and fast in the middle.
    float early = std::atan2(origin(posed(data, "ease", 0.25f), "hand").y,
                             origin(posed(data, "ease", 0.25f), "hand").x - 10);
    EXPECT_LT(early, degreesToRadians(22.5f) - 0.05f);
}

TEST(SkeletonPose, BothDialectsAgreeOnCurvesAndTransformFormula)
{
    auto old = parseOrFail(kArm38);
    auto modern = parseOrFail(kArm40);
    ASSERT_TRUE(old && modern);
    // 3.8 fractional control points and 4.x absolute ones describe the same ease.
    for (float t : {0.1f, 0.25f, 0.6f, 0.9f}) {
        float a = posed(old, "ease", t).findBone("arm")->rotation;
        float b = posed(modern, "ease", t).findBone("arm")->rotation;
        EXPECT_NEAR(a, b, 1e-3) << t;
    }
    // 4.x interpolates the written values as they stand (350 down to 10).
    EXPECT_NEAR(posed(modern, "wrap", 0.5f).findBone("arm")->rotation, 180, 1e-3);

    // World matrix: a = cos(r + shX) sX, b = cos(r + 90 + shY) sY, c = sin(r + shX) sX,
    // d = sin(r + 90 + shY) sY (x axis (a, c), y axis (b, d)).
    SkeletonPose pose = posed(modern, "ease", 0.5f);
    const AffineTransform& m = pose.findBone("arm")->world;
    float r = degreesToRadians(45), ry = degreesToRadians(45 + 90 + 30);
    EXPECT_NEAR(m.a, std::cos(r) * 2, 1e-4);
    EXPECT_NEAR(m.b, std::sin(r) * 2, 1e-4);
    EXPECT_NEAR(m.c, std::cos(ry) * 0.5f, 1e-4);
    EXPECT_NEAR(m.d, std::sin(ry) * 0.5f, 1e-4);
    // The hand 20 units along the scaled x axis.
    EXPECT_NEAR_VEC(origin(pose, "hand"), (Vec2{10 + 40 * std::cos(r), 40 * std::sin(r)}), 1e-3);
}

TEST(SkeletonPose, BezierFollowsTheCurveEvenWithFlatSpots)
{
    // (x1, y1, x2, y2) of curves from (0, 0) to (2, 10): ease in-out, flat ends (zero slope in
    // time), overshoot, control points outside the segment's time (clamped), and one where time
    // stands still mid-way (value jumps there, so only a looser match is possible).
    const float curves[][5] = {{0.5f, 0, 1.5f, 10, 2e-3f},
                               {0, 0, 2, 10, 2e-3f},
                               {0.2f, 15, 1.8f, -5, 2e-3f},
                               {-1, 3, 3, 7, 2e-3f},
                               {2, 0, 0, 10, 0.05f}};
    for (const auto& c : curves) {
        float x1 = std::clamp(c[0], 0.0f, 2.0f), x2 = std::clamp(c[2], 0.0f, 2.0f);
        // Reference: the curve walked in fine steps of its parameter.
        for (int k = 0; k <= 4000; k += 97) {
            double s = k / 4000.0, u = 1 - s;
            double x = 3 * u * u * s * x1 + 3 * u * s * s * x2 + s * s * s * 2;
            double y = 3 * u * u * s * c[1] + 3 * u * s * s * c[3] + s * s * s * 10;
            EXPECT_NEAR(bezierValueAt(float(x), 0, 0, c[0], c[1], c[2], c[3], 2, 10), y, c[4])
                << c[0] << " " << s;
        }
    }
}

TEST(SkeletonPose, SlotTimelinesSetAttachmentAndColour)
{
    auto data = parseOrFail(kArm38);
    ASSERT_TRUE(data);
    EXPECT_EQ(posed(data, "blink", 0.25f).slots()[0].attachment->name, "dot");
    EXPECT_FALSE(posed(data, "blink", 0.75f).slots()[0].attachment);
    EXPECT_EQ(posed(data, "blink", 1.5f).slots()[0].attachment->name, "star");
    EXPECT_NEAR(posed(data, "blink", 0.5f).slots()[0].color.a, 0.5f, 1e-3);
    SkeletonPose pose = posed(data, "blink", 1.5f);
    pose.setToSetupPose();
    EXPECT_EQ(pose.slots()[0].attachment->name, "dot");
    EXPECT_EQ(pose.slots()[0].color.a, 1.0f);
}

// ---- Tracks
// ---------------------------------------------------------------------------------------

class Tracks : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = parseOrFail(kArm38);
        ASSERT_TRUE(data);
        state = std::make_unique<AnimationState>(data);
    }
    // Runs frames of 1/60 s for `seconds`.
    void run(float seconds)
    {
        for (int i = 0, n = int(std::lround(seconds * 60)); i < n; ++i)
            state->update(1 / 60.0f);
    }
    std::string current(int track = 0) const
    {
        TrackEntry* e = state->getCurrent(track);
        return e ? e->name() : "";
    }
    Vec2 hand()
    {
        SkeletonPose pose(data);
        state->apply(pose);
        pose.updateWorldTransform();
        return origin(pose, "hand");
    }
    std::shared_ptr<const SkeletonData> data;
    std::unique_ptr<AnimationState> state;
};

TEST_F(Tracks, QueuedAnimationTakesOverAfterItsDelay)
{
    // swing lasts 1 s; delays > 0 count from its start, <= 0 from its end.
    struct Case {
        float delay, takeover;
    } cases[] = {{0.5f, 0.5f}, {0, 1}, {-0.25f, 0.75f}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        state->setAnimation(0, "swing", false);
        ASSERT_TRUE(state->addAnimation(0, "slide", false, c.delay));
        run(c.takeover - 2 / 60.0f);
        EXPECT_EQ(current(), "swing");
        run(3 / 60.0f);
        EXPECT_EQ(current(), "slide");
        EXPECT_EQ(state->queuedCount(0), 0u);
        // The time past the takeover carries into the new entry.
        EXPECT_NEAR(state->getCurrent(0)->trackTime, 1 / 60.0f, 1e-4);
    }
}

TEST_F(Tracks, QueueAfterLoopEndsWithTheLoopAndSetClearsTheQueue)
{
    state->setAnimation(0, "swing", true);
    run(1.5f);
    EXPECT_NEAR_VEC(hand(), handAt(45), 0.02); // wrapped to 0.5 s
    state->addAnimation(0, "tilt", false);
    state->addAnimation(0, "slide", true, 0); // after tilt, whose length is 0
    run(0.45f);
    EXPECT_EQ(current(), "swing");
    run(0.1f);
    EXPECT_EQ(current(), "slide"); // tilt took over at 2 s and ended at once
    EXPECT_TRUE(state->getCurrent(0)->loop);

    state->addAnimation(0, "swing", false, 0);
    state->setAnimation(0, "tilt", false);
    EXPECT_EQ(state->queuedCount(0), 0u);
    run(5);
    EXPECT_EQ(current(), "tilt");
}

TEST_F(Tracks, AddOnEmptyTrackWaitsItsDelay)
{
    state->addAnimation(0, "swing", false, 0.5f);
    run(0.25f);
    EXPECT_NEAR_VEC(hand(), handAt(0), 1e-4); // setup pose while waiting
    run(0.75f);
    EXPECT_NEAR_VEC(hand(), handAt(45), 0.02);
    run(3);
    EXPECT_NEAR_VEC(hand(), handAt(90), 1e-3); // non-looping: holds the last frame
}

TEST_F(Tracks, HigherTrackOverridesWhatItKeysAndTimeScaleAppliesToAll)
{
    state->setAnimation(0, "swing", true);
    state->setAnimation(1, "slide", true);
    state->setTimeScale(0.5f);
    run(1);
    // swing at 0.5 s on track 0, slide at 0.5 s (still the stepped first key) on track 1.
    EXPECT_NEAR_VEC(hand(), handAt(45), 0.02);
    state->setAnimation(1, "tilt", false);
    EXPECT_NEAR_VEC(hand(), handAt(10), 1e-3);
    state->clearTrack(1);
    EXPECT_NEAR_VEC(hand(), handAt(45), 0.02);
    state->setTimeScale(-1); // never backwards
    run(1);
    EXPECT_NEAR_VEC(hand(), handAt(45), 0.02);
}

TEST_F(Tracks, UnknownNamesAndBadTracksAreIgnored)
{
    setLogEnabled(false);
    state->setAnimation(0, "swing", true);
    state->addAnimation(0, "slide", false);
    EXPECT_FALSE(state->setAnimation(0, "Dance", true));
    EXPECT_FALSE(state->addAnimation(0, "Dance", true, 1));
    EXPECT_FALSE(state->setAnimation(-1, "swing", true));
    EXPECT_FALSE(state->setAnimation(1000000, "swing", true));
    setLogEnabled(true);
    EXPECT_EQ(current(), "swing");
    EXPECT_EQ(state->queuedCount(0), 1u);
    EXPECT_FALSE(state->getCurrent(7));
}

// ---- The node
// -------------------------------------------------------------------------------------

namespace {

// An arm skeleton whose hand shows `region` of a 16 x 16 page with the given pixels.
Ptr<SkeletonAnimation> armNode(const char* atlasText, Image page, const char* json = kArm38)
{
    auto data = parseOrFail(json);
    auto atlas = SkeletonAtlas::parse(atlasText);
    EXPECT_TRUE(atlas);
    std::vector<Ptr<Texture>> pages{Texture::create(std::move(page))};
    return SkeletonAnimation::createWithData(
        data, std::make_shared<const SkeletonAtlas>(std::move(*atlas)), std::move(pages),
        "arm.json");
}

} // namespace

TEST(SkeletonNode, DrawsRegionsWhereTheBonesAre)
{
    auto node = armNode("p.png\nsize: 16, 16\ndot\nbounds: 0, 0, 8, 8\n", solid(16, 16, kRed));
    Image canvas(64, 64);
    Renderer renderer(canvas);
    node->draw(renderer, toCanvas());
    // The hand at (30, 0): its 8 x 8 square covers x 26..34, y -4..4 of node space.
    EXPECT_EQ(pixelAt(canvas, 32 + 30, 32), kRed);
    EXPECT_EQ(pixelAt(canvas, 32 + 27, 32 + 3), kRed);
    EXPECT_EQ(pixelAt(canvas, 32 + 24, 32), kClear);
    EXPECT_EQ(pixelAt(canvas, 32 + 10, 32), kClear);

    // Swinging the arm a quarter turn lifts the hand to (10, 20) (y up: canvas row 12).
    node->setAnimation(0, "swing", false);
    node->update(1);
    canvas.fill(0, 0, 0, 0);
    node->draw(renderer, toCanvas());
    EXPECT_EQ(pixelAt(canvas, 32 + 10, 32 - 20), kRed);
    EXPECT_EQ(pixelAt(canvas, 32 + 30, 32), kClear);
    EXPECT_NEAR_VEC(*node->bonePosition("hand"), (Vec2{10, 20}), 1e-3);
    EXPECT_NEAR(*node->boneRotation("hand"), 90, 1e-3);
    EXPECT_FALSE(node->bonePosition("tail"));

    // Opacity and tint reach every region; opacity 0 draws nothing.
    node->setColor({0, 255, 0});
    node->setOpacity(128);
    canvas.fill(0, 0, 0, 0);
    node->draw(renderer, toCanvas());
    EXPECT_EQ(pixelAt(canvas, 42, 12), (Color4B{0, 0, 0, 128}));
    node->setOpacity(0);
    canvas.fill(0, 0, 0, 0);
    node->draw(renderer, toCanvas());
    EXPECT_EQ(pixelAt(canvas, 42, 12), kClear);
}

TEST(SkeletonNode, RotatedAndStrippedRegionsShowUpright)
{
    // The upright picture: 8 x 4, left half red, right half blue, drawn as a 16 x 8 attachment.
    constexpr const char* kJson = R"({"bones": [{"name": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "flag"}],
      "skins": [{"name": "default", "attachments": {"s": {"flag": {"width": 16, "height": 8}}}}]})";
    Image upright(8, 4), turned(4, 8), stripped(8, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            Color4B c = x < 4 ? kRed : kBlue;
            std::memcpy(upright.pixel(x, y), &c, 4);
            // Stored a quarter turn counter-clockwise: upright (u, v) lands on page (v, 7 - u).
            std::memcpy(turned.pixel(y, 7 - x), &c, 4);
        }
    // Only the red half kept, in the top-left quarter of the page; the original is 8 x 4.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(stripped.pixel(x, y), &kRed, 4);

    const char* atlases[] = {"p.png\nflag\nbounds: 0, 0, 8, 4\n",
                             "p.png\nflag\nbounds: 0, 0, 8, 4\nrotate: 90\n",
                             "p.png\nflag\n  rotate: true\n  xy: 0, 0\n  size: 8, 4\n",
                             "p.png\nflag\nbounds: 0, 0, 4, 4\noffsets: 0, 0, 8, 4\n"};
    Image* pages[] = {&upright, &turned, &turned, &stripped};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(atlases[i]);
        auto node = armNode(atlases[i], pages[i]->clone(), kJson);
        Image canvas(64, 64);
        Renderer renderer(canvas);
        node->draw(renderer, toCanvas());
        EXPECT_EQ(pixelAt(canvas, 32 - 5, 32 - 2), kRed);
        EXPECT_EQ(pixelAt(canvas, 32 - 5, 32 + 2), kRed);
        EXPECT_EQ(pixelAt(canvas, 32 + 5, 32 - 2), i == 3 ? kClear : kBlue);
        EXPECT_EQ(pixelAt(canvas, 32, 32 - 6), kClear);
    }
}

TEST(SkeletonNode, SlotBlendModes)
{
    struct Case {
        const char* blend;
        Color4B expected; // a grey (128) region over opaque (0, 100, 200)
    } cases[] = {
        {"normal", {128, 128, 128, 255}},
        {"additive", {128, 228, 255, 255}},
        {"multiply", {0, 50, 100, 255}},
        {"screen", {128, 178, 228, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blend);
        std::string json =
            std::string(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root",
            "attachment": "q", "blend": ")") +
            c.blend + R"("}], "skins": [{"name": "default", "attachments":
            {"s": {"q": {"width": 8, "height": 8}}}}]})";
        auto node = armNode("p.png\nq\nbounds: 0, 0, 8, 8\n", solid(8, 8, {128, 128, 128, 255}),
                            json.c_str());
        Image canvas(64, 64);
        canvas.fill(0, 100, 200, 255);
        Renderer renderer(canvas);
        node->draw(renderer, toCanvas());
        Color4B got = pixelAt(canvas, 32, 32);
        EXPECT_NEAR(got.r, c.expected.r, 1);
        EXPECT_NEAR(got.g, c.expected.g, 1);
        EXPECT_NEAR(got.b, c.expected.b, 1);
        EXPECT_EQ(got.a, 255);
    }
}

TEST(SkeletonNode, AnimatesWhileItsSceneRuns)
{
    Director director;
    Director::setCurrent(&director);
    auto node = armNode("p.png\ndot\nbounds: 0, 0, 8, 8\n", solid(8, 8, kRed));
    node->setTimeScale(0.5f);
    node->setAnimation(0, "swing", false);
    Ptr<Scene> scene = Scene::create();
    scene->addChild(node);
    director.runWithScene(scene);
    for (int i = 0; i < 60; ++i)
        director.runFrame();
    // One second at half speed: half the swing, within a frame or two.
    float degrees = *node->boneRotation("arm");
    EXPECT_NEAR(degrees, 45, 2 * 90 / 60.0f * 0.5f + 1e-3);
    director.end();
    Director::setCurrent(nullptr);
}

// Skeleton, atlas and page files in a folder of their own on the search path.
class SkeletonFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("skeleton_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        FileUtils::setCurrent(&files);
        TextureCache::setCurrent(&textures);
        files.setSearchPaths({dir.string()});
        setLogEnabled(false);
    }
    void TearDown() override
    {
        setLogEnabled(true);
        TextureCache::setCurrent(nullptr);
        FileUtils::setCurrent(nullptr);
        std::filesystem::remove_all(dir);
    }
    void write(const char* name, const std::string& text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // The canvas pixel under the hand of an arm skeleton drawn at scale 1 (nothing drawn: clear).
    static Color4B handPixel(SkeletonAnimation& node)
    {
        Image canvas(64, 64);
        Renderer renderer(canvas);
        node.draw(renderer, toCanvas());
        return pixelAt(canvas, 62, 32);
    }
    std::filesystem::path dir;
    FileUtils files;
    TextureCache textures;
};

TEST_F(SkeletonFiles, MissingAndBrokenFilesGiveQuietNodes)
{
    write("arm.json", kArm38);
    write("arm.atlas", "arm.png\nsize: 8, 8\ndot\nbounds: 0, 0, 8, 8\n");
    ASSERT_TRUE(solid(8, 8, kRed).saveToFile((dir / "arm.png").string()));
    write("broken.json", std::string(kArm38).substr(0, 200));
    write("broken.atlas", "arm.png\nsize: 8, 8\ndot\nbounds: 0, 0, x, 8\n");
    write("nopage.atlas", "gone.png\nsize: 8, 8\ndot\nbounds: 0, 0, 8, 8\n");

    auto good = SkeletonAnimation::createWithFile("arm.json", "arm.atlas", 0.5f);
    EXPECT_TRUE(good->isLoaded());
    EXPECT_TRUE(good->setAnimation(0, "swing", true));
    EXPECT_NEAR_VEC(*good->bonePosition("hand"), (Vec2{15, 0}), 1e-3); // skeleton scale 0.5
    EXPECT_EQ(good->pictureName(), "arm.json");
    auto full = SkeletonAnimation::createWithFile("arm.json", "arm.atlas", 1);
    EXPECT_EQ(handPixel(*full), kRed);

    for (auto [json, atlas] :
         {std::pair{"none.json", "arm.atlas"}, std::pair{"broken.json", "arm.atlas"}}) {
        auto node = SkeletonAnimation::createWithFile(json, atlas, 1);
        EXPECT_FALSE(node->isLoaded()) << json;
        EXPECT_FALSE(node->setAnimation(0, "swing", true));
        EXPECT_FALSE(node->addAnimation(1, "swing", true, 1));
        node->update(1);
        EXPECT_EQ(handPixel(*node), kClear);
        EXPECT_FALSE(node->bonePosition("hand"));
    }
    // A skeleton whose atlas or page is missing or broken still plays; it just shows nothing.
    for (const char* atlas : {"none.atlas", "broken.atlas", "nopage.atlas"}) {
        auto node = SkeletonAnimation::createWithFile("arm.json", atlas, 1);
        EXPECT_TRUE(node->isLoaded()) << atlas;
        EXPECT_TRUE(node->setAnimation(0, "swing", true));
        EXPECT_EQ(handPixel(*node), kClear) << atlas;
    }
}

// A skeleton, atlas or page that is there but cannot be read is reported as `missing`, like one
// that is not there, once per name however often the character is built.
TEST_F(SkeletonFiles, FilesThatCannotBeReadAreReportedMissingOncePerName)
{
    test_support::RecordingSink sink;
    setTraceSink(&sink);
    write("arm.json", kArm38);
    write("paged.atlas", "page.png\nsize: 8, 8\ndot\nbounds: 0, 0, 8, 8\n");
    write("page.png", "not a picture");
    write("broken.json", std::string(kArm38).substr(0, 200));
    write("broken.atlas", "arm.png\nsize: 8, 8\ndot\nbounds: 0, 0, x, 8\n");
    std::filesystem::create_directories(dir / "folder.json");
    for (int twice = 0; twice < 2; ++twice)
        for (auto [json, atlas] : {std::pair{"broken.json", "paged.atlas"}, std::pair{"folder.json", "paged.atlas"},
                                   std::pair{"arm.json", "broken.atlas"}, std::pair{"arm.json", "paged.atlas"},
                                   std::pair{"none.json", "none.atlas"}})
            SkeletonAnimation::createWithFile(json, atlas, 1);
    std::vector<std::string> missing;
    for (const test_support::Event& event : sink.named("missing")) missing.push_back(event.fields["name"]);
    std::sort(missing.begin(), missing.end());
    EXPECT_EQ(missing, (std::vector<std::string>{"broken.atlas", "broken.json", "folder.json", "none.json", "page.png"}));
    setTraceSink(nullptr);
}

TEST_F(SkeletonFiles, PagesFoundBesideTheAtlasAndPremultipliedPagesKeptAsTheyAre)
{
    std::filesystem::create_directories(dir / "hero");
    write("hero/arm.json", kArm38);
    // The file holds (64, 0, 0, 128): half-transparent red already premultiplied.
    write("hero/arm.atlas", "arm.png\nsize: 8, 8\npma: true\ndot\nbounds: 0, 0, 8, 8\n");
    ASSERT_TRUE(solid(8, 8, {32, 0, 0, 128}).saveToFile((dir / "hero" / "arm.png").string()));
    auto node = SkeletonAnimation::createWithFile("hero/arm.json", "hero/arm.atlas", 1);
    Color4B got = handPixel(*node);
    EXPECT_NEAR(got.r, 64, 2);
    EXPECT_EQ(got.a, 128);
}
