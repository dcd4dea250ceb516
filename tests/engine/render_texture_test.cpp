// Render textures: what a visit between begin and end draws where, nesting, the alpha-only brush,
// captures with hidden nodes and the saved pictures.
#include "engine/director.h"
#include "engine/files.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/render_texture.h"
#include "engine/sprite.h"
#include "engine/trace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

Ptr<Texture> solidTexture(int w, int h, Color4B c)
{
    Image image(w, h);
    image.fill(c.r, c.g, c.b, c.a);
    return Texture::create(std::move(image));
}

Ptr<Sprite> solidSprite(int w, int h, Color4B c) { return Sprite::createWithTexture(solidTexture(w, h, c)); }

// Canvas pixel (x, y) counted from the bottom left.
Color4B pixelUp(const Image& canvas, int x, int y)
{
    const uint8_t* p = canvas.pixel(x, canvas.height() - 1 - y);
    return {p[0], p[1], p[2], p[3]};
}

// The box, in the drawing space (y up), of the canvas pixels with alpha.
Rect coveredBox(const Image& canvas)
{
    int minX = canvas.width(), minY = canvas.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (pixelUp(canvas, x, y).a) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    if (maxX < 0) return {};
    return Rect(float(minX), float(minY), float(maxX - minX + 1), float(maxY - minY + 1));
}

void expectBoxNear(const Rect& actual, const Rect& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.getMinX(), expected.getMinX(), tolerance) << what;
    EXPECT_NEAR(actual.getMinY(), expected.getMinY(), tolerance) << what;
    EXPECT_NEAR(actual.getMaxX(), expected.getMaxX(), tolerance) << what;
    EXPECT_NEAR(actual.getMaxY(), expected.getMaxY(), tolerance) << what;
}

}  // namespace

// The child of a moved, scaled, turned parent lands on the canvas with its own transform only.
TEST(RenderTexture, VisitUsesTheNodesOwnTransformOnly)
{
    Ptr<Node> grandparent = Node::create();
    grandparent->setPosition(300, -40);
    grandparent->setScale(3);
    Ptr<Node> parent = Node::create();
    parent->setPosition(55, 70);
    parent->setRotation(33);
    parent->setScale(0.5f, 2);
    grandparent->addChild(parent);
    Ptr<Sprite> child = solidSprite(10, 6, {255, 0, 0, 255});
    child->setPosition(30, 40);
    parent->addChild(child);
    Ptr<Sprite> grandchild = solidSprite(4, 4, {0, 0, 255, 255});
    grandchild->setPosition(10, 6);  // the child's top right corner
    child->addChild(grandchild);

    Ptr<RenderTexture> canvas = RenderTexture::create(100, 80);
    canvas->setPosition(1000, 1000);  // where the canvas itself stands does not matter
    canvas->begin();
    child->visit();
    canvas->end();
    const Image& pixels = canvas->canvas();
    expectBoxNear(coveredBox(pixels), Rect(25, 37, 12, 8), 0.01f, "child with grandchild");
    EXPECT_EQ(pixelUp(pixels, 30, 40), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixelUp(pixels, 36, 44), (Color4B{0, 0, 255, 255}));

    // Outside begin/end a visit draws nothing.
    Ptr<Sprite> stray = solidSprite(5, 5, {0, 255, 0, 255});
    stray->setPosition(80, 10);
    stray->visit();
    EXPECT_EQ(pixelUp(pixels, 80, 10).a, 0);
}

