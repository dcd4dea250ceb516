// Labels: font lookup by name, wrapping inside a box, the sizes callers read, and the picture.
#include "engine/director.h"
#include "engine/files.h"
#include "engine/font.h"
#include "engine/image.h"
#include "engine/label.h"
#include "engine/renderer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using engine::Label;
using engine::LabelTTF;
using engine::Ptr;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

class LabelTest : public ::testing::Test {
protected:
    LabelTest()
    {
        engine::FontCache::setCurrent(&fonts);
        engine::FileUtils::setCurrent(&files);
        folder = std::filesystem::temp_directory_path() /
                 ("label_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        files.setSearchPaths({folder.string()});
    }
    ~LabelTest() override
    {
        engine::FontCache::setCurrent(nullptr);
        engine::FileUtils::setCurrent(nullptr);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    // Columns of the label's picture that hold any ink.
    static std::pair<int, int> inkColumns(const Label& label)
    {
        const engine::Image& image = label.getTexture()->image();
        int first = image.width(), last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y)[3] > 0) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return {first, last};
    }

    engine::FontCache fonts;
    engine::FileUtils files;
    std::filesystem::path folder;
};

TEST_F(LabelTest, FontNamesResolveToTheCompatibleFamilies)
{
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"Arial", "LiberationSans-Regular.ttf"},
        {"Arial.ttf", "LiberationSans-Regular.ttf"},
        {"Arial Bold", "LiberationSans-Bold.ttf"},
        {"Helvetica-BoldOblique", "LiberationSans-BoldItalic.ttf"},
        {"Times New Roman", "LiberationSerif-Regular.ttf"},
        {"Courier New", "LiberationMono-Regular.ttf"},
        {"Marker Felt", "LiberationSans-Regular.ttf"},   // unknown: the default family
        {"", "LiberationSans-Regular.ttf"},
    };
    for (const Case& c : cases) {
        std::string path = fonts.resolve(c.name);
        EXPECT_EQ(std::filesystem::path(path).filename().string(), c.file) << c.name;
    }
    // A font of that name among the resources wins over the system's compatible one.
    std::filesystem::copy_file(fonts.resolve("Times New Roman"), folder / "Arial.ttf");
    engine::FontCache fresh;
    EXPECT_EQ(fresh.resolve("Arial"), (folder / "Arial.ttf").string());
    EXPECT_EQ(fresh.resolve("Arial.ttf"), (folder / "Arial.ttf").string());
}

TEST_F(LabelTest, WithoutABoxTheContentSizeIsTheText)
{
    Ptr<Label> label = Label::create("Hello world", "Arial", 30);
    ASSERT_NE(label->getTexture(), nullptr);
    Size rendered = label->getRenderedSize();
    EXPECT_EQ(label->getLineCount(), 1u);
    // Liberation Sans has Arial's metrics: "Hello world" at 30 is about 147 units wide.
    EXPECT_NEAR(rendered.width, 147, 4);
    EXPECT_NEAR(rendered.height, 30 * 1.15, 2);
    EXPECT_FLOAT_EQ(label->getContentSize().width, std::ceil(rendered.width));
    EXPECT_FLOAT_EQ(label->getContentSize().height, std::ceil(rendered.height));
    EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getString(), "Hello world");

    // Every setter lays the text out again; a longer text is wider, a larger font wider still.
    label->setString("Hello world, hello");
    float longer = label->getRenderedSize().width;
    EXPECT_GT(longer, rendered.width + 50);
    label->setFontSize(60);
    EXPECT_NEAR(label->getRenderedSize().width, longer * 2, 2);
    EXPECT_FLOAT_EQ(label->getContentSize().width, std::ceil(label->getRenderedSize().width));

    // No text: nothing to draw, no size.
    label->setString("");
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
}

