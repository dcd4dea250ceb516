// Skeleton features beyond regions: weighted meshes bent by IK, clipping, deforms, draw order and
// path constraints, drawn from the content generator's feature skeletons, with the expected
// geometry worked out here from the numbers those files hold; then constraints on poses, and bad
// input that must leave the rest of a skeleton standing.
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/skeleton.h"
#include "engine/skeleton_data.h"
#include "engine/skeleton_pose.h"
#include "engine/texture.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

const Color4B kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0};
constexpr int kSide = 512;

// Finds the generated feature skeletons by name.
class Features : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileUtils::setCurrent(&files);
        TextureCache::setCurrent(&textures);
        files.setSearchPaths({std::string(MOONPETAL_RESOURCE_DIR) + "/skeleton_features"});
    }
    void TearDown() override
    {
        TextureCache::setCurrent(nullptr);
        FileUtils::setCurrent(nullptr);
    }

    static Ptr<SkeletonAnimation> load(const std::string& name)
    {
        auto node = SkeletonAnimation::create(name + ".json", name + ".atlas");
        EXPECT_TRUE(node->isLoaded()) << name;
        return node;
    }
    // Draws the node with its origin in the canvas centre, y up.
    static Image draw(SkeletonAnimation& node)
    {
        Image canvas(kSide, kSide);
        Renderer renderer(canvas);
        node.draw(renderer, {1, 0, 0, -1, kSide / 2.0f, kSide / 2.0f});
        return canvas;
    }
    // The canvas pixel under a point of node space.
    static Color4B at(const Image& canvas, Vec2 p)
    {
        const uint8_t* px = canvas.pixel(int(std::floor(kSide / 2.0f + p.x)), int(std::floor(kSide / 2.0f - p.y)));
        return {px[0], px[1], px[2], px[3]};
    }

    FileUtils files;
    TextureCache textures;
};

Vec2 polar(float length, float radians)
{
    return {length * std::cos(radians), length * std::sin(radians)};
}

std::vector<float> worldVertices(SkeletonAnimation& node, const std::string& slot)
{
    const SkeletonPose& pose = *node.pose();
    int index = pose.data().findSlot(slot);
    const SkeletonAttachment& a = *pose.slots()[size_t(index)].attachment;
    std::vector<float> out(size_t(a.vertexCount) * 2);
    pose.computeWorldVertices(index, a, out.data());
    return out;
}

} // namespace

TEST_F(Features, WeightedMeshArmFollowsItsIkBones)
{
    auto node = load("ik_arm");
    // The shoulder at the origin, both bones 100 long, the hand target at (120, 80): the law of
    // cosines gives the shoulder's turn away from the target line; a positive bend puts the elbow
    // on the clockwise side of it.
    const Vec2 target{120, 80};
    const float d = std::hypot(target.x, target.y);
    const float toTarget = std::atan2(target.y, target.x);
    const float shoulder = toTarget - std::acos(d / 200.0f);
    const Vec2 elbow = polar(100, shoulder);
    const float forearm = std::atan2(target.y - elbow.y, target.x - elbow.x);
    const float up = kPi / 2;

    std::vector<float> v = worldVertices(*node, "arm");
    ASSERT_EQ(v.size(), 12u);
    auto vertex = [&](int i) { return Vec2{v[size_t(2 * i)], v[size_t(2 * i + 1)]}; };
    // Tip vertices: all on the forearm, 10 either side of the hand.
    EXPECT_NEAR_VEC(vertex(2), target + polar(10, forearm + up), 0.01f);
    EXPECT_NEAR_VEC(vertex(3), target + polar(10, forearm - up), 0.01f);
    // Elbow vertices: half on each bone.
    const Vec2 onUpper = elbow + polar(10, shoulder + up), onLower = elbow + polar(10, forearm + up);
    EXPECT_NEAR_VEC(vertex(1), (Vec2{(onUpper.x + onLower.x) / 2, (onUpper.y + onLower.y) / 2}), 0.01f);
    EXPECT_NEAR_VEC(vertex(0), polar(10, shoulder + up), 0.01f);

    Image canvas = draw(*node);
    EXPECT_EQ(at(canvas, target + polar(-5, forearm)), kRed);           // just inside the hand
    EXPECT_EQ(at(canvas, polar(50, shoulder)), kRed);                   // middle of the upper arm
    EXPECT_EQ(at(canvas, target + polar(6, forearm)), kClear);          // past the hand
    EXPECT_EQ(at(canvas, Vec2{190, 0}), kClear);                        // where a straight arm would end
    EXPECT_EQ(at(canvas, elbow + polar(-30, forearm - shoulder)), kClear);
}