TEST(RenderTexture, RotatedScaledSpriteLandsInItsBoundingBox)
{
    struct Case {
        float rotation, scaleX, scaleY;
        bool flipX;
    };
    for (const Case& c : {Case{0, 1, 1, false}, Case{30, 2, 1.5f, false}, Case{-75, 0.7f, 2.2f, true},
                          Case{90, 1.3f, 1.3f, false}, Case{200, 1.8f, 0.6f, true}}) {
        Ptr<Sprite> sprite = solidSprite(40, 24, {255, 255, 255, 255});
        sprite->setPosition(64.3f, 58.8f);
        sprite->setRotation(c.rotation);
        sprite->setScale(c.scaleX, c.scaleY);
        sprite->setFlipX(c.flipX);
        Ptr<RenderTexture> canvas = RenderTexture::create(128, 120);
        canvas->begin();
        sprite->visit();
        canvas->end();
        std::string what = "rotation " + std::to_string(c.rotation);
        expectBoxNear(coveredBox(canvas->canvas()), sprite->boundingBox(), 1.5f, what);
        EXPECT_EQ(pixelUp(canvas->canvas(), 64, 58), (Color4B{255, 255, 255, 255})) << what;
    }
}

// A full-frame layer in a 768 x 1112 canvas: point (x, y) is pixel (x, y) from the bottom left,
// so the 88 rows above the frame stay empty.
TEST(RenderTexture, TallCanvasCountsFromTheBottomLeft)
{
    Ptr<LayerColor> layer = LayerColor::create({0, 128, 255, 255}, 768, 1024);
    Ptr<Sprite> corner = solidSprite(8, 8, {255, 0, 0, 255});
    corner->setPosition(764, 1020);
    layer->addChild(corner);
    layer->setPosition(0, 0);
    Ptr<RenderTexture> canvas = RenderTexture::create(768, 1112);
    canvas->beginWithClear(0, 0, 0, 0);
    layer->visit();
    canvas->end();
    const Image& pixels = canvas->canvas();
    EXPECT_EQ(pixelUp(pixels, 0, 0), (Color4B{0, 128, 255, 255}));
    EXPECT_EQ(pixelUp(pixels, 767, 1023), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixelUp(pixels, 759, 1015), (Color4B{0, 128, 255, 255}));
    EXPECT_EQ(pixelUp(pixels, 400, 1024).a, 0);
    EXPECT_EQ(pixelUp(pixels, 0, 1111).a, 0);
    expectBoxNear(coveredBox(pixels), Rect(0, 0, 768, 1024), 0, "layer");
}

TEST(RenderTexture, NestedBeginEndAndCanvasShownUpright)
{
    Ptr<RenderTexture> outer = RenderTexture::create(40, 40);
    Ptr<RenderTexture> inner = RenderTexture::create(20, 10);
    Ptr<Sprite> red = solidSprite(4, 4, {255, 0, 0, 255});
    red->setPosition(2, 8);  // top left of the inner canvas
    Ptr<Sprite> green = solidSprite(2, 2, {0, 255, 0, 255});
    green->setPosition(35, 35);

    outer->begin();
    inner->begin();
    red->visit();
    inner->end();
    green->visit();  // back in the outer canvas
    // The inner canvas drawn into the outer one: upright, centred on its position.
    inner->setPosition(20, 20);
    inner->visit();
    outer->end();

    EXPECT_EQ(pixelUp(inner->canvas(), 1, 8), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixelUp(outer->canvas(), 35, 35), (Color4B{0, 255, 0, 255}));
    EXPECT_EQ(coveredBox(inner->canvas()), Rect(0, 6, 4, 4)) << "green went to the outer canvas";
    // Inner pixel (1, 8) from the bottom left sits at (10 + 1, 15 + 8) in the outer canvas.
    EXPECT_EQ(pixelUp(outer->canvas(), 11, 23), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixelUp(outer->canvas(), 11, 15).a, 0);
    EXPECT_EQ(coveredBox(outer->canvas()), Rect(10, 21, 26, 15)) << "nothing else was drawn";

    // newImage is upright: its first row is the canvas's top.
    Image image = inner->newImage();
    ASSERT_EQ(image.width(), 20);
    EXPECT_EQ(image.pixel(1, 1)[0], 255);
    EXPECT_EQ(image.pixel(1, 9)[3], 0);

    // A canvas released while drawing is no longer drawn into.
    {
        Ptr<RenderTexture> temporary = RenderTexture::create(8, 8);
        temporary->begin();
    }
    green->visit();
    outer->end();  // an end without begin is ignored
    outer->begin();
    outer->begin();  // begin twice: one end still ends it
    outer->end();
    green->setPosition(5, 5);
    green->visit();
    EXPECT_EQ(pixelUp(outer->canvas(), 5, 5).a, 0);
}

