// Nodes, drawing order, actions' and timers' bookkeeping, the director, transitions, random source.
#include "engine/action_manager.h"
#include "engine/actions.h"
#include "engine/animation.h"
#include "engine/image.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine/skeleton.h"
#include "engine/skeleton_atlas.h"
#include "engine/skeleton_data.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/trace.h"
#include "engine/transition.h"
#include "scene_fixture.h"
#include "test_support.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <limits>
#include <set>

using namespace engine;
using scene_test::DirectorTest;
using scene_test::ProbeAction;

namespace {

void expectRect(const Rect& r, float x, float y, float w, float h, float tolerance = 1e-3f)
{
    EXPECT_NEAR(r.origin.x, x, tolerance);
    EXPECT_NEAR(r.origin.y, y, tolerance);
    EXPECT_NEAR(r.size.width, w, tolerance);
    EXPECT_NEAR(r.size.height, h, tolerance);
}

void expectPoint(Vec2 p, float x, float y, float tolerance = 1e-3f)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

// ---- Transforms and boxes ----

struct BoxCase {
    const char* name;
    Size content;
    Vec2 anchor, position, scale;
    float rotation;
    Rect box;
};

TEST(NodeTransform, BoundingBoxesOfTransformedNodes)
{
    const float diagonal = 150 / std::sqrt(2.0f); // a 100 x 50 box turned by 45 degrees
    // clang-format off
    const BoxCase cases[] = {
        // name                         content     anchor        position    scale      rot  box
        {"anchor at the centre",        {100, 50}, {0.5f, 0.5f}, {200, 300}, {1, 1},     0, {150, 275, 100, 50}},
        {"anchor bottom left",          {100, 50}, {0, 0},       {200, 300}, {1, 1},     0, {200, 300, 100, 50}},
        {"anchor top right",            {100, 50}, {1, 1},       {100, 100}, {1, 1},     0, {0, 50, 100, 50}},
        {"scaled unevenly",             {100, 50}, {0.5f, 0.5f}, {200, 300}, {2, 0.5f},  0, {100, 287.5f, 200, 25}},
        {"flipped by negative scale",   {100, 50}, {0, 0},       {200, 300}, {-1, 1},    0, {100, 300, 100, 50}},
        {"quarter turn",                {100, 50}, {0.5f, 0.5f}, {200, 300}, {1, 1},    90, {175, 250, 50, 100}},
        {"quarter turn about a corner", {100, 50}, {0, 0},       {0, 0},     {1, 1},    90, {0, -100, 50, 100}},
        {"eighth turn",                 {100, 50}, {0.5f, 0.5f}, {0, 0},     {1, 1},    45,
         {-diagonal / 2, -diagonal / 2, diagonal, diagonal}},
        // A node at scale 0 has an empty box at its position.
        {"scale 0",                     {100, 50}, {0.5f, 0.5f}, {40, 60},   {0, 0},    30, {40, 60, 0, 0}},
    };
    // clang-format on
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<Node> node = Node::create();
        node->setContentSize(c.content);
        node->setAnchorPoint(c.anchor);
        node->setPosition(c.position);
        node->setScale(c.scale.x, c.scale.y);
        node->setRotation(c.rotation);
        expectRect(node->boundingBox(), c.box.origin.x, c.box.origin.y, c.box.size.width,
                   c.box.size.height);
    }
}

TEST(NodeTransform, PositiveRotationTurnsClockwiseOnScreen)
{
    Ptr<Node> node = Node::create();
    node->setRotation(90);
    // With y up, clockwise takes the +x axis to -y.
    expectPoint(node->convertToWorldSpace({10, 0}), 0, -10);
    expectPoint(node->convertToWorldSpace({0, 10}), 10, 0);
}

TEST(NodeTransform, SkewShearsAlongTheAxes)
{
    Ptr<Node> node = Node::create();
    node->setSkewX(45);
    expectPoint(node->convertToWorldSpace({0, 10}), 10, 10);
    node->setSkewX(0);
    node->setSkewY(45);
    expectPoint(node->convertToWorldSpace({10, 0}), 10, 10);
}

TEST(NodeTransform, NestedNodesConvertBothWays)
{
    Ptr<Node> parent = Node::create();
    parent->setContentSize({200, 200});
    parent->setAnchorPoint({0.5f, 0.5f});
    parent->setPosition(400, 400);
    parent->setScale(2);
    parent->setRotation(90);
    Ptr<Sprite> child = Sprite::create();
    child->setContentSize({20, 10});
    child->setPosition(150, 100); // 50 right of the parent's centre
    parent->addChild(child);

    // The child's centre: 50 units right of the parent's centre, doubled and turned clockwise.
    expectPoint(child->convertToWorldSpace({10, 5}), 400, 300);
    Vec2 local = child->convertToNodeSpace({412, 287});
    expectPoint(child->convertToWorldSpace(local), 412, 287);
    expectPoint(child->convertToNodeSpaceAR({400, 300}), 0, 0);
    // The child's box is in the parent's space and ignores the parent's transform.
    expectRect(child->boundingBox(), 140, 95, 20, 10);
}

TEST(NodeTransform, SquashedLayerKeepsItsPositionAsBottomLeft)
{
    Ptr<Scene> scene = Scene::create();
    Ptr<Layer> layer = Layer::create();
    layer->setScaleY(0.8f);
    layer->setPosition(0, -100);
    scene->addChild(layer);
    Ptr<Node> child = Node::create();
    layer->addChild(child);

    for (Vec2 p : {Vec2{0, 0}, Vec2{384, 512}, Vec2{700, 1000}, Vec2{10, 44}}) {
        SCOPED_TRACE(p.y);
        expectPoint(child->convertToWorldSpace(p), p.x, 512 + (p.y - 512) * 0.8f - 100);
    }
    expectRect(layer->boundingBox(), 0, 512 - 409.6f - 100, 768, 819.2f);
    // An unscaled layer at (0, 0) leaves its content where it is.
    Ptr<Layer> plain = Layer::create();
    expectPoint(plain->convertToWorldSpace({123, 456}), 123, 456);
    expectRect(plain->boundingBox(), 0, 0, 768, 1024);
}

TEST(NodeTransform, ScaledSceneScalesAboutTheFrameCentre)
{
    Ptr<Scene> scene = Scene::create();
    scene->setScale(0.5f);
    Ptr<Node> node = Node::create();
    scene->addChild(node);
    expectPoint(node->convertToWorldSpace({384, 512}), 384, 512);
    expectPoint(node->convertToWorldSpace({0, 0}), 192, 256);
    expectPoint(node->convertToNodeSpace({192, 256}), 0, 0);
}

// ---- Drawing order ----