TEST_F(Features, ClippingEmptiesTheFarSideUpToItsEndSlot)
{
    auto node = load("clip");
    Image canvas = draw(*node);
    // The triangle keeps the square's lower-left half; its hypotenuse runs x + y = 0.
    EXPECT_EQ(at(canvas, {-25, -25}), kRed);
    EXPECT_EQ(at(canvas, {-45, 40}), kRed);
    EXPECT_EQ(at(canvas, {-2, 0.5f}), kRed);
    EXPECT_EQ(at(canvas, {2, 0.5f}), kClear);
    EXPECT_EQ(at(canvas, {25, 25}), kClear);
    EXPECT_EQ(at(canvas, {45, -48}), kRed);
    EXPECT_EQ(at(canvas, {45, 40}), kClear);
    // The slot after the end slot is drawn whole, far outside the polygon.
    EXPECT_EQ(at(canvas, {245, 45}), kBlue);
    EXPECT_EQ(at(canvas, {155, -45}), kBlue);
}

TEST_F(Features, DeformMovesOneVertexOverTheAnimation)
{
    auto node = load("deform");
    EXPECT_EQ(at(draw(*node), {80, 80}), kClear);
    node->setAnimation(0, "wobble", false);
    node->update(0.5f);
    std::vector<float> v = worldVertices(*node, "sheet");
    EXPECT_NEAR_VEC((Vec2{v[4], v[5]}), (Vec2{70, 70}), 1e-3f);
    EXPECT_NEAR_VEC((Vec2{v[2], v[3]}), (Vec2{50, -50}), 1e-3f);
    node->update(0.5f);
    v = worldVertices(*node, "sheet");
    EXPECT_NEAR_VEC((Vec2{v[4], v[5]}), (Vec2{90, 90}), 1e-3f);
    Image canvas = draw(*node);
    EXPECT_EQ(at(canvas, {80, 80}), kRed);
    EXPECT_EQ(at(canvas, {88, 80}), kClear); // right of the edge (50, -50) - (90, 90)
    EXPECT_EQ(at(canvas, {-45, -45}), kRed);
}

TEST_F(Features, DrawOrderKeySwapsWhatIsOnTop)
{
    auto node = load("draw_order");
    EXPECT_EQ(at(draw(*node), {25, 0}), kBlue);
    node->setAnimation(0, "swap", false);
    node->update(0.1f);
    Image canvas = draw(*node);
    EXPECT_EQ(at(canvas, {25, 0}), kRed);
    EXPECT_EQ(at(canvas, {75, 0}), kBlue);
    node->clearTracks();
    EXPECT_EQ(at(draw(*node), {25, 0}), kBlue);
}

TEST_F(Features, PathConstraintCarriesTheBoneAlongThePath)
{
    auto node = load("path");
    const float diagonal = kPi / 4;
    // Half way along the straight path (0, 0) - (200, 200), turned along it.
    EXPECT_NEAR_VEC(*node->bonePosition("rider"), (Vec2{100, 100}), 0.05f);
    EXPECT_NEAR(*node->boneRotation("rider"), 45, 0.05f);
    Image canvas = draw(*node);
    EXPECT_EQ(at(canvas, Vec2{100, 100} + polar(30, diagonal)), kRed);
    EXPECT_EQ(at(canvas, {130, 100}), kClear);

    node->setAnimation(0, "ride", false);
    node->update(0.25f);
    EXPECT_NEAR_VEC(*node->bonePosition("rider"), (Vec2{50, 50}), 0.5f);
    canvas = draw(*node);
    EXPECT_EQ(at(canvas, Vec2{50, 50} + polar(30, diagonal)), kRed);
    EXPECT_EQ(at(canvas, Vec2{100, 100} + polar(30, diagonal)), kClear);
}