// Brush dabs into a cover canvas: random rotation, colour writes limited to alpha, the blend of
// the brush erasing the whole turned rectangle; a cleaner restoring alpha in its picture's shape.
TEST(RenderTexture, AlphaOnlyBrushErasesItsTurnedRectangle)
{
    Ptr<RenderTexture> cover = RenderTexture::create(64, 64);
    cover->clear(1, 0, 0, 1);
    // A brush picture with a transparent border: the destination-alpha blend ignores it.
    Image disc(16, 16);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) std::fill_n(disc.pixel(x, y), 4, 255);
    Ptr<Sprite> brush = Sprite::createWithTexture(Texture::create(std::move(disc)));
    brush->setBlendFunc({BlendFactor::Zero, BlendFactor::OneMinusDstAlpha});
    brush->setPosition(32, 32);
    brush->setRotation(45);

    cover->begin();
    cover->setColorMask(ColorMask::alphaOnly());
    brush->visit();
    cover->setColorMask(ColorMask::all());
    cover->end();
    const Image& pixels = cover->canvas();
    EXPECT_EQ(pixelUp(pixels, 32, 32), (Color4B{255, 0, 0, 0})) << "colour kept, alpha erased";
    EXPECT_EQ(pixelUp(pixels, 32, 42).a, 0) << "inside the turned square, outside the disc";
    EXPECT_EQ(pixelUp(pixels, 43, 43).a, 255) << "outside the turned square";
    EXPECT_EQ(pixelUp(pixels, 32, 44).a, 255);

    // The cleaner puts alpha back in the shape of its picture only.
    brush->setBlendFunc(BlendFunc::premultipliedAlpha());
    brush->setRotation(0);
    cover->begin();
    cover->setColorMask(ColorMask::alphaOnly());
    brush->visit();
    cover->end();
    EXPECT_EQ(pixelUp(pixels, 32, 32), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixelUp(pixels, 32, 38).a, 0);

    // The next begin writes every channel again.
    cover->begin();
    brush->visit();
    cover->end();
    EXPECT_EQ(pixelUp(pixels, 32, 32), (Color4B{255, 255, 255, 255}));
}