// Records the order in which nodes draw.
class DrawProbe : public Node {
public:
    DrawProbe(std::vector<int>* log, int id) : m_log(log), m_id(id) {}
    void draw(Renderer&, const AffineTransform&) override { m_log->push_back(m_id); }
    int id() const { return m_id; }

private:
    std::vector<int>* m_log;
    int m_id;
};

TEST(NodeDrawing, NegativeZBeforeTheParentTiesInOrderAdded)
{
    std::vector<int> drawn;
    Ptr<Node> root = makeRef<DrawProbe>(&drawn, 0);
    const int z[] = {2, 0, -1, 0, -1, -3};
    for (int i = 0; i < 6; ++i)
        root->addChild(makeRef<DrawProbe>(&drawn, i + 1), z[i]);

    Image target(4, 4);
    Renderer renderer(target);
    root->visit(renderer, AffineTransform::identity());
    EXPECT_EQ(drawn, (std::vector<int>{6, 3, 5, 0, 2, 4, 1}));

    // The runner's walk sees the same order.
    std::vector<int> walked;
    root->forEachInDrawingOrder(
        [&](const Node& node) { walked.push_back(static_cast<const DrawProbe&>(node).id()); });
    EXPECT_EQ(walked, drawn);

    // A new z re-sorts at the next draw; an invisible node hides its subtree.
    root->getChildren()[0]->setZOrder(-5);     // node 1
    root->getChildren()[5]->setVisible(false); // node 6
    root->getChildren()[1]->addChild(makeRef<DrawProbe>(&drawn, 7), -1);
    drawn.clear();
    root->visit(renderer, AffineTransform::identity());
    EXPECT_EQ(drawn, (std::vector<int>{1, 3, 5, 0, 7, 2, 4}));

    // Removing and adding again moves a node behind its equals.
    Ptr<Node> second = root->getChildren()[1];
    root->removeChild(second, false);
    root->addChild(second, 0);
    drawn.clear();
    root->visit(renderer, AffineTransform::identity());
    EXPECT_EQ(drawn, (std::vector<int>{1, 3, 5, 0, 4, 7, 2}));
}

// A solid picture of one colour, as a texture the test owns.
Ptr<Texture> solidPicture(int w, int h, uint8_t r, uint8_t g, uint8_t b, const std::string& name)
{
    Image image(w, h);
    image.fill(r, g, b, 255);
    return Texture::create(std::move(image), name);
}

TEST(NodeDrawing, OpacityAndColourBelongToTheNodeAlone)
{
    // A faded, tinted parent over a plain child: the child draws at its own full look.
    Ptr<Sprite> parent = Sprite::createWithTexture(solidPicture(8, 8, 255, 255, 255, "parent.png"));
    parent->setAnchorPoint({0, 0});
    parent->setOpacity(0);
    parent->setColor({255, 0, 0});
    Ptr<Sprite> child = Sprite::createWithTexture(solidPicture(4, 4, 255, 255, 255, "child.png"));
    child->setAnchorPoint({0, 0});
    parent->addChild(child);

    Image target(8, 8);
    target.fill(0, 0, 0, 255);
    Renderer renderer(target);
    parent->visit(renderer, AffineTransform::identity());
    const uint8_t* underChild = target.pixel(1, 1);
    EXPECT_EQ(underChild[0], 255);
    EXPECT_EQ(underChild[1], 255);
    EXPECT_EQ(underChild[2], 255);
    EXPECT_EQ(target.pixel(6, 6)[0], 0) << "the parent at opacity 0 draws nothing";

    // The parent shown and tinted: its own pixels are red, the child's stay white.
    parent->setOpacity(255);
    target.fill(0, 0, 0, 255);
    parent->visit(renderer, AffineTransform::identity());
    EXPECT_EQ(target.pixel(6, 6)[0], 255);
    EXPECT_EQ(target.pixel(6, 6)[1], 0);
    EXPECT_EQ(target.pixel(1, 1)[1], 255);
}

TEST(SpritePictures, AMissingPictureGivesAnEmptySpriteAndNewPicturesKeepItsPlace)
{
    scene_test::PictureServices services;
    setLogEnabled(false);
    Ptr<Sprite> missing = Sprite::create("no such picture.png");
    setLogEnabled(true);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->getContentSize(), (Size{0, 0}));
    EXPECT_EQ(missing->pictureName(), "");
    missing->setPosition(30, 40);
    expectRect(missing->boundingBox(), 30, 40, 0, 0);

    // A picture given later sets the content size and leaves the node where it was.
    Ptr<Node> parent = Node::create();
    parent->addChild(missing, 7);
    missing->setAnchorPoint({0, 0});
    missing->setScale(2);
    missing->setTexture(solidPicture(10, 6, 0, 0, 255, "later.png"));
    EXPECT_EQ(missing->getContentSize(), (Size{10, 6}));
    EXPECT_EQ(missing->pictureName(), "later.png");
    EXPECT_EQ(missing->getPosition(), (Vec2{30, 40}));
    EXPECT_EQ(missing->getAnchorPoint(), (Vec2{0, 0}));
    EXPECT_EQ(missing->getScaleX(), 2);
    EXPECT_EQ(missing->getZOrder(), 7);
    expectRect(missing->boundingBox(), 30, 40, 20, 12);
    // Losing the picture again leaves an empty box at the same place.
    missing->setTexture(Ptr<Texture>());
    expectRect(missing->boundingBox(), 30, 40, 0, 0);
}

// A picture of one colour, green at the given level, written as a PNG.
void writeGreenPicture(const std::filesystem::path& path, int w, int h, uint8_t green)
{
    Image image(w, h);
    image.fill(0, green, 0, 255);
    ASSERT_TRUE(image.saveToFile(path.string()));
}

// The names of the `missing` events sent while it is the trace sink.
struct MissingNames : TraceSink {
    void event(std::string_view ev, const nlohmann::json& fields) override
    {
        if (ev == "missing") names.push_back(fields["name"]);
    }
    std::vector<std::string> names;
};