// ---- Constraints on poses -----------------------------------------------------------------------

namespace {

std::shared_ptr<const SkeletonData> parse(const std::string& json)
{
    std::string error;
    auto data = SkeletonData::parse(json, 1, &error);
    EXPECT_TRUE(data) << error;
    return data ? std::make_shared<const SkeletonData>(std::move(*data)) : nullptr;
}

const AffineTransform& world(const SkeletonPose& pose, const char* bone)
{
    return pose.findBone(bone)->world;
}

float degreesOf(const AffineTransform& w)
{
    return std::atan2(w.b, w.a) * 180 / kPi;
}

} // namespace

TEST(SkeletonConstraints, TransformConstraintModes)
{
    // A leader at (50, 20) turned 30 degrees; followers at (0, 0) turned 10 degrees.
    const std::string bones = R"("bones": [{"name": "root"}, {"name": "leader", "parent": "root", "x": 50,
        "y": 20, "rotation": 30}, {"name": "f", "parent": "root", "rotation": 10}])";
    struct Case {
        const char* constraint;
        Vec2 origin;
        float degrees;
    } cases[] = {
        // World, absolute, full mixes: onto the leader plus the offsets (in the leader's space).
        {R"({"name": "c", "bones": ["f"], "target": "leader", "x": 10})", {50 + 10 * 0.8660254f, 20 + 5}, 30},
        // Half mixes: half way there.
        {R"({"name": "c", "bones": ["f"], "target": "leader", "mixRotate": 0.5, "mixX": 0.5})", {25, 10}, 20},
        // Local, relative: the leader's local values added.
        {R"({"name": "c", "bones": ["f"], "target": "leader", "local": true, "relative": true})", {50, 20}, 40},
        // Local, absolute, with an offset rotation.
        {R"({"name": "c", "bones": ["f"], "target": "leader", "local": true, "rotation": 5})", {50, 20}, 35},
    };
    for (const Case& c : cases) {
        auto data = parse(std::string(R"({"skeleton": {"spine": "4.1"}, )") + bones + R"(, "transform": [)" +
                          c.constraint + "]}");
        ASSERT_TRUE(data);
        SkeletonPose pose(data);
        pose.updateWorldTransform();
        SCOPED_TRACE(c.constraint);
        EXPECT_NEAR_VEC((Vec2{world(pose, "f").tx, world(pose, "f").ty}), c.origin, 1e-3f);
        EXPECT_NEAR(degreesOf(world(pose, "f")), c.degrees, 1e-3f) << c.constraint;
    }
}

TEST(SkeletonConstraints, OneBoneIkAimsStretchesAndAnimatesItsMix)
{
    auto data = parse(R"({"skeleton": {"spine": "4.1"},
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 50},
                {"name": "child", "parent": "arm", "x": 50}, {"name": "t", "parent": "root", "x": 0, "y": 80}],
      "ik": [{"name": "aim", "bones": ["arm"], "target": "t", "stretch": true}],
      "animations": {"relax": {"ik": {"aim": [{"mix": 1, "stretch": true}, {"time": 1, "mix": 0}]}}}})");
    ASSERT_TRUE(data);
    SkeletonPose pose(data);
    pose.updateWorldTransform();
    EXPECT_NEAR(degreesOf(world(pose, "arm")), 90, 1e-3f);
    // Stretched to the target: the child (at the arm's tip) lands on it.
    EXPECT_NEAR_VEC((Vec2{world(pose, "child").tx, world(pose, "child").ty}), (Vec2{0, 80}), 1e-3f);
    // Half the mix: half the turn, half the stretch.
    data->findAnimation("relax")->apply(pose, 0.5f);
    pose.updateWorldTransform();
    EXPECT_NEAR(degreesOf(world(pose, "arm")), 45, 1e-3f);
    EXPECT_NEAR(std::hypot(world(pose, "child").tx, world(pose, "child").ty), 65, 1e-3f);
}