// At a content scale the glyphs are rasterised at the pixel size: the same lines and sizes in
// units, a picture with S pixels per unit that, shrunk, is the scale-1 picture but at glyph edges.
TEST_F(LabelTest, AtAContentScaleTheSameTextIsRenderedAtThePixelSize)
{
    const std::string text = "Wash the flowers, then dry them";
    auto make = [&] {
        return Label::create(text, "Arial", 23, Size(200, 0), TextHAlignment::Center);
    };
    engine::Director director;
    engine::Director::setCurrent(&director);
    Ptr<Label> one = make();
    ASSERT_TRUE(director.setContentScale(2));
    Ptr<Label> two = make();
    ASSERT_TRUE(one->getTexture() && two->getTexture());
    EXPECT_EQ(two->getContentSize(), one->getContentSize());
    EXPECT_EQ(two->getRenderedSize(), one->getRenderedSize());
    EXPECT_EQ(two->getLineCount(), one->getLineCount());
    EXPECT_GT(one->getLineCount(), 1u);
    const engine::Image& dense = two->getTexture()->image();
    const engine::Image& plain = one->getTexture()->image();
    EXPECT_EQ(dense.width(), plain.width() * 2);
    EXPECT_EQ(dense.height(), plain.height() * 2);
    EXPECT_EQ(two->getTexture()->scale(), 2.0f);

    // Shrunk to the scale-1 size, the picture holds as much ink, in the same place, per line.
    const engine::Image shrunk = dense.resampled(plain.width(), plain.height());
    struct Ink {
        double total = 0, x = 0, y = 0;
    };
    auto inkOf = [](const engine::Image& image, int y0, int y1) {
        Ink ink;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double a = image.pixel(x, y)[3];
                ink.total += a;
                ink.x += a * x;
                ink.y += a * y;
            }
        return ink;
    };
    const int lineRows = plain.height() / int(one->getLineCount());
    for (int line = 0; line < int(one->getLineCount()); ++line) {
        const Ink a = inkOf(plain, line * lineRows, (line + 1) * lineRows);
        const Ink b = inkOf(shrunk, line * lineRows, (line + 1) * lineRows);
        ASSERT_GT(a.total, 0);
        EXPECT_NEAR(b.total / a.total, 1.0, 0.15) << "line " << line;
        // Within a pixel: each scale rounds its baselines and pen positions to its own pixels.
        EXPECT_NEAR(b.x / b.total, a.x / a.total, 1.0) << "line " << line;
        EXPECT_NEAR(b.y / b.total, a.y / a.total, 1.0) << "line " << line;
    }

    // A label made before the scale changed renders again at its next draw.
    engine::Image target(400, 200);
    engine::Renderer renderer(target);
    one->draw(renderer, engine::AffineTransform{});
    EXPECT_EQ(one->getTexture()->image().width(), dense.width());
    engine::Director::setCurrent(nullptr);
}

TEST_F(LabelTest, TextWrapsInsideTheBoxByWordsThenByCharacters)
{
    const std::string story =
        "Once upon a time a princess lived in a castle by the sea, where the moon petals grew.";
    Ptr<LabelTTF> label = LabelTTF::create(story, "Arial", 40, Size(300, 400), TextHAlignment::Center,
                                           TextVAlignment::Top);
    EXPECT_EQ(label->getContentSize(), Size(300, 400));
    EXPECT_GT(label->getLineCount(), 3u);
    EXPECT_LE(label->getRenderedSize().width, 300);
    EXPECT_NEAR(label->getRenderedSize().height, float(label->getLineCount()) * 46, 2);
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_EQ(label->getTexture()->width(), 300);
    EXPECT_EQ(label->getTexture()->height(), 400);

    // Explicit newlines are kept, empty lines included.
    label->setString("one\n\nthree");
    EXPECT_EQ(label->getLineCount(), 3u);

    // A word longer than the box is cut between characters instead of overflowing.
    label->setString("Supercalifragilisticexpialidocious");
    EXPECT_GT(label->getLineCount(), 1u);
    EXPECT_LE(label->getRenderedSize().width, 300);
    EXPECT_GT(label->getRenderedSize().width, 250);   // filled before the cut

    // A box with height 0 wraps at its width and takes the text's height.
    label->setString(story);
    label->setDimensions(Size(300, 0));
    EXPECT_EQ(label->getContentSize().width, 300);
    EXPECT_FLOAT_EQ(label->getContentSize().height, std::ceil(label->getRenderedSize().height));
}

TEST_F(LabelTest, ShrinkingTheFontMakesALongTextFitItsWidth)
{
    // The rule of the story pages: size x width / rendered width, when that is smaller.
    Ptr<Label> label = Label::create("A rather long line of narrated text for a small tablet screen",
                                     "Arial", 60);
    float width = label->getRenderedSize().width;
    ASSERT_GT(width, 750);
    float size = std::floor(60 * 750 / width);
    label->setFontSize(size);
    EXPECT_LE(label->getRenderedSize().width, 750);
    EXPECT_GT(label->getRenderedSize().width, 700);
}