// Picture sets: at a content scale above 1 a picture comes from the 2x set of its search folder,
// shown at its design size; one missing there is the 1x picture, without a `missing` event; an
// earlier folder's picture wins over a later folder's 2x one.
TEST(SpritePictures, DenserSetsAreFoundBesideTheirFolderAndShowAtDesignSize)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("moonpetal_sets_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "first" / "2x");
    fs::create_directories(root / "second" / "2x");
    const auto write = writeGreenPicture;
    write(root / "first" / "both.png", 4, 2, 100);
    write(root / "first" / "2x" / "both.png", 8, 4, 200);
    write(root / "first" / "plain.png", 6, 4, 100);
    write(root / "second" / "2x" / "plain.png", 12, 8, 200);
    write(root / "second" / "dense only.png", 3, 3, 100);
    write(root / "second" / "2x" / "dense only.png", 6, 6, 200);

    MissingNames missing;
    setTraceSink(&missing);
    scene_test::PictureServices services;
    services.files.setSearchPaths({(root / "first").string(), (root / "second").string()});
    Director director;
    Director::setCurrent(&director);

    struct Case {
        float scale;
        const char* name;
        Size size;
        float textureScale;
        uint8_t green;
    };
    const Case cases[] = {
        {1, "both.png", {4, 2}, 1, 100},       {2, "both.png", {4, 2}, 2, 200},
        {1.5f, "both.png", {4, 2}, 2, 200},    {2, "plain.png", {6, 4}, 1, 100},
        {3, "dense only.png", {3, 3}, 2, 200}, {1, "dense only.png", {3, 3}, 1, 100},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(director.setContentScale(c.scale));
        Ptr<Sprite> sprite = Sprite::create(c.name);
        ASSERT_TRUE(sprite->getTexture()) << c.name;
        EXPECT_EQ(sprite->getContentSize(), c.size) << c.name << " at " << c.scale;
        EXPECT_EQ(sprite->getTexture()->scale(), c.textureScale) << c.name << " at " << c.scale;
        EXPECT_EQ(sprite->pictureName(), c.name);

        // Drawn at its design size into the frame of the content scale.
        Ptr<Scene> scene = Scene::create();
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(0, 0);
        scene->addChild(sprite);
        director.runWithScene(scene);
        director.runFrame();
        const PixelSize frame = director.getFramePixelSize();
        Image target(frame.width, frame.height);
        director.drawScene(target);
        const int w = int(std::lround(c.size.width * c.scale)), h = int(std::lround(c.size.height * c.scale));
        EXPECT_EQ(target.pixel(w - 1, frame.height - h)[1], c.green) << c.name << " at " << c.scale;
        EXPECT_EQ(target.pixel(w, frame.height - h)[1], 0) << c.name << " at " << c.scale;
        EXPECT_EQ(target.pixel(w - 1, frame.height - h - 1)[1], 0) << c.name << " at " << c.scale;
        director.end();
    }
    EXPECT_TRUE(missing.names.empty());
    Director::setCurrent(nullptr);
    setTraceSink(nullptr);
    fs::remove_all(root);
}

// A change of picture set while a screen runs: every picture held moves to the new set in place,
// whoever holds it (a sprite, a frame animation, a skeleton's page, a particle system), and shows
// its new pixels at the same design size; a picture with no usable form in the other set (none,
// a damaged file, pixels that fail to decode, another design size) keeps or takes back its 1x
// form, without a `missing` event.
TEST(SpritePictures, PicturesHeldFollowAChangeOfSet)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("moonpetal_follow_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "2x");
    const auto write = writeGreenPicture;
    // 1x pictures green 100, 2x ones green 200.
    for (const char* name : {"still.png", "wing1.png", "wing2.png", "dot.png", "plain.png", "broken.png", "odd.png",
                             "undecodable.png"})
        write(root / name, 40, 40, 100);
    for (const char* name : {"still.png", "wing1.png", "wing2.png", "dot.png"}) write(root / "2x" / name, 80, 80, 200);
    write(root / "2x" / "odd.png", 100, 100, 200);
    std::ofstream(root / "2x" / "broken.png") << "not a picture";
    {
        Image undecodable(80, 80);
        undecodable.fill(0, 200, 0, 255);
        std::ofstream(root / "2x" / "undecodable.png", std::ios::binary) << [&] {
            const std::vector<uint8_t> bytes = test_support::withPixelsDamaged(undecodable.encodePng());
            return std::string(bytes.begin(), bytes.end());
        }();
    }
    // The skeleton's page: 8 x 8 declared; its 2x form has a red top-left quarter, so regions
    // still cut in the 1x page's pixels would show red.
    write(root / "page.png", 8, 8, 100);
    {
        Image page(16, 16);
        page.fill(0, 200, 0, 255);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) page.pixel(x, y)[0] = 255, page.pixel(x, y)[1] = 0;
        ASSERT_TRUE(page.saveToFile((root / "2x" / "page.png").string()));
    }

    MissingNames missing;
    setTraceSink(&missing);
    setLogEnabled(false);
    {
        scene_test::PictureServices services;
        services.files.setSearchPaths({root.string()});
        Director director;
        Director::setCurrent(&director);

        // Each holder fills a 40-unit square; the centres are where the frame is looked at.
        Ptr<Scene> scene = Scene::create();
        auto place = [&](Ptr<Node> node, float x) {
            node->setPosition(x, 100);
            scene->addChild(node);
        };
        place(Sprite::create("still.png"), 50);
        Ptr<Sprite> wings = Sprite::create("wing1.png");
        place(wings, 110);
        wings->runAction(RepeatForever::create(Animate::create(
            Animation::createWithPictures({"wing1.png", "wing2.png"}, 0.1f))));
        auto skeletonData = SkeletonData::parse(R"({"skeleton": {"spine": "4.1"}, "bones": [{"name": "root"}],
          "slots": [{"name": "s", "bone": "root", "attachment": "pic"}],
          "skins": [{"name": "default", "attachments": {"s": {"pic": {"width": 40, "height": 40}}}}]})");
        auto atlas = SkeletonAtlas::parse("page.png\nsize: 8, 8\npic\nbounds: 0, 0, 8, 8\n");
        ASSERT_TRUE(skeletonData && atlas);
        place(SkeletonAnimation::createWithData(std::make_shared<const SkeletonData>(std::move(*skeletonData)),
                                                std::make_shared<const SkeletonAtlas>(std::move(*atlas)),
                                                {TextureCache::current().addImage("page.png")}, "pic.json"),
              170);
        EmitterConfig config;
        config.totalParticles = 1;
        config.emissionRate = 1000;
        config.life = {100, 0};
        config.startSize = {20, 0};
        config.startColor = config.endColor = {1, 1, 1, 1};
        config.blend = BlendFunc::fromGl(1, 771);
        Ptr<ParticleSystem> particles = ParticleSystem::createWithConfig(config, TextureCache::current().addImage("dot.png"));
        place(particles, 230);
        const char* const kept[] = {"plain.png", "broken.png", "odd.png", "undecodable.png"};
        for (int i = 0; i < 4; ++i) place(Sprite::create(kept[i]), 290 + 60 * float(i));
        director.runWithScene(scene);

        struct Shown {
            uint8_t red, green;
        };
        // The colour at design point (x, y) of the frame drawn at the content scale.
        auto shownAt = [&](const Image& frame, float x, float y) {
            const float s = director.getContentScale();
            const uint8_t* p = frame.pixel(int(x * s), int((1024 - y) * s));
            return Shown{p[0], p[1]};
        };
        auto drawn = [&] {
            director.runFrame();
            const PixelSize size = director.getFramePixelSize();
            Image frame(size.width, size.height);
            director.drawScene(frame);
            return frame;
        };
        // At scale 1 the particle is drawn 40 pixels wide through a node scale of 2, as it is
        // at scale 2 afterwards, so a drawn-ahead copy of the old pixels would be found again.
        particles->setScale(2);
        Image before = drawn();
        EXPECT_EQ(shownAt(before, 50, 100).green, 100);
        EXPECT_EQ(shownAt(before, 230, 100).green, 100);
        director.runFrame();
        director.runFrame();

        ASSERT_TRUE(director.setContentScale(2));
        particles->setScale(1);
        for (int frame = 0; frame < 8; ++frame) {   // through both wing pictures
            Image after = drawn();
            SCOPED_TRACE(frame);
            const struct {
                const char* what;
                float x, y;
                uint8_t red, green;
            } looks[] = {
                {"sprite", 50, 100, 0, 200},
                {"frame animation", 110, 100, 0, 200},
                {"skeleton page, bottom right", 180, 90, 0, 200},
                {"skeleton page, top left", 160, 110, 255, 0},
                {"particle", 230, 100, 0, 200},
                {"no 2x picture", 290, 100, 0, 100},
                {"damaged 2x picture", 350, 100, 0, 100},
                {"2x picture of another size", 410, 100, 0, 100},
                {"2x picture whose pixels cannot be decoded", 470, 100, 0, 100},
            };
            for (const auto& look : looks) {
                const Shown shown = shownAt(after, look.x, look.y);
                EXPECT_EQ(shown.red, look.red) << look.what;
                EXPECT_EQ(shown.green, look.green) << look.what;
            }
        }
        // The held pictures are those the cache gives out now, each at its design size.
        EXPECT_EQ(wings->getTexture()->scale(), 2);
        EXPECT_EQ(wings->getContentSize(), Size(40, 40));
        EXPECT_EQ(TextureCache::current().addImage("still.png")->scale(), 2);
        EXPECT_EQ(TextureCache::current().addImage("broken.png")->scale(), 1);

        // And back: a step down to scale 1 shows the 1x pictures again.
        ASSERT_TRUE(director.setContentScale(1));
        particles->setScale(2);
        Image back = drawn();
        for (float x : {50.0f, 110.0f, 230.0f, 290.0f}) EXPECT_EQ(shownAt(back, x, 100).green, 100) << x;
        director.end();
        Director::setCurrent(nullptr);
    }
    EXPECT_TRUE(missing.names.empty()) << missing.names.front();
    setLogEnabled(true);
    setTraceSink(nullptr);
    fs::remove_all(root);
}