TEST(SkeletonConstraints, TwoBoneIkBendsEitherWayAndSoftensNearReach)
{
    for (bool positive : {true, false}) {
        auto data = parse(std::string(R"({"skeleton": {"spine": "4.1"},
          "bones": [{"name": "root"}, {"name": "a", "parent": "root", "length": 60},
                    {"name": "b", "parent": "a", "x": 60, "length": 60}, {"name": "t", "parent": "root", "x": 60, "y": 60}],
          "ik": [{"name": "k", "bones": ["a", "b"], "target": "t", "bendPositive": )") +
                          (positive ? "true" : "false") + "}]}");
        ASSERT_TRUE(data);
        SkeletonPose pose(data);
        pose.updateWorldTransform();
        // The target forms a right angle: the elbow at (60, 0) or (0, 60).
        Vec2 elbow{world(pose, "b").tx, world(pose, "b").ty};
        EXPECT_NEAR_VEC(elbow, (positive ? Vec2{60, 0} : Vec2{0, 60}), 1e-3f);
    }
    // A target just out of reach with softness: the chain stays short of straight.
    auto soft = parse(R"({"skeleton": {"spine": "4.1"},
      "bones": [{"name": "root"}, {"name": "a", "parent": "root", "length": 60},
                {"name": "b", "parent": "a", "x": 60, "length": 60}, {"name": "t", "parent": "root", "x": 125}],
      "ik": [{"name": "k", "bones": ["a", "b"], "target": "t", "softness": 20}]})");
    ASSERT_TRUE(soft);
    SkeletonPose pose(soft);
    pose.updateWorldTransform();
    EXPECT_GT(std::fabs(world(pose, "b").ty), 1.0f);
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST(SkeletonBadInput, BadPartsAreLeftOutAndTheRestStands)
{
    auto data = parse(R"({"skeleton": {"spine": "4.2"},
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10},
                {"name": "hand", "parent": "arm", "x": 10}],
      "slots": [{"name": "s", "bone": "root", "attachment": "good"}, {"name": "p", "bone": "root"}],
      "skins": [{"name": "default", "attachments": {"s": {
        "good": {"width": 10, "height": 10},
        "odd": {"type": "hologram"},
        "badIndex": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 7], "vertices": [0, 0, 1, 0, 1, 1]},
        "badBone": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                    "vertices": [1, 9, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1]},
        "orphan": {"type": "linkedmesh", "parent": "nothing"}
      }}}],
      "ik": [{"name": "loop", "bones": ["arm"], "target": "hand"}],
      "path": [{"name": "nopath", "bones": ["arm"], "target": "p"}],
      "physics": [{"name": "jiggle", "bone": "arm"}],
      "slider": [{"name": "new kind"}],
      "animations": {"a": {"bones": {"arm": {"rotate": [{"time": 2, "value": 10}]}},
                           "physics": {"jiggle": {"mix": [{"time": 1}]}}}}})");
    ASSERT_TRUE(data);
    const SkeletonSkin& skin = *data->defaultSkin();
    EXPECT_TRUE(skin.find(0, "good"));
    for (const char* gone : {"odd", "badIndex", "badBone", "orphan"})
        EXPECT_FALSE(skin.find(0, gone)) << gone;
    EXPECT_TRUE(data->constraintOrder().empty());
    std::string all;
    for (const std::string& w : data->warnings())
        all += w + "\n";
    for (const char* said : {"hologram", "out of range", "missing bone", "nothing", "cycle", "no path",
                             "physics", "slider"})
        EXPECT_NE(all.find(said), std::string::npos) << said << " in\n" << all;
    EXPECT_EQ(data->findAnimation("a")->duration, 2);

    // The node logs and draws what is left.
    Image page(4, 4);
    page.fill(255, 0, 0, 255);
    auto atlas = SkeletonAtlas::parse("p.png\nsize: 4, 4\ngood\nbounds: 0, 0, 4, 4\n");
    setLogEnabled(false);
    auto node = SkeletonAnimation::createWithData(data, std::make_shared<const SkeletonAtlas>(std::move(*atlas)),
                                                  {Texture::create(std::move(page))}, "bad.json");
    node->setAnimation(0, "a", true);
    node->update(1);
    Image canvas(32, 32);
    Renderer renderer(canvas);
    node->draw(renderer, {1, 0, 0, -1, 16, 16});
    setLogEnabled(true);
    EXPECT_EQ(canvas.pixel(16, 16)[0], 255);
}