namespace {

class CaptureFiles : public ::testing::Test {
protected:
    struct Sink : TraceSink {
        void event(std::string_view ev, const nlohmann::json& fields) override
        {
            if (ev == "file") files.push_back(fields);
        }
        std::vector<nlohmann::json> files;
    };
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("moonpetal_capture_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        m_files.setWritablePath(m_dir.string());
        FileUtils::setCurrent(&m_files);
        setTraceSink(&m_sink);
    }
    void TearDown() override
    {
        setTraceSink(nullptr);
        FileUtils::setCurrent(nullptr);
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
    FileUtils m_files;
    Sink m_sink;
};

}  // namespace

// A screen layer drawn with its buttons hidden, saved with and without alpha and read back.
TEST_F(CaptureFiles, CaptureWithHiddenNodes)
{
    Ptr<Layer> screen = Layer::create();
    screen->setScale(1, 0.8f);
    screen->setPosition(0, -100);
    Ptr<Sprite> background = solidSprite(400, 300, {20, 200, 40, 255});
    background->setPosition(384, 512);
    screen->addChild(background);
    Ptr<Sprite> button = solidSprite(60, 60, {255, 0, 255, 255});
    button->setPosition(384, 512);
    screen->addChild(button, 5);
    Ptr<Sprite> glass = solidSprite(40, 40, {0, 0, 128, 128});
    glass->setPosition(100, 900);
    screen->addChild(glass);

    Ptr<RenderTexture> capture = RenderTexture::create(768, 1024);
    capture->setPosition(384, 512);
    button->setVisible(false);
    capture->begin();
    screen->visit();
    capture->end();
    button->setVisible(true);

    // The layer's squash and offset count: its centre (384, 512) stays at (384, 412).
    const Image& pixels = capture->canvas();
    EXPECT_EQ(pixelUp(pixels, 384, 412), (Color4B{20, 200, 40, 255})) << "the hidden button is not drawn";
    EXPECT_EQ(pixelUp(pixels, 384, 412 + 115).a, 255);
    EXPECT_EQ(pixelUp(pixels, 384, 412 + 125).a, 0);
    const int glassY = int(412 + (900 - 512) * 0.8f);
    EXPECT_EQ(pixelUp(pixels, 100, glassY), (Color4B{0, 0, 128, 128}));

    ASSERT_TRUE(capture->saveToFile("Image_Save.png"));
    ASSERT_TRUE(capture->saveToFile("Image_Save_rgb.png", false));
    std::optional<Image> withAlpha = Image::loadPng((m_dir / "Image_Save.png").string());
    std::optional<Image> withoutAlpha = Image::loadPng((m_dir / "Image_Save_rgb.png").string());
    ASSERT_TRUE(withAlpha && withoutAlpha);
    ASSERT_EQ(withAlpha->height(), 1024);
    for (int y = 0; y < 1024; y += 7)
        for (int x = 0; x < 768; x += 5)
            for (int c = 0; c < 4; ++c) ASSERT_EQ(withAlpha->pixel(x, y)[c], pixels.pixel(x, y)[c]) << x << ", " << y;
    // Upright in the file: the glass (high on the screen) is near the top rows.
    const uint8_t* glassPixel = withoutAlpha->pixel(100, 1023 - glassY);
    EXPECT_EQ(glassPixel[2], 128);
    EXPECT_EQ(glassPixel[3], 255);
    EXPECT_EQ(withoutAlpha->pixel(0, 0)[3], 255) << "no transparent pixels without alpha";
    EXPECT_EQ(withAlpha->pixel(0, 0)[3], 0) << "transparency kept where nothing was drawn";

    ASSERT_EQ(m_sink.files.size(), 2u);
    EXPECT_EQ(m_sink.files[0],
              (nlohmann::json{{"op", "write"}, {"name", "Image_Save.png"}, {"width", 768}, {"height", 1024}, {"alpha", true}}));
    EXPECT_EQ(m_sink.files[1]["alpha"], false);

    // A second capture replaces the file under the same name.
    capture->clear(1, 1, 1, 1);
    ASSERT_TRUE(capture->saveToFile("Image_Save.png"));
    std::optional<Image> second = Image::loadPng((m_dir / "Image_Save.png").string());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pixel(0, 0)[3], 255);
    EXPECT_EQ(m_files.listWritableFiles().size(), 2u) << "no temporary files left";

    // Bad sizes give a working node with an empty canvas that saves nothing.
    setLogEnabled(false);
    for (auto [w, h] : {std::pair{0, 10}, std::pair{-5, 5}, std::pair{Image::kMaxSide + 1, 4}}) {
        Ptr<RenderTexture> bad = RenderTexture::create(w, h);
        bad->beginWithClear(1, 0, 0, 1);
        background->visit();
        bad->end();
        EXPECT_TRUE(bad->canvas().empty());
        EXPECT_FALSE(bad->saveToFile("bad.png"));
    }
    setLogEnabled(true);
    EXPECT_FALSE(fs::exists(m_dir / "bad.png"));
}