// A picture is decoded when a frame first draws it: a sprite hidden, fully transparent or wholly
// outside the frame keeps only the file, and the one drawn shows its pixels.
TEST(SpritePictures, OnlyPicturesDrawnAreDecoded)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("moonpetal_lazy_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* name : {"shown.png", "hidden.png", "clear.png", "away.png"}) {
        Image image(8, 8);
        image.fill(0, 200, 0, 255);
        ASSERT_TRUE(image.saveToFile((root / name).string()));
    }
    scene_test::PictureServices services;
    services.files.setSearchPaths({root.string()});
    Director director;
    Director::setCurrent(&director);
    Ptr<Scene> scene = Scene::create();
    Ptr<Sprite> shown = Sprite::create("shown.png"), hidden = Sprite::create("hidden.png"),
                clear = Sprite::create("clear.png"), away = Sprite::create("away.png");
    hidden->setVisible(false);
    clear->setOpacity(0);
    for (const Ptr<Sprite>& sprite : {shown, hidden, clear, away}) {
        EXPECT_EQ(sprite->getContentSize(), (Size{8, 8})) << sprite->pictureName();
        sprite->setAnchorPoint({0, 0});
        scene->addChild(sprite);
    }
    // Just left of the frame, its right edge on the frame's.
    away->setPosition(-8, 100);
    director.runWithScene(scene);
    director.runFrame();
    EXPECT_FALSE(shown->getTexture()->decoded()) << "nothing drew it yet";
    Image target(768, 1024);
    director.drawScene(target);
    EXPECT_TRUE(shown->getTexture()->decoded());
    EXPECT_EQ(target.pixel(4, 1019)[1], 200);
    EXPECT_FALSE(hidden->getTexture()->decoded());
    EXPECT_FALSE(clear->getTexture()->decoded());
    EXPECT_FALSE(away->getTexture()->decoded());
    // Moved a pixel into the frame it is drawn.
    away->setPosition(-7, 100);
    director.drawScene(target);
    EXPECT_TRUE(away->getTexture()->decoded());
    EXPECT_EQ(target.pixel(0, 1024 - 104)[1], 200);
    director.end();
    Director::setCurrent(nullptr);
    fs::remove_all(root);
}

// When a screen has gone, the pictures only the cache still holds go with it; those the next
// screen holds, pictures made in memory and pictures of the writable folder stay.
TEST(SpritePictures, PicturesOfAScreenLeftLeaveTheCache)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("moonpetal_left_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "out");
    for (const fs::path& file : {root / "old.png", root / "both.png", root / "out" / "saved.png"})
        ASSERT_TRUE(Image(4, 4).saveToFile(file.string()));
    scene_test::PictureServices services;
    services.files.setSearchPaths({root.string()});
    services.files.setWritablePath((root / "out").string());
    Director director;
    Director::setCurrent(&director);
    Ptr<Scene> first = Scene::create();
    for (const std::string& name : {std::string("old.png"), std::string("both.png"), (root / "out" / "saved.png").string()})
        first->addChild(Sprite::create(name));
    services.textures.addImage(Image(2, 2), "made in memory");
    director.runWithScene(first);
    director.runFrame();
    Ptr<Scene> second = Scene::create();
    second->addChild(Sprite::create("both.png"));
    first = nullptr;
    director.replaceScene(RoundFade::create(0.5f, second));
    auto names = [&] {
        std::set<std::string> held;
        services.textures.forEach([&](const Texture& texture) { held.insert(texture.fileName()); });
        return held;
    };
    director.runFrame(0.25f);
    EXPECT_EQ(names().count("old.png"), 1u) << "still shown by the fade";
    for (int i = 0; i < 4; ++i) director.runFrame(0.25f);
    EXPECT_EQ(names(), (std::set<std::string>{"both.png", "made in memory", "saved.png"}));
    director.end();
    Director::setCurrent(nullptr);
    fs::remove_all(root);
}

namespace inner {
class Main_Probe : public Layer {};
} // namespace inner