// ---- Atlas pages and sequences ------------------------------------------------------------------

namespace {

const Color4B kGreen{0, 255, 0, 255}, kWhite{255, 255, 255, 255};

// An upright picture in four quadrants: red, green over blue, white.
Color4B quadrant(int x, int y, int w, int h)
{
    const bool right = x >= w / 2, bottom = y >= h / 2;
    return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

void put(Image& image, int x, int y, Color4B c)
{
    uint8_t* p = image.pixel(x, y);
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

// A mesh quad of 80 x 160 units over the whole picture of region "pic".
constexpr const char* kQuadMesh = R"({"skeleton": {"spine": "4.1"}, "bones": [{"name": "root"}],
  "slots": [{"name": "s", "bone": "root", "attachment": "pic"}],
  "skins": [{"name": "default", "attachments": {"s": {"pic": {"type": "mesh",
    "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
    "vertices": [-40, -80, 40, -80, 40, 80, -40, 80]}}}}]})";

Image drawQuadMesh(const std::string& atlasText, Image page)
{
    auto data = parse(kQuadMesh);
    auto atlas = SkeletonAtlas::parse(atlasText);
    EXPECT_TRUE(atlas) << atlasText;
    auto node = SkeletonAnimation::createWithData(data, std::make_shared<const SkeletonAtlas>(std::move(*atlas)),
                                                  {Texture::create(std::move(page))}, "quad.json");
    Image canvas(200, 200);
    Renderer renderer(canvas);
    node->draw(renderer, {1, 0, 0, -1, 100, 100});
    return canvas;
}

Color4B pixel(const Image& canvas, Vec2 p)
{
    const uint8_t* px = canvas.pixel(int(std::floor(100 + p.x)), int(std::floor(100 - p.y)));
    return {px[0], px[1], px[2], px[3]};
}

} // namespace

TEST(SkeletonAtlasPages, MeshesShowUprightOnRotatedStrippedAndScaledPages)
{
    const int w = 8, h = 16;
    Image upright(w, h), turned(h, w), doubled(2 * w, 2 * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            put(upright, x, y, quadrant(x, y, w, h));
            // Stored a quarter turn: upright (u, v) sits at page (v, w - 1 - u).
            put(turned, y, w - 1 - x, quadrant(x, y, w, h));
        }
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
            put(doubled, x, y, quadrant(x / 2, y / 2, w, h));
    const Vec2 tl{-20, 40}, tr{20, 40}, bl{-20, -40}, br{20, -40};
    struct Case {
        const char* name;
        Image canvas;
    } cases[] = {
        {"upright", drawQuadMesh("p.png\nsize: 8, 16\npic\nbounds: 0, 0, 8, 16\n", upright.clone())},
        {"rotated", drawQuadMesh("p.png\nsize: 16, 8\npic\nbounds: 0, 0, 8, 16\nrotate: 90\n", turned.clone())},
        {"scaled page", drawQuadMesh("p.png\nsize: 8, 16\npic\nbounds: 0, 0, 8, 16\n", doubled.clone())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pixel(c.canvas, tl), kRed);
        EXPECT_EQ(pixel(c.canvas, tr), kGreen);
        EXPECT_EQ(pixel(c.canvas, bl), kBlue);
        EXPECT_EQ(pixel(c.canvas, br), kWhite);
    }
    // Stripped to 8 x 16 of a 12 x 20 original (2 blank pixels each side): the mesh covers the
    // original, so the kept part is inset by 2/12 and 2/20 of the quad.
    Image stripped = drawQuadMesh("p.png\nsize: 8, 16\npic\nbounds: 0, 0, 8, 16\noffsets: 2, 2, 12, 20\n",
                                  upright.clone());
    EXPECT_EQ(pixel(stripped, {-36, 0}), kClear);
    EXPECT_EQ(pixel(stripped, {0, 76}), kClear);
    EXPECT_EQ(pixel(stripped, {-13, 32}), kRed);
    EXPECT_EQ(pixel(stripped, {13, -32}), kWhite);
    EXPECT_EQ(pixel(stripped, {-24, -60}), kBlue);
}