TEST_F(LabelTest, LinesAlignInsideTheBox)
{
    struct Case {
        TextHAlignment alignment;
        int minFirst, maxFirst, minLast, maxLast;
    } cases[] = {
        {TextHAlignment::Left, 0, 6, 0, 200},
        {TextHAlignment::Center, 150, 250, 200, 350},
        {TextHAlignment::Right, 300, 500, 390, 400},
    };
    for (const Case& c : cases) {
        Ptr<Label> label = Label::create("Moon", "Arial", 40, Size(400, 100), c.alignment);
        auto [first, last] = inkColumns(*label);
        EXPECT_GE(first, c.minFirst) << int(c.alignment);
        EXPECT_LE(first, c.maxFirst) << int(c.alignment);
        EXPECT_GE(last, c.minLast) << int(c.alignment);
        EXPECT_LE(last, c.maxLast) << int(c.alignment);
    }

    // Vertically: ink in the top rows for Top, the bottom rows for Bottom.
    auto inkRows = [](const Label& label) {
        const engine::Image& image = label.getTexture()->image();
        int first = image.height(), last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y)[3] > 0) {
                    first = std::min(first, y);
                    last = std::max(last, y);
                }
        return std::make_pair(first, last);
    };
    Ptr<Label> top = Label::create("Moon", "Arial", 40, Size(400, 300), TextHAlignment::Left,
                                   TextVAlignment::Top);
    Ptr<Label> bottom = Label::create("Moon", "Arial", 40, Size(400, 300), TextHAlignment::Left,
                                      TextVAlignment::Bottom);
    EXPECT_LT(inkRows(*top).second, 60);
    EXPECT_GT(inkRows(*bottom).first, 240);
}

TEST_F(LabelTest, DrawsTintedTextWhereTheNodeIs)
{
    Ptr<Label> label = Label::create("IIII", "Arial", 48);
    label->setColor({255, 0, 0});
    label->setPosition({50, 50});
    engine::Image frame(100, 100);
    engine::Renderer renderer(frame);
    renderer.clear({0, 0, 0, 255});
    label->visit(renderer, engine::AffineTransform::identity());
    int red = 0, other = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint8_t* p = frame.pixel(x, y);
            if (p[0] > 200 && p[1] < 30 && p[2] < 30) ++red;
            else if (p[1] > 30 || p[2] > 30) ++other;
        }
    EXPECT_GT(red, 100);
    EXPECT_EQ(other, 0);
}

TEST_F(LabelTest, Utf8TextAndBadBytesNeverBreakTheLabel)
{
    Ptr<Label> accented = Label::create("Pr\xC3\xAEncesse \xC3\xA9t\xC3\xA9", "Arial", 30);
    Ptr<Label> plain = Label::create("Princesse ete", "Arial", 30);
    // Each accented letter is one glyph of about the plain letter's width, not two odd ones.
    EXPECT_NEAR(accented->getRenderedSize().width, plain->getRenderedSize().width, 3);

    const char* broken[] = {"\xFF\xFE", "abc\xC3", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF"};
    for (const char* text : broken) {
        Ptr<Label> label = Label::create(text, "Arial", 30, Size(100, 0));
        EXPECT_GE(label->getLineCount(), 1u);
    }
    // Sizes that make no picture give an empty label, not a crash.
    for (float size : {0.0f, -5.0f, std::nanf(""), 1e9f}) {
        Ptr<Label> label = Label::create("text", "Arial", size);
        EXPECT_EQ(label->getTexture(), nullptr) << size;
    }
}

TEST_F(LabelTest, AnUnreadableFontFileFallsBackToTheDefaultFamily)
{
    writeFile("Broken.ttf", "not a font at all");
    writeFile("Empty.ttf", "");
    // The default family's own file among the resources, cut short: the system's face shows it.
    writeFile("Arial.ttf", std::string("\0\1\0\0\0\x0c", 6));
    test_support::RecordingSink sink;
    engine::setTraceSink(&sink);
    for (int twice = 0; twice < 2; ++twice)
        for (const char* name : {"Broken.ttf", "Empty.ttf", "Missing.ttf", "Arial"}) {
            Ptr<Label> label = Label::create("Still readable", name, 30);
            EXPECT_NE(label->getTexture(), nullptr) << name;
            EXPECT_GT(label->getRenderedSize().width, 100) << name;
        }
    // The files that are there but cannot be read are reported once each, like a missing resource.
    std::vector<std::string> missing;
    for (const test_support::Event& event : sink.named("missing")) missing.push_back(event.fields["name"]);
    EXPECT_EQ(missing, (std::vector<std::string>{"Broken.ttf", "Empty.ttf", "Arial"}));
    engine::setTraceSink(nullptr);
}

}  // namespace