TEST(NodeNames, ClassNamesAreBare)
{
    EXPECT_EQ(Node::create()->className(), "Node");
    EXPECT_EQ(Sprite::create()->className(), "Sprite");
    EXPECT_EQ(LayerColor::create({0, 0, 0, 255})->className(), "LayerColor");
    EXPECT_EQ(makeNode<inner::Main_Probe>()->className(), "Main_Probe");
    EXPECT_EQ(makeNode<scene_test::RecordingLayer>()->className(), "RecordingLayer");

    Ptr<Scene> scene = Scene::create();
    EXPECT_EQ(scene->screenClassName(), "Scene");
    scene->addChild(LayerColor::create({0, 0, 0, 255}));
    scene->addChild(makeNode<inner::Main_Probe>());
    EXPECT_EQ(scene->screenClassName(), "Main_Probe");
}

TEST(NodeHierarchy, TagsNamesAndReparenting)
{
    Ptr<Node> a = Node::create(), b = Node::create();
    Ptr<Node> child = Node::create();
    child->setName("petal");
    a->addChild(child, 3, 42);
    EXPECT_EQ(a->getChildByTag(42), child.get());
    EXPECT_EQ(a->getChildByName("petal"), child.get());
    EXPECT_EQ(child->getZOrder(), 3);
    b->addChild(child);
    EXPECT_EQ(a->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), b.get());
    // A node cannot become its own ancestor.
    child->addChild(b);
    EXPECT_EQ(child->getChildrenCount(), 0u);
    b->removeChildByTag(42);
    EXPECT_EQ(child->getParent(), nullptr);
}

// ---- Actions ----

TEST_F(DirectorTest, ActionsWaitForTheirNodeToRunAndCountFromTheNextFrame)
{
    Ptr<Layer> layer = Layer::create();
    Ptr<Node> node = Node::create();
    layer->addChild(node);
    Ptr<ProbeAction> action = makeRef<ProbeAction>(1.0f);
    node->runAction(action);
    frames(5);
    EXPECT_EQ(action->starts, 0); // not running yet: kept, paused
    EXPECT_EQ(node->numberOfRunningActions(), 1u);

    Ptr<Scene> scene = show(layer);
    frames(1);
    EXPECT_EQ(action->starts, 1);
    EXPECT_EQ(action->startFrame, 6u);
    frames(58);
    EXPECT_EQ(action->stops, 0);
    frames(1); // 60 steps of 1/60 s
    EXPECT_EQ(action->steps, 60);
    EXPECT_EQ(action->stops, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // Run during a running frame's time: it starts in the frame after.
    action = makeRef<ProbeAction>(1.0f);
    node->runAction(action);
    EXPECT_EQ(action->starts, 0);
    frames(1);
    EXPECT_EQ(action->starts, 1);
}

TEST_F(DirectorTest, StopIsCalledOnceWhenANodeLeavesEarly)
{
    Ptr<Layer> layer = Layer::create();
    Ptr<Scene> scene = show(layer);
    Ptr<Node> removed = Node::create(), kept = Node::create(), grandchild = Node::create();
    layer->addChild(removed);
    layer->addChild(kept);
    removed->addChild(grandchild);
    Ptr<ProbeAction> a = makeRef<ProbeAction>(5), b = makeRef<ProbeAction>(5),
                     c = makeRef<ProbeAction>(5);
    Ptr<ProbeAction> notStarted = makeRef<ProbeAction>(5);
    removed->runAction(a);
    grandchild->runAction(b);
    kept->runAction(c);
    frames(3);
    removed->runAction(notStarted);

    removed->removeFromParentAndCleanup(true);
    EXPECT_EQ(a->stops, 1);
    EXPECT_EQ(b->stops, 1);          // the subtree too
    EXPECT_EQ(notStarted->stops, 0); // never started, nothing to stop
    EXPECT_EQ(removed->numberOfRunningActions(), 0u);

    // Without cleanup an action is paused and resumes when the node runs again.
    kept->removeFromParentAndCleanup(false);
    int steps = c->steps;
    frames(5);
    EXPECT_EQ(c->steps, steps);
    EXPECT_EQ(c->stops, 0);
    layer->addChild(kept);
    frames(2);
    EXPECT_EQ(c->steps, steps + 2);

    kept->stopAllActions();
    EXPECT_EQ(c->stops, 1);
    frames(2);
    EXPECT_EQ(a->stops + b->stops + c->stops, 3);
}

// Stops and removes things from inside its own step.
class MeddlingAction : public ProbeAction {
public:
    MeddlingAction(Node* victim) : ProbeAction(10), m_victim(victim) {}
    void step(float dt) override
    {
        ProbeAction::step(dt);
        if (steps == 2)
            m_victim->removeFromParentAndCleanup(true);
        if (steps == 3)
            getTarget()->stopAllActions();
    }

private:
    Node* m_victim;
};

TEST_F(DirectorTest, ActionsMayRemoveNodesAndStopThemselvesWhileStepping)
{
    Ptr<Layer> layer = Layer::create();
    Ptr<Scene> scene = show(layer);
    Ptr<Node> actor = Node::create(), victim = Node::create();
    layer->addChild(actor);
    layer->addChild(victim);
    Ptr<ProbeAction> victimAction = makeRef<ProbeAction>(10);
    victim->runAction(victimAction);
    Ptr<MeddlingAction> meddler = makeRef<MeddlingAction>(victim.get());
    actor->runAction(meddler);
    victim = nullptr; // only its parent keeps it now
    frames(5);
    EXPECT_EQ(victimAction->stops, 1);
    EXPECT_EQ(meddler->stops, 1);
    EXPECT_EQ(meddler->steps, 3);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    EXPECT_EQ(director.getActionManager().nodeCount(), 0u);
}

// Moves its node to another parent on every step, as a re-layering effect does.
class ReparentingAction : public ProbeAction {
public:
    ReparentingAction(Node* a, Node* b) : ProbeAction(10), m_a(a), m_b(b) {}
    void step(float dt) override
    {
        ProbeAction::step(dt);
        Ptr<Node> self(getTarget());
        Node* to = self->getParent() == m_a ? m_b : m_a;
        self->removeFromParentAndCleanup(false);
        to->addChild(self);
    }

private:
    Node* m_a;
    Node* m_b;
};

TEST_F(DirectorTest, ANodeMovedByItsOwnActionStillStepsOnceAFrame)
{
    Ptr<Layer> layer = Layer::create();
    Ptr<Node> a = Node::create(), b = Node::create(), mover = Node::create();
    layer->addChild(a);
    layer->addChild(b);
    a->addChild(mover);
    Ptr<Scene> scene = show(layer);
    Ptr<ReparentingAction> action = makeRef<ReparentingAction>(a.get(), b.get());
    mover->runAction(action);
    int fired = 0;
    mover->schedule(
        [&](float) {
            ++fired;
            Node* to = mover->getParent() == a.get() ? b.get() : a.get();
            mover->removeFromParentAndCleanup(false);
            to->addChild(mover);
        },
        "hop", 0);
    frames(10);
    EXPECT_EQ(action->steps, 10);
    EXPECT_EQ(fired, 10);
    EXPECT_EQ(action->stops, 0);
}

// ---- Timers ----

// A node whose member-function timers count their firings by frame.
class TimerNode : public Node {
public:
    void tick(float) { firings.push_back(Director::current().getFrameCount()); }
    void other(float) { ++others; }
    void update(float) override { ++updates; }
    std::vector<uint64_t> firings;
    int others = 0, updates = 0;
};

TEST_F(DirectorTest, TimersFireOnTimeAndAtMostOnceAFrame)
{
    Ptr<Layer> layer = Layer::create();
    Ptr<TimerNode> once = makeRef<TimerNode>(), repeat = makeRef<TimerNode>(),
                   fast = makeRef<TimerNode>();
    layer->addChild(once);
    layer->addChild(repeat);
    layer->addChild(fast);
    once->scheduleOnce(&TimerNode::tick, 1.0f);
    repeat->schedule(&TimerNode::tick, 0.5f, 2, 0.25f); // at 0.25, 0.75, 1.25 s, then done
    fast->schedule(&TimerNode::tick, 0.001f);
    frames(10); // not running: nothing counts
    EXPECT_TRUE(once->firings.empty());

    Ptr<Scene> scene = show(layer);
    uint64_t start = director.getFrameCount();
    frames(120);
    ASSERT_EQ(once->firings.size(), 1u);
    EXPECT_NEAR(double(once->firings[0] - start), 60, 1);
    ASSERT_EQ(repeat->firings.size(), 3u);
    EXPECT_NEAR(double(repeat->firings[0] - start), 15, 1);
    EXPECT_NEAR(double(repeat->firings[1] - start), 45, 1);
    EXPECT_NEAR(double(repeat->firings[2] - start), 75, 1);
    EXPECT_FALSE(repeat->isScheduled(&TimerNode::tick));
    EXPECT_EQ(fast->firings.size(), 120u);
}

TEST_F(DirectorTest, AFrameLongerThanSeveralIntervalsFiresOnceAndBringsNoBurstAfterIt)
{
    // Only the overshoot within one interval carries over: after a 1 s frame a quarter-second
    // timer fires once, then a quarter second later, not on each of the next frames to catch up.
    Ptr<TimerNode> node = makeRef<TimerNode>();
    Ptr<Scene> scene = show(node);
    node->schedule(&TimerNode::tick, 0.25f);
    frames(1);
    director.runFrame(1.0f);
    const uint64_t hitch = director.getFrameCount();
    frames(20);
    ASSERT_EQ(node->firings.size(), 2u);
    EXPECT_EQ(node->firings[0], hitch);
    EXPECT_NEAR(double(node->firings[1] - hitch), 15, 1);
}

TEST_F(DirectorTest, ReschedulingAPendingTimerKeepsItsElapsedTime)
{
    Ptr<TimerNode> node = makeRef<TimerNode>();
    Ptr<Scene> scene = show(node);
    node->schedule(&TimerNode::tick, 1.0f);
    frames(30);
    node->schedule(&TimerNode::tick, 2.0f);  // half a second counted: fires 1.5 s from now
    node->schedule(&TimerNode::other, 1.0f); // another member function is another timer
    frames(88);
    EXPECT_TRUE(node->firings.empty());
    frames(4);
    ASSERT_EQ(node->firings.size(), 1u);
    EXPECT_NEAR(double(node->firings[0]), 120, 1);
    EXPECT_EQ(node->others, 1);

    // Cancelling first restarts the count.
    frames(60);
    node->unschedule(&TimerNode::tick);
    node->schedule(&TimerNode::tick, 2.0f);
    frames(118);
    EXPECT_EQ(node->firings.size(), 1u);
    frames(4);
    EXPECT_EQ(node->firings.size(), 2u);
}

TEST_F(DirectorTest, TimerCallbacksMayRescheduleAndCancel)
{
    Ptr<Node> node = Node::create();
    Ptr<Scene> scene = show(node);
    int first = 0, second = 0, chained = 0;
    node->schedule(
        [&](float) {
            ++first;
            node->unschedule("second");
            node->unschedule("first");
            node->scheduleOnce([&](float) { ++chained; }, "chained", 0);
        },
        "first", 0.1f);
    node->schedule([&](float) { ++second; }, "second", 0.1f);
    frames(30);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0); // cancelled by the first before its turn in the same frame
    EXPECT_EQ(chained, 1);

    // A lambda timer on a node removed with cleanup is gone.
    int late = 0;
    node->schedule([&](float) { ++late; }, "late", 0.1f);
    node->removeFromParentAndCleanup(true);
    scene->addChild(node);
    frames(30);
    EXPECT_EQ(late, 0);
}