TEST(SkeletonSequences, SequenceKeysStepThroughNumberedPictures)
{
    auto data = parse(R"({"skeleton": {"spine": "4.1"}, "bones": [{"name": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "f"}],
      "skins": [{"name": "default", "attachments": {"s": {"f": {"width": 20, "height": 20,
        "sequence": {"count": 3, "start": 1, "digits": 2}}}}}],
      "animations": {"flip": {"attachments": {"default": {"s": {"f": {"sequence": [
        {"mode": "loop", "delay": 0.5}, {"time": 2, "mode": "hold", "index": 2}]}}}}}}})");
    ASSERT_TRUE(data);
    Image page(12, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x)
            put(page, x, y, x < 4 ? kRed : x < 8 ? kGreen : kBlue);
    auto atlas = SkeletonAtlas::parse("p.png\nsize: 12, 4\nf01\nbounds: 0, 0, 4, 4\nf02\nbounds: 4, 0, 4, 4\n"
                                      "f03\nbounds: 8, 0, 4, 4\n");
    auto node = SkeletonAnimation::createWithData(data, std::make_shared<const SkeletonAtlas>(std::move(*atlas)),
                                                  {Texture::create(std::move(page))}, "seq.json");
    auto shown = [&]() {
        Image canvas(32, 32);
        Renderer renderer(canvas);
        node->draw(renderer, {1, 0, 0, -1, 16, 16});
        const uint8_t* p = canvas.pixel(16, 16);
        return Color4B{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(shown(), kRed); // the setup picture
    node->setAnimation(0, "flip", false);
    const std::pair<float, Color4B> steps[] = {{0.1f, kRed}, {0.5f, kGreen}, {0.5f, kBlue}, {0.5f, kRed}, {0.5f, kBlue}};
    for (const auto& [dt, colour] : steps) {
        node->update(dt);
        EXPECT_EQ(shown(), colour) << node->getCurrent(0)->trackTime;
    }
}

TEST(SkeletonDialects, OlderSectionsPlayLikeTheNewerOnes)
{
    // 3.8 names: deform under "deform", "paths", mixes named per kind, and events with defaults.
    auto data = parse(R"({"skeleton": {"spine": "3.8.99"},
      "bones": [{"name": "root"}, {"name": "leader", "parent": "root", "x": 30}, {"name": "f", "parent": "root"}],
      "slots": [{"name": "sheet", "bone": "root", "attachment": "sheet"}],
      "transform": [{"name": "follow", "bones": ["f"], "target": "leader", "rotateMix": 0, "translateMix": 0.5}],
      "skins": [{"name": "default", "attachments": {"sheet": {"sheet": {"type": "mesh",
        "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
        "vertices": [-50, -50, 50, -50, 50, 50, -50, 50]}}}}],
      "events": {"step": {"int": 3, "string": "right"}},
      "animations": {"go": {
        "deform": {"default": {"sheet": {"sheet": [{"time": 0, "curve": "stepped"}, {"time": 1, "offset": 4, "vertices": [40, 40]},
                                                   {"time": 2, "offset": 4, "vertices": [40, 40]}]}}},
        "transform": {"follow": [{"time": 0, "rotateMix": 0, "translateMix": 1}]},
        "events": [{"time": 0.5, "name": "step", "string": "left"}, {"time": 1.5, "name": "step"}]}}})");
    ASSERT_TRUE(data);
    const SkeletonAnimationData& go = *data->findAnimation("go");
    ASSERT_EQ(go.events.size(), 2u);
    EXPECT_EQ(go.events[0].time, 0.5f);
    EXPECT_EQ(go.events[0].intValue, 3);
    EXPECT_EQ(go.events[0].stringValue, "left");
    EXPECT_EQ(go.events[1].stringValue, "right");

    SkeletonPose pose(data);
    pose.updateWorldTransform();
    EXPECT_NEAR(world(pose, "f").tx, 15, 1e-4f); // half the translate mix
    go.apply(pose, 0.5f);
    pose.updateWorldTransform();
    EXPECT_NEAR(world(pose, "f").tx, 30, 1e-4f); // the key's full mix
    std::vector<float> v(8);
    pose.computeWorldVertices(0, *pose.slots()[0].attachment, v.data());
    EXPECT_NEAR_VEC((Vec2{v[4], v[5]}), (Vec2{50, 50}), 1e-4f); // stepped: still the first key
    go.apply(pose, 1.5f);
    pose.computeWorldVertices(0, *pose.slots()[0].attachment, v.data());
    EXPECT_NEAR_VEC((Vec2{v[4], v[5]}), (Vec2{90, 90}), 1e-4f);
}

