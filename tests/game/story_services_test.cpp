// Localised texts and banner-aware scaling: the lookups by the stored language with their
// fallbacks, and the scale a banner request gives the running scene.
#include "engine_fixture.h"
#include "../engine/plist_samples.h"

#include "app/app_entry.h"
#include "services/banner_scaling.h"
#include "services/multi_language.h"

#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/transition.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace {

using game_test::EngineFixture;

class TextsTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::setLogEnabled(false);
    }
    void TearDown() override
    {
        engine::setLogEnabled(true);
        EngineFixture::TearDown();
    }
    std::string tablePath() const { return engine::FileUtils::current().searchPaths().front() + multi_language::kTableFile; }
    void writeRaw(const std::string& text) const { std::ofstream(tablePath(), std::ios::binary) << text; }
    void writeTable(const std::string& body) const
    {
        writeRaw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n");
    }
    void storeLanguage(bool local, int id) const
    {
        engine::KeyValueStore& store = engine::KeyValueStore::current();
        store.setBoolForKey("IsLocalAppLanguage", local);
        store.setIntegerForKey("MyMultiLanguageID", id);
    }
};

constexpr const char* kTable =
    "<key>Hello</key><array><string>Hello</string><string>Bonjour</string><string>Hola</string></array>\n"
    "<key>Only</key><array><string>Only</string></array>\n"
    "<key>Broken</key><string>not an array</string>\n"
    "<key>Mixed</key><array><string>Mixed</string><integer>1</integer></array>\n";

TEST_F(TextsTest, ColumnComesFromTheStoredKeysAndEveryMissLeavesTheKey)
{
    writeTable(kTable);
    struct Case {
        bool store;
        bool local;
        int id;
        const char* key;
        const char* expected;
        int languageId;
    };
    const Case cases[] = {
        {false, false, 0, "Hello", "Hello", 0},    // empty store: column 0
        {true, false, 2, "Hello", "Hello", 0},     // an id without the local flag is ignored
        {true, true, 2, "Hello", "Hola", 2},
        {true, true, 1, "Hello", "Bonjour", 1},
        {true, true, 1, "Only", "Only", 1},        // no such column: the key
        {true, true, 7, "Hello", "Hello", 7},
        {true, true, -1, "Hello", "Hello", -1},
        {true, true, 0, "Missing", "Missing", 0},  // no such entry
        {true, true, 0, "Broken", "Broken", 0},    // not an array
        {true, true, 1, "Mixed", "Mixed", 1},      // not a string
        {true, true, 0, "", "", 0},
    };
    for (const Case& c : cases) {
        if (c.store) storeLanguage(c.local, c.id);
        EXPECT_STREQ(KelMultiLanguageString(c.key), c.expected) << c.key << " column " << c.id;
        EXPECT_EQ(LanguageID, c.languageId) << c.key;
    }
    // A key holding a NUL is never a key of the table, even when its first part is.
    storeLanguage(true, 1);
    EXPECT_EQ(std::string(KelMultiLanguageString(std::string("Hello\0x", 7))), std::string("Hello\0x", 7).c_str());
}

TEST_F(TextsTest, MissingOrCorruptTableGivesTheKey)
{
    storeLanguage(true, 1);
    EXPECT_STREQ(KelMultiLanguageString("Hello"), "Hello");  // no file
    for (const char* bad : {"", "<plist version=\"1.0\"><dict><key>Hello</key><array>", "\x89PNG\r\n\x1a\n garbage",
                            "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>Hello</string></array></plist>"}) {
        writeRaw(bad);
        EXPECT_STREQ(KelMultiLanguageString("Hello"), "Hello") << bad;
    }
    // Missing or unreadable, the table is reported once as a resource that could not be loaded.
    EXPECT_EQ(sink.where("missing"), (std::vector<nlohmann::json>{{{"ev", "missing"}, {"name", multi_language::kTableFile}, {"f", 0}}}));
}

// A text holding a NUL byte, and tables nested too deep for the property-list library (XML and
// binary), are refused like any other corrupt value: the key shows.
TEST_F(TextsTest, TextsWithANulAndTablesNestedTooDeepGiveTheKey)
{
    storeLanguage(true, 1);
    writeTable(std::string("<key>Hello</key><array><string>Hello</string><string>Bon\0jour</string><string>Hola</string></array>\n", 100));
    EXPECT_STREQ(KelMultiLanguageString("Hello"), "Hello");
    storeLanguage(true, 2);
    EXPECT_STREQ(KelMultiLanguageString("Hello"), "Hola");

    auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    storeLanguage(true, 0);
    writeRaw(text(plist_samples::binaryDict({}, "Hello", 1)));   // "Hello" holds one array of "x"
    EXPECT_STREQ(KelMultiLanguageString("Hello"), "x");
    for (const std::string& deep : {plist_samples::xmlDict("<key>Hello</key>" + plist_samples::xmlNestedArrays(200000)),
                                    text(plist_samples::binaryDict({}, "Hello", 120000))}) {
        writeRaw(deep);
        EXPECT_STREQ(KelMultiLanguageString("Hello"), "Hello");
    }
}