TEST_F(DirectorTest, RepeatingTimersKeepTheirScheduleUnderUnevenFrames)
{
    // Two minutes of frames of uneven lengths (all shorter than the shortest interval): every
    // firing lands in the frame that reaches its due time, however many came before it, so a
    // timer that dropped the overshoot of a frame would fall later and later behind.
    struct Case {
        const char* name;
        float interval, delay;
    };
    const Case cases[] = {{"quarter second", 0.25f, 0}, {"second after a delay", 1.0f, 0.4f}, {"tenth", 0.1f, 0}};
    const float lengths[] = {0.004f, 0.021f, 0.047f, 0.016f, 0.033f, 0.009f, 0.05f, 0.012f, 0.028f};
    const float longest = 0.05f;

    Ptr<Node> node = Node::create();
    Ptr<Scene> scene = show(node);
    double now = 0;
    std::vector<std::vector<double>> firedAt(std::size(cases));
    std::vector<double> sinceSum(std::size(cases), 0);
    for (size_t c = 0; c < std::size(cases); ++c) {
        node->schedule(
            [&, c](float since) {
                firedAt[c].push_back(now);
                sinceSum[c] += since;
            },
            cases[c].name, cases[c].interval, kRepeatForever, cases[c].delay);
    }
    for (size_t frame = 0; now < 120; ++frame) {
        const float dt = lengths[frame % std::size(lengths)];
        now += dt;
        director.runFrame(dt);
    }

    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& k = cases[c];
        const double first = k.delay > 0 ? k.delay : k.interval;
        const size_t due = size_t((now - first) / k.interval) + 1;
        const std::vector<double>& at = firedAt[c];
        EXPECT_GE(at.size() + 1, due) << k.name;
        EXPECT_LE(at.size(), due) << k.name;
        for (size_t i = 0; i < at.size(); ++i) {
            const double dueAt = first + double(i) * k.interval;
            ASSERT_GE(at[i], dueAt - 1e-3) << k.name << " firing " << i;
            ASSERT_LE(at[i], dueAt + longest + 1e-3) << k.name << " firing " << i;
        }
        // Each firing is told the time since the one before, leftovers included.
        ASSERT_FALSE(at.empty());
        EXPECT_NEAR(sinceSum[c], at.back(), 0.01) << k.name;
    }
}
// Notes the order of one frame's work.
class OrderNode : public Node {
public:
    explicit OrderNode(std::vector<std::string>* log) : m_log(log) {}
    void update(float) override { m_log->push_back("update"); }
    void tick(float) { m_log->push_back("timer"); }

private:
    std::vector<std::string>* m_log;
};