TEST(TriangleDraw, TrianglesSharingEdgesDrawEachPixelOnce)
{
    // A fan of 13 triangles round an off-grid centre, added onto black: a pixel drawn twice would
    // show 20, one missed inside the fan 0.
    Image white(2, 2);
    white.fill(255, 255, 255, 255);
    Image canvas(100, 100);
    Renderer renderer(canvas);
    const int n = 13;
    std::vector<float> positions{50.3f, 49.7f}, texels{1, 1};
    std::vector<uint16_t> indices;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * float(i) / n + 0.1f;
        positions.insert(positions.end(), {50.3f + 40 * std::cos(a), 49.7f + 40 * std::sin(a)});
        texels.insert(texels.end(), {1, 1});
        indices.insert(indices.end(), {0, uint16_t(1 + i), uint16_t(1 + (i + 1) % n)});
    }
    renderer.drawTriangles(white, Rect(0, 0, 2, 2), positions.data(), texels.data(), n + 1, indices.data(),
                           int(indices.size()), {10, 10, 10, 10}, {BlendFactor::One, BlendFactor::One});
    int inside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint8_t v = canvas.pixel(x, y)[0];
            ASSERT_TRUE(v == 0 || v == 10) << x << ", " << y << ": " << int(v);
            if (std::hypot(x + 0.5f - 50.3f, y + 0.5f - 49.7f) < 38) {
                ASSERT_EQ(v, 10) << x << ", " << y;
                ++inside;
            }
        }
    EXPECT_GT(inside, 4000);
}

TEST_F(Features, DamagedFeatureFilesParseOrFailAndDrawWithoutHarm)
{
    // Every feature file cut short or with a digit changed: each parses or fails, and what parses
    // poses and draws (a damaged index, weight or count must not reach past an array).
    auto atlas = SkeletonAtlas::parse("features.png\nsize: 64, 32\nred\nbounds: 0, 0, 32, 32\nblue\nbounds: 32, 0, 32, 32\n");
    Image page(64, 32);
    page.fill(255, 0, 0, 255);
    auto sharedAtlas = std::make_shared<const SkeletonAtlas>(std::move(*atlas));
    Ptr<Texture> texture = Texture::create(std::move(page));
    Image canvas(64, 64);
    Renderer renderer(canvas);
    setLogEnabled(false);
    for (const char* name : {"ik_arm", "clip", "deform", "draw_order", "path"}) {
        auto bytes = FileUtils::current().readFile(FileUtils::current().fullPathForFilename(std::string(name) + ".json"));
        ASSERT_TRUE(bytes) << name;
        const std::string good(bytes->begin(), bytes->end());
        std::vector<std::string> damaged;
        for (size_t n = 0; n < good.size(); n += 5)
            damaged.push_back(good.substr(0, n));
        for (size_t i = 0; i < good.size(); ++i)
            if (good[i] >= '0' && good[i] <= '9')
                for (char c : {'9', '0'}) {
                    std::string copy = good;
                    copy[i] = c == good[i] ? '5' : c;
                    damaged.push_back(copy);
                }
        for (const std::string& json : damaged) {
            auto data = SkeletonData::parse(json);
            if (!data)
                continue;
            auto node = SkeletonAnimation::createWithData(std::make_shared<const SkeletonData>(std::move(*data)),
                                                          sharedAtlas, {texture}, name);
            for (const SkeletonAnimationData& a : node->data()->animations()) {
                node->setAnimation(0, a.name, true);
                node->update(0.4f);
            }
            node->draw(renderer, {0.1f, 0, 0, -0.1f, 32, 32});
        }
    }
    setLogEnabled(true);
}