TEST_F(TextsTest, TableIsReadAnewAndTextsOfOneFrameStayValid)
{
    storeLanguage(true, 1);
    writeTable(kTable);
    const char* first = KelMultiLanguageString("Hello");
    writeTable("<key>Hello</key><array><string>Hello</string><string>Salut</string></array>\n");
    const char* second = KelMultiLanguageString("Hello");
    // Both texts of this frame are still readable, each as it was looked up.
    EXPECT_STREQ(first, "Bonjour");
    EXPECT_STREQ(second, "Salut");
    run(1.0 / 60);
    EXPECT_STREQ(KelMultiLanguageString("Hello"), "Salut");
}

TEST(BannerScale, RequestGivesAnchorAndScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float scalePixels;
        bool bottom;
        bool usable;
        float scaleY;
        float anchorY;
    };
    const Case cases[] = {
        {90, true, true, 0.91f, 1},    // a request of 89
        {100, true, true, 1.01f, 1},   // a request of 99: one percent taller
        {101, true, true, 1.02f, 1},
        {90, false, true, 0.91f, 0},   // banner at the top: the scene keeps its bottom edge
        {-50, false, true, 0.49f, 0},  // the top formula's sign is dropped
        {0, true, true, 0.01f, 1},
        {-1, true, false, 0, 0},       // no height left
        {-1, false, false, 0, 0},
        {-300, true, false, 0, 0},     // upside down
        {1000, true, false, 0, 0},     // ten times the screen
        {nan, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<banner_scaling::ScaleRequest> request = banner_scaling::requestFor(c.scalePixels, c.bottom);
        ASSERT_EQ(request.has_value(), c.usable) << c.scalePixels << (c.bottom ? " bottom" : " top");
        if (!request) continue;
        EXPECT_EQ(request->scaleY, c.scaleY) << c.scalePixels;
        EXPECT_EQ(request->anchor.x, 0.5f);
        EXPECT_EQ(request->anchor.y, c.anchorY);
    }
}

class BannerSceneTest : public EngineFixture {
protected:
    engine::KeyValueStore& store() { return engine::KeyValueStore::current(); }
    size_t scaleRatioWrites() const
    {
        return sink.where("store", {{"op", "set"}, {"key", "Scale_Ratio"}}).size();
    }
};

TEST_F(BannerSceneTest, RunningSceneSqueezesOnceAndRepeatsDoNothing)
{
    store().setBoolForKey("Ad_Gravity_Bottom", true);
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::string("89")));
    run(0.6);
    EXPECT_EQ(scene->getScaleX(), 1.0f);
    EXPECT_EQ(scene->getScaleY(), 0.91f);
    EXPECT_EQ(scene->getAnchorPoint().y, 1.0f);
    EXPECT_EQ(store().getFloatForKey("Scale_Ratio"), 0.91f);
    EXPECT_EQ(scaleRatioWrites(), 1u);

    // The same request again: the scene has that scale already.
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::string("89")));
    run(0.6);
    EXPECT_EQ(scaleRatioWrites(), 1u);
    EXPECT_EQ(scene->getNumberOfRunningActions(), 0u);

    // A malformed request leaves scene and store alone.
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::string("-500")));
    run(0.6);
    EXPECT_EQ(scene->getScaleY(), 0.91f);
    EXPECT_EQ(scaleRatioWrites(), 1u);

    // 99: stretched by one percent; a newer request replaces one still on its way.
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::string("50")));
    run(0.2);
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::string("99")));
    run(0.6);
    EXPECT_EQ(scene->getScaleY(), 1.01f);
    EXPECT_EQ(store().getFloatForKey("Scale_Ratio"), 1.01f);
    EXPECT_EQ(scaleRatioWrites(), 3u);
}

TEST_F(BannerSceneTest, RequestDuringATransitionScalesTheTransitionOnly)
{
    store().setBoolForKey("Ad_Gravity_Bottom", true);
    engine::Ptr<engine::Scene> next = engine::Scene::create();
    director().replaceScene(engine::RoundFade::create(1.0f, next));
    run(0.2);
    ASSERT_TRUE(director().isInTransition());
    engine::Scene* transition = director().getRunningScene();
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::string("89")));
    run(0.5);
    EXPECT_EQ(transition->getScaleY(), 0.91f);
    run(0.5);
    // The scene that runs afterwards was built before the request and starts unscaled.
    ASSERT_EQ(director().getRunningScene(), next.get());
    EXPECT_EQ(next->getScaleY(), 1.0f);
}

TEST_F(BannerSceneTest, BannerAtTheTopKeepsTheBottomEdge)
{
    store().setBoolForKey("Ad_Gravity_Bottom", false);
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::string("89")));
    run(0.6);
    EXPECT_EQ(scene->getAnchorPoint().y, 0.0f);
    EXPECT_EQ(scene->getScaleY(), 0.91f);
}

}  // namespace