class LoggingAction : public ProbeAction {
public:
    explicit LoggingAction(std::vector<std::string>* log) : ProbeAction(100), m_log(log) {}
    void step(float dt) override
    {
        ProbeAction::step(dt);
        m_log->push_back("action");
    }

private:
    std::vector<std::string>* m_log;
};

TEST_F(DirectorTest, FrameRunsInputActionsUpdatesTimersInOrderAndPauses)
{
    std::vector<std::string> log;
    Ptr<OrderNode> node = makeRef<OrderNode>(&log);
    Ptr<scene_test::RecordingLayer> layer = makeNode<scene_test::RecordingLayer>();
    layer->setTouchEnabled(true);
    layer->addChild(node);
    Ptr<Scene> scene = show(layer);
    node->scheduleUpdate();
    node->schedule(&OrderNode::tick, 0);
    node->runAction(makeRef<LoggingAction>(&log));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"action", "update", "timer"}));

    // Paused: nothing ticks; resumed: all goes on.
    director.pause();
    log.clear();
    frames(10);
    EXPECT_TRUE(log.empty());
    director.resume();
    frames(1);
    EXPECT_EQ(log.size(), 3u);

    node->unscheduleUpdate();
    node->unscheduleAllCallbacks();
    node->stopAllActions();
    log.clear();
    frames(2);
    EXPECT_TRUE(log.empty());
}

// ---- Director, scenes and transitions ----

// A screen that says when it enters, leaves and dies, and counts its updates.
class LifeLayer : public scene_test::RecordingLayer {
public:
    LifeLayer(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name))
    {
    }
    ~LifeLayer() override { m_log->push_back(m_name + " released"); }
    bool init() override
    {
        setTouchEnabled(true);
        setKeypadEnabled(true);
        scheduleUpdate();
        return true;
    }
    void onEnter() override
    {
        Layer::onEnter();
        m_log->push_back(m_name + " enter");
    }
    void onExit() override
    {
        m_log->push_back(m_name + " exit");
        Layer::onExit();
    }
    void update(float) override { ++updates; }
    int updates = 0;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

Ptr<Scene> sceneWith(Ptr<Node> layer)
{
    Ptr<Scene> scene = Scene::create();
    scene->addChild(std::move(layer));
    return scene;
}

TEST_F(DirectorTest, ReplaceRequestsInOneFrameTheLaterWins)
{
    auto& log = lifeLog;
    std::vector<std::string> observed;
    director.setSceneObserver([&](Scene& scene, float seconds) {
        observed.push_back(scene.screenClassName() + " " + std::to_string(int(seconds * 10)));
    });
    director.runWithScene(sceneWith(makeNode<LifeLayer>(&log, "home")));
    director.replaceScene(sceneWith(makeNode<LifeLayer>(&log, "first")));
    director.replaceScene(sceneWith(makeNode<LifeLayer>(&log, "second")));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"home enter", "first released", "home exit",
                                             "home released", "second enter"}));
    EXPECT_EQ(observed, (std::vector<std::string>{"LifeLayer 0", "LifeLayer 0"}));
    EXPECT_EQ(director.getRunningScene()->getChildren()[0]->getParent(),
              director.getRunningScene());
}

TEST_F(DirectorTest, RoundFadeRunsBothScenesAndHoldsInputBack)
{
    auto& log = lifeLog;
    std::vector<float> observed;
    director.setSceneObserver([&](Scene&, float seconds) { observed.push_back(seconds); });
    Ptr<LifeLayer> home = makeNode<LifeLayer>(&log, "home");
    LifeLayer* homeRaw = home.get();
    director.runWithScene(sceneWith(std::move(home)));
    frames(10);

    // The incoming screen starts a timer in its set-up, before it is shown.
    Ptr<LifeLayer> next = makeNode<LifeLayer>(&log, "next");
    int timerFrame = 0;
    next->scheduleOnce([&](float) { timerFrame = int(director.getFrameCount()); }, "half", 0.5f);
    Ptr<RoundFade> fade = RoundFade::create(1.0f, sceneWith(next));
    director.replaceScene(fade);
    frames(1);
    uint64_t start = director.getFrameCount();
    EXPECT_TRUE(director.isInTransition());
    EXPECT_EQ(director.getRunningScene(), fade.get());
    EXPECT_EQ(director.getActiveScene(), next->getParent());
    EXPECT_TRUE(next->isRunning());
    EXPECT_TRUE(homeRaw->isRunning());
    EXPECT_EQ(observed, (std::vector<float>{0.0f, 1.0f}));

    // Input during the fade reaches neither screen.
    int homeUpdates = homeRaw->updates;
    director.touchBegan(1, {100, 100});
    director.backKeyPressed();
    frames(20);
    director.touchEnded(1, {100, 100});
    frames(10);
    EXPECT_TRUE(homeRaw->events.empty());
    EXPECT_TRUE(next->events.empty());
    // The old scene keeps ticking; the new scene's timer already counts.
    EXPECT_EQ(homeRaw->updates, homeUpdates + 30);
    EXPECT_NEAR(double(timerFrame), double(start + 29), 1);
    EXPECT_TRUE(director.isInTransition());

    // Scaling the running scene scales the transition, and with it both scenes.
    fade->setScale(0.5f);
    expectPoint(next->convertToWorldSpace({0, 0}), 192, 256);
    fade->setScale(1);

    frames(40);
    EXPECT_FALSE(director.isInTransition());
    EXPECT_EQ(director.getRunningScene(), next->getParent());
    EXPECT_EQ(next->getParent()->getParent(), nullptr);
    EXPECT_EQ(log,
              (std::vector<std::string>{"home enter", "next enter", "home exit", "home released"}));

    director.touchBegan(2, {10, 10});
    director.backKeyPressed();
    frames(1);
    EXPECT_EQ(next->events, (std::vector<std::string>{"began 2", "back"}));
}