// At a content scale the canvas holds S pixels per unit, and the saved picture, shrunk to the
// canvas's design size, shows what scale 1 saves: the same size, the same pixels but at edges.
TEST_F(CaptureFiles, CanvasesAtAContentScaleSaveTheirDesignSize)
{
    Director director;
    Director::setCurrent(&director);
    auto capture = [&](float scale, const std::string& name) {
        EXPECT_TRUE(director.setContentScale(scale));
        Ptr<Layer> scene = Layer::create();
        Ptr<Sprite> ground = solidSprite(150, 90, {30, 90, 200, 255});
        ground->setPosition(100, 70);
        scene->addChild(ground);
        Ptr<Sprite> turned = solidSprite(40, 40, {250, 200, 0, 255});
        turned->setPosition(60, 90);
        turned->setRotation(30);
        scene->addChild(turned);
        Ptr<Sprite> glass = solidSprite(37, 23, {0, 64, 0, 128});
        glass->setPosition(150.5f, 40.25f);
        scene->addChild(glass);
        Ptr<RenderTexture> canvas = RenderTexture::create(201, 151);
        EXPECT_EQ(canvas->getContentSize(), (Size{201, 151}));
        EXPECT_EQ(canvas->pixelWidth(), int(std::lround(201 * scale)));
        canvas->begin();
        scene->visit();
        canvas->end();
        EXPECT_TRUE(canvas->saveToFile(name));
        std::optional<Image> saved = Image::loadPng((m_dir / name).string());
        return saved ? std::move(*saved) : Image();
    };
    const Image reference = capture(1, "one.png");
    for (float scale : {1.5f, 2.0f, 3.0f}) {
        const Image scaled = capture(scale, "scaled.png");
        ASSERT_EQ(scaled.width(), 201) << scale;
        ASSERT_EQ(scaled.height(), 151) << scale;
        double total = 0;
        int far = 0;
        for (int y = 0; y < 151; ++y)
            for (int x = 0; x < 201; ++x) {
                int most = 0;
                for (int c = 0; c < 4; ++c) {
                    const int d = std::abs(int(scaled.pixel(x, y)[c]) - int(reference.pixel(x, y)[c]));
                    total += d;
                    most = std::max(most, d);
                }
                far += most > 8;
            }
        EXPECT_LT(total / (201.0 * 151 * 4), 1.5) << scale;
        // The shapes' outlines are about 760 pixels long: only pixels within one of them may differ.
        EXPECT_LT(far, 2 * 760) << "pixels away from the edges differ at scale " << scale;
        for (auto [x, y] : {std::pair{100, 80}, std::pair{60, 60}, std::pair{150, 110}})
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(scaled.pixel(x, y)[c], reference.pixel(x, y)[c], 1) << x << ", " << y << " at " << scale;
        EXPECT_EQ(m_sink.files.back()["width"], 201);
    }
    Director::setCurrent(nullptr);
}

TEST(ImageResample, AveragesTheAreaEachPixelCovers)
{
    Image source(4, 2);
    const uint8_t values[8] = {0, 40, 200, 255, 100, 120, 0, 1};
    for (int i = 0; i < 8; ++i) {
        uint8_t* p = source.pixel(i % 4, i / 4);
        p[0] = p[1] = p[2] = p[3] = values[i];
    }
    Image half = source.resampled(2, 1);
    EXPECT_EQ(half.pixel(0, 0)[3], 65);   // (0 + 40 + 100 + 120) / 4
    EXPECT_EQ(half.pixel(1, 0)[0], 114);  // (200 + 255 + 0 + 1) / 4
    // Three columns of four: the middle one takes half of each of the two middle pixels.
    Image third = source.resampled(3, 2);
    EXPECT_EQ(third.pixel(1, 0)[3], 120);  // (40 + 200) / 2
    EXPECT_EQ(source.resampled(4, 2).pixel(3, 1)[3], 1) << "the same size copies exactly";
}