TEST(SkeletonConstraints, PathRotateModesAlongACorner)
{
    // A path running 100 right then 100 up; two bones of length 40 placed from 40 along it. The
    // second bone sits at 80, its tip's place at 120 lies round the corner at (100, 20).
    struct Case {
        const char* mode;
        float degrees, length;
    } cases[] = {{"tangent", 0, 40}, {"chain", 45, 40}, {"chainScale", 45, std::sqrt(800.0f)}};
    for (const Case& c : cases) {
        auto data = parse(std::string(R"({"skeleton": {"spine": "4.1"},
          "bones": [{"name": "root"}, {"name": "b0", "parent": "root", "length": 40},
                    {"name": "b1", "parent": "b0", "x": 40, "length": 40}],
          "slots": [{"name": "track", "bone": "root", "attachment": "track"}],
          "path": [{"name": "p", "bones": ["b0", "b1"], "target": "track", "positionMode": "fixed", "position": 40,
                    "rotateMode": ")") + c.mode + R"("}],
          "skins": [{"name": "default", "attachments": {"track": {"track": {"type": "path", "vertexCount": 9,
            "vertices": [-10, 0, 0, 0, 33.333333, 0, 66.666667, 0, 100, 0, 100, 33.333333, 100, 66.666667, 100, 100, 100, 110]}}}}]})");
        ASSERT_TRUE(data);
        SkeletonPose pose(data);
        pose.updateWorldTransform();
        SCOPED_TRACE(c.mode);
        const AffineTransform& b1 = world(pose, "b1");
        EXPECT_NEAR_VEC((Vec2{world(pose, "b0").tx, world(pose, "b0").ty}), (Vec2{40, 0}), 0.01f);
        EXPECT_NEAR_VEC((Vec2{b1.tx, b1.ty}), (Vec2{80, 0}), 0.01f);
        EXPECT_NEAR(degreesOf(b1), c.degrees, 0.05f);
        EXPECT_NEAR(40 * std::hypot(b1.a, b1.b), c.length, 0.05f);
    }
}

TEST(SkeletonConstraints, IkStartsFromWhereAnEarlierConstraintTurnedTheBone)
{
    // The transform constraint (first in order) turns the arm to the leader's 90 degrees; the IK
    // (second) then pulls it half way towards its target straight ahead: 45 degrees.
    auto data = parse(R"({"skeleton": {"spine": "4.1"},
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 50},
                {"name": "leader", "parent": "root", "rotation": 90}, {"name": "t", "parent": "root", "x": 50}],
      "transform": [{"name": "turn", "order": 0, "bones": ["arm"], "target": "leader", "mixX": 0, "mixY": 0}],
      "ik": [{"name": "aim", "order": 1, "bones": ["arm"], "target": "t", "mix": 0.5}]})");
    ASSERT_TRUE(data);
    SkeletonPose pose(data);
    pose.updateWorldTransform();
    EXPECT_NEAR(degreesOf(world(pose, "arm")), 45, 1e-3f);
}