TEST_F(DirectorTest, AReplaceDuringAFadeEndsTheFadeFirst)
{
    auto& log = lifeLog;
    director.runWithScene(sceneWith(makeNode<LifeLayer>(&log, "home")));
    director.replaceScene(RoundFade::create(1.0f, sceneWith(makeNode<LifeLayer>(&log, "story"))));
    frames(20);
    director.replaceScene(sceneWith(makeNode<LifeLayer>(&log, "level")));
    frames(1);
    EXPECT_FALSE(director.isInTransition());
    EXPECT_EQ(log,
              (std::vector<std::string>{"home enter", "story enter", "home exit", "home released",
                                        "story exit", "story released", "level enter"}));
    EXPECT_EQ(director.getRunningScene()->screenClassName(), "LifeLayer");
    EXPECT_EQ(director.getRunningScene()->getParent(), nullptr);

    // A fade dropped for a later request in the same frame lets its scene go cleanly.
    log.clear();
    director.replaceScene(RoundFade::create(1.0f, sceneWith(makeNode<LifeLayer>(&log, "dropped"))));
    director.replaceScene(RoundFade::create(0.0f, sceneWith(makeNode<LifeLayer>(&log, "instant"))));
    frames(1);
    EXPECT_FALSE(director.isInTransition());
    EXPECT_EQ(log, (std::vector<std::string>{"dropped released", "level exit", "level released",
                                             "instant enter"}));
}

TEST_F(DirectorTest, RoundFadeRevealsTheNewSceneFromTheCentre)
{
    director.runWithScene(sceneWith(LayerColor::create({255, 0, 0, 255})));
    director.replaceScene(RoundFade::create(1.0f, sceneWith(LayerColor::create({0, 0, 255, 255}))));
    frames(31); // half way

    Image target(96, 128);
    director.drawScene(target);
    const uint8_t* centre = target.pixel(48, 64);
    const uint8_t* corner = target.pixel(1, 1);
    EXPECT_EQ(centre[2], 255);
    EXPECT_EQ(centre[0], 0);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[2], 0);

    frames(40);
    director.drawScene(target);
    EXPECT_EQ(target.pixel(1, 1)[2], 255);
    EXPECT_EQ(target.pixel(1, 1)[0], 0);
}

TEST_F(DirectorTest, DrawsTheRunningSceneWithExactFit)
{
    // A sprite-like square at the design frame's bottom-left quarter lands in the target's
    // bottom-left quarter whatever the target's shape.
    Ptr<Layer> layer = Layer::create();
    Ptr<LayerColor> quarter = LayerColor::create({0, 255, 0, 255}, 384, 512);
    layer->addChild(quarter);
    Ptr<Scene> scene = show(layer);
    Image target(100, 50);
    director.drawScene(target);
    EXPECT_EQ(target.pixel(10, 40)[1], 255); // bottom left
    EXPECT_EQ(target.pixel(90, 10)[1], 0);   // top right: black
    EXPECT_EQ(target.pixel(90, 10)[3], 255);
}

TEST_F(DirectorTest, SurfacePixelsConvertByExactFit)
{
    director.setSurfaceSize(384, 2048);
    expectPoint(director.convertToGL({0, 0}), 0, 1024);
    expectPoint(director.convertToGL({384, 2048}), 768, 0);
    expectPoint(director.convertToGL({96, 512}), 192, 768);
    expectPoint(director.convertToUI({192, 768}), 96, 512);
    director.setSurfaceSize(0, -5); // ignored
    EXPECT_EQ(director.getSurfaceSize(), (Size{384, 2048}));
}

TEST_F(DirectorTest, ContentScaleBetweenOneAndThreeSizesTheFrame)
{
    EXPECT_EQ(director.getContentScale(), 1.0f);
    EXPECT_EQ(director.getFramePixelSize(), (PixelSize{768, 1024}));
    ASSERT_TRUE(director.setContentScale(1.5f));
    EXPECT_EQ(director.getFramePixelSize(), (PixelSize{1152, 1536}));
    // Refused values leave the scale as it was.
    for (float bad : {0.5f, 0.0f, -2.0f, 3.01f, std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(director.setContentScale(bad)) << bad;
    EXPECT_EQ(director.getContentScale(), 1.5f);
    EXPECT_TRUE(director.setContentScale(3.0f));
    EXPECT_EQ(director.getFramePixelSize(), (PixelSize{2304, 3072}));
    // Touches stay in surface pixels and design units whatever the scale.
    director.setSurfaceSize(768, 1024);
    expectPoint(director.convertToGL({96, 512}), 96, 512);
}

TEST_F(DirectorTest, ForegroundListenersHearARendererReinitialisation)
{
    int heard = 0;
    int id = director.addForegroundListener([&] { ++heard; });
    Ptr<Node> node = Node::create();
    Ptr<Scene> scene = show(node);
    director.rendererReinitialised();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(director.getRunningScene(), scene.get());
    director.removeForegroundListener(id);
    director.rendererReinitialised();
    EXPECT_EQ(heard, 1);

    director.end();
    EXPECT_EQ(director.getRunningScene(), nullptr);
    EXPECT_FALSE(node->isRunning());
}

TEST_F(DirectorTest, RealTimeFramesClampLongStalls)
{
    director.runFrameAt(100.0);
    EXPECT_NEAR(director.getDeltaTime(), 1 / 60.0, 1e-6);
    director.runFrameAt(100.02);
    EXPECT_NEAR(director.getDeltaTime(), 0.02, 1e-4);
    director.runFrameAt(130.0);
    EXPECT_NEAR(director.getDeltaTime(), 0.25, 1e-6);
    director.runFrameAt(129.0); // a clock that went back
    EXPECT_EQ(director.getDeltaTime(), 0.0f);

    // After a dialog, or back from the background, the time away is not a step.
    director.restartClock();
    director.runFrameAt(140.0);
    EXPECT_NEAR(director.getDeltaTime(), 1 / 60.0, 1e-6);
    director.pause();
    director.runFrameAt(140.1);
    director.resume();
    director.runFrameAt(150.0);
    EXPECT_NEAR(director.getDeltaTime(), 1 / 60.0, 1e-6);
}

// ---- Random source ----

TEST(RandomSource, RepeatsForASeedAndStaysInRange)
{
    seedRandom(7);
    std::vector<uint32_t> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(engine::random());
    seedRandom(7);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(engine::random(), first[size_t(i)]);

    std::set<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        float f = random01();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        float g = randomMinus1To1();
        ASSERT_GE(g, -1.0f);
        ASSERT_LT(g, 1.0f);
        uint32_t k = randomBelow(3);
        ASSERT_LT(k, 3u);
        seen.insert(k);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(randomBelow(0), 0u);
    seedRandom(1);
}

} // namespace
