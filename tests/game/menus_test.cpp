// The home screen, the level screen and the screen capture they share with the levels.
//
// Scenarios reach the level screen by the real route from the home screen's play button; the
// story between them is not the subject here, so a stand-in for it opens the level screen at
// once (the loading screen's router still runs as in the game).
#include "engine_fixture.h"
#include "scenario.h"

#include "app/globals.h"
#include "app/screen_registry.h"
#include "menus/level_screen.h"
#include "services/host_bridge.h"
#include "services/screen_capture.h"

#include "engine/files.h"
#include "engine/image.h"
#include "engine/layer.h"
#include "engine/sprite.h"
#include "engine/texture.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// ---- captureAndShare --------------------------------------------------------------------------

class CaptureTest : public game_test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        demoClass::setBackend(nullptr);
        // A screen squashed and lowered like the game's, with a red picture in the middle, a green
        // button and a picture the screen never shows.
        layer = engine::Layer::create();
        layer->setScaleY(0.8f);
        layer->setPositionY(-100);
        scene->addChild(layer);
        picture = addBlock(layer.get(), {384, 512}, 200, 200, {220, 0, 0, 255});
        button = addBlock(layer.get(), {100, 300}, 80, 80, {0, 220, 0, 255});
        neverShown = addBlock(layer.get(), {600, 300}, 80, 80, {0, 0, 220, 255});
        neverShown->setVisible(false);
    }
    void TearDown() override
    {
        demoClass::setBackend(nullptr);
        layer = nullptr;
        EngineFixture::TearDown();
    }

    static engine::Sprite* addBlock(engine::Node* parent, engine::Vec2 at, int w, int h, engine::Color4B c)
    {
        engine::Image image(w, h);
        image.fill(c.r, c.g, c.b, c.a);
        engine::Ptr<engine::Sprite> sprite = engine::Sprite::createWithTexture(engine::Texture::create(std::move(image)));
        sprite->setPosition(at);
        parent->addChild(sprite);
        return sprite.get();
    }

    engine::Image saved()
    {
        auto image = engine::Image::loadPng(engine::FileUtils::current().getWritablePath() + kSharePictureName);
        return image ? std::move(*image) : engine::Image();
    }
    const std::vector<HostCall>& hostCalls()
    {
        return static_cast<RecordingHostBackend&>(demoClass::backend()).calls();
    }

    engine::Ptr<engine::Layer> layer;
    engine::Sprite* picture = nullptr;
    engine::Sprite* button = nullptr;
    engine::Sprite* neverShown = nullptr;
};

TEST_F(CaptureTest, AsShownKeepsTheSquashAndTransparencyAndLeavesOutTheHiddenButton)
{
    ASSERT_TRUE(captureAndShare(layer.get(), {button, neverShown}, CaptureForm::AsShown));
    const engine::Image image = saved();
    ASSERT_EQ(image.width(), 768);
    ASSERT_EQ(image.height(), 1024);
    // The picture's centre (384, 512) is shown at (384, 412): row 1024 - 412 from the top.
    EXPECT_EQ(image.pixel(384, 612)[0], 220);
    EXPECT_EQ(image.pixel(384, 612)[3], 255);
    // Nothing drawn in the corner, nor where the hidden button stands (shown at y 512 - 170 - 100).
    EXPECT_EQ(image.pixel(5, 5)[3], 0);
    EXPECT_EQ(image.pixel(100, 1024 - 242)[3], 0);
    // Everything is as it was; the host was asked after the file was written.
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(neverShown->isVisible());
    ASSERT_EQ(sink.where("file", {{"name", kSharePictureName}, {"alpha", true}}).size(), 1u);
    ASSERT_EQ(hostCalls().size(), 1u);
    EXPECT_EQ(hostCalls()[0], (HostCall{"SaveImageAndroidJNI", "Image_Save.png"}));
}

TEST_F(CaptureTest, FullFrameIsTheUnsquashedLayerOnATallerOpaqueCanvas)
{
    ASSERT_TRUE(captureAndShare(layer.get(), {button, neverShown}, CaptureForm::FullFrame));
    const engine::Image image = saved();
    ASSERT_EQ(image.width(), 768);
    ASSERT_EQ(image.height(), 1112);
    // Scale 1 and raised by 100: the layer's (x, y) is the canvas's (x, y) from the bottom.
    EXPECT_EQ(image.pixel(384, 1112 - 512)[0], 220);
    EXPECT_EQ(image.pixel(384, 1112 - 512 - 99)[0], 220);
    EXPECT_EQ(image.pixel(384, 1112 - 512 - 102)[0], 0);
    int transparent = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) transparent += image.pixel(x, y)[3] != 255;
    EXPECT_EQ(transparent, 0);
    // The hidden button is not in the picture: black (nothing drawn, no alpha) where it stands.
    const uint8_t* where = image.pixel(100, 1112 - 300);
    EXPECT_EQ(where[1], 0);
    EXPECT_EQ(sink.where("file", {{"name", kSharePictureName}, {"alpha", false}}).size(), 1u);
    // The layer is back as it was.
    EXPECT_FLOAT_EQ(layer->getScaleY(), 0.8f);
    EXPECT_FLOAT_EQ(layer->getPositionY(), -100);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(neverShown->isVisible());
}

TEST_F(CaptureTest, CanvasSizeFollowsTheLongerSide)
{
    EXPECT_EQ(captureSize(CaptureForm::FullFrame), (engine::Size{768, 1112}));
    EXPECT_EQ(captureSize(CaptureForm::AsShown), (engine::Size{768, 1024}));
    My_ScreenSize = engine::Size{1024, 768};
    EXPECT_EQ(captureSize(CaptureForm::FullFrame), (engine::Size{1112, 768}));
    My_ScreenSize = engine::Size{800, 800};
    EXPECT_EQ(captureSize(CaptureForm::FullFrame), (engine::Size{800, 800}));
}

TEST_F(CaptureTest, APictureThatCannotBeWrittenIsNotShared)
{
    // A folder in the picture's place makes the write fail.
    fs::create_directories(engine::FileUtils::current().getWritablePath() + kSharePictureName);
    EXPECT_FALSE(captureAndShare(layer.get(), {button}, CaptureForm::FullFrame));
    EXPECT_FALSE(captureAndShare(layer.get(), {button}, CaptureForm::AsShown));
    EXPECT_TRUE(hostCalls().empty());
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(captureAndShare(nullptr, {}, CaptureForm::AsShown));
}

// ---- Home screen and level screen -------------------------------------------------------------

// Play on the home screen (touch is on after 3 s) leads, through the loading screen, to the level
// screen; the level screen has just started entering when this ends.
const std::string kToLevelScreen = R"(
launch
wait 3.1
tap @"main_play.png"
wait 3.65
)";

class MenusScenario : public ::testing::Test {
protected:
    void SetUp() override { registerScreen(ScreenId::Story, &Level_Screen::scene); }
    void TearDown() override { restoreBuiltInScreens(); }

    static scenario::Trace play(const std::string& script, const scenario::Options& options = {})
    {
        scenario::Trace trace = scenario::run(script, options);
        EXPECT_EQ(trace.exitStatus, 0) << trace.errors;
        return trace;
    }
    // Events of one kind from the first `scene` event of `screen` on.
    static std::vector<json> after(const scenario::Trace& trace, const std::string& screen, std::string_view ev,
                                   const json& subset = json::object(), int occurrence = 1)
    {
        std::vector<json> found;
        int seen = 0;
        for (const json& e : trace.events) {
            if (e.value("ev", "") == "scene" && e.value("class", "") == screen) ++seen;
            if (seen < occurrence || e.value("ev", "") != ev) continue;
            bool match = true;
            for (auto it = subset.begin(); it != subset.end(); ++it) match = match && e.contains(it.key()) && e[it.key()] == it.value();
            if (match) found.push_back(e);
        }
        return found;
    }
};

TEST_F(MenusScenario, HomeScreenOpensQuietlyAndPlayTappedTwiceOpensOneLoadingScreen)
{
    const scenario::Trace trace = play(R"(
launch
wait 2.9
tap @"main_play.png"
back
dump globals
wait 0.2
tap @"main_play.png"
tap @"main_play.png"
wait 1
)");
    // Nothing reacts during the first 3 s; the title voice at 0.5 s, the music raised at 1.0 s.
    EXPECT_EQ(trace.where("host", {{"method", "hideMore"}}).size(), 1u);
    EXPECT_TRUE(trace.where("host", {{"method", "getInstance"}}).empty());
    const json vocal = trace.first("effect", {{"op", "play"}, {"file", "moonpetal salon.mp3"}});
    ASSERT_FALSE(vocal.is_null());
    EXPECT_NEAR(vocal["t"].get<double>(), 0.5, game_test::kSlack);
    EXPECT_NEAR(trace.first("music_volume", {{"value", 1.0}})["t"].get<double>(), 1.0, game_test::kSlack);
    // A fresh game: story page 1, no level, the fresh makeover.
    const json globals = trace.lastDump("globals");
    EXPECT_EQ(globals["Which_Story"], 1);
    EXPECT_EQ(globals["Which_Level"], 0);
    EXPECT_EQ(globals["HairFlag"], 10);
    EXPECT_EQ(globals["TopFlag"], 9);
    // One loading screen, 0.6 s after the first accepted tap, with the story requested.
    const std::vector<std::string> scenes = trace.scenes();
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "LoadinScreen"), 1);
    const json loading = trace.first("scene", {{"class", "LoadinScreen"}});
    EXPECT_NEAR(loading["t"].get<double>(), 3.1 + 0.6, 3 * game_test::kSlack);
    EXPECT_EQ(loading["transition"], 1.0);
    const std::vector<std::string> effects = trace.effectFiles();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "particle 1.mp3"), 1);
}

TEST_F(MenusScenario, SwitchesOnTheHomeScreen)
{
    const scenario::Trace trace = play(R"(
launch
wait 3.1
tap @"main_soundon.png"
dump audio
wait 1.1
tap @"Setting_4_1.png"
dump audio
wait 1.1
tap @"Setting_4_2.png"
dump audio
wait 1.1
dump globals
)");
    const std::vector<json> audio = [&] {
        std::vector<json> dumps;
        for (const json& e : trace.where("dump", {{"what", "audio"}})) dumps.push_back(e["data"]);
        return dumps;
    }();
    ASSERT_EQ(audio.size(), 3u);
    EXPECT_EQ(audio[0]["music_volume"], 0.0);
    EXPECT_EQ(audio[1]["effects_volume"], 0.0);
    EXPECT_EQ(audio[2]["effects_volume"], 1.0);
    EXPECT_EQ(trace.lastDump("globals")["music"], 0);
    EXPECT_EQ(trace.lastDump("globals")["effects"], 1);
    EXPECT_FALSE(trace.where("dump", {{"what", "audio"}}).empty());
}

TEST_F(MenusScenario, TheHomeSwitchesLockTouchForASecondAndAShareForThree)
{
    // Each switch pressed again a few frames before its 1 s pause ends does nothing; a few frames
    // after, it switches back. After a share the music switch does nothing at 2.63 s and answers at
    // 3.07 s.
    const scenario::Trace trace = play(R"(
launch
wait 3.1
tap @"main_soundon.png"
wait 0.9
tap @"main_soundoff.png"
dump globals
wait 0.15
tap @"main_soundoff.png"
dump globals
wait 1.1
tap @"Setting_4_1.png"
wait 0.9
tap @"Setting_4_2.png"
dump globals
wait 0.15
tap @"Setting_4_2.png"
dump globals
wait 1.1
tap @"main_share.png"
wait 2.6
tap @"main_soundon.png"
dump globals
wait 0.4
tap @"main_soundon.png"
dump globals
)");
    std::vector<json> globals;
    for (const json& e : trace.where("dump", {{"what", "globals"}})) globals.push_back(e["data"]);
    ASSERT_EQ(globals.size(), 6u);
    EXPECT_EQ(globals[0]["music"], 0);
    EXPECT_EQ(globals[1]["music"], 1);
    EXPECT_EQ(globals[2]["effects"], 0);
    EXPECT_EQ(globals[3]["effects"], 1);
    EXPECT_EQ(globals[4]["music"], 1);
    EXPECT_EQ(globals[5]["music"], 0);
}

TEST_F(MenusScenario, TitleVoiceComesBackOnlyAfterItsCooldown)
{
    const scenario::Trace trace = play(R"(
launch
wait 3.1
tap @"main_title.png"
wait 1
tap @"main_title.png"
wait 1
tap @"main_title.png"
wait 1.1
tap @"main_title.png"
)");
    const std::vector<json> vocals = trace.where("effect", {{"op", "play"}, {"file", "moonpetal salon.mp3"}});
    // The opening line, the first tap, and the tap after 3 s; the two in between are ignored.
    ASSERT_EQ(vocals.size(), 3u);
    EXPECT_NEAR(vocals[2]["t"].get<double>() - vocals[1]["t"].get<double>(), 3.1 + 2 * 2.0 / 60, 3 * game_test::kSlack);
    // One voice at a time: each new line stops the one before.
    EXPECT_EQ(trace.where("effect", {{"op", "stop"}, {"id", vocals[0]["id"]}}).size(), 1u);
}

TEST_F(MenusScenario, ShareFromTheHomeScreenLeavesOutItsButtons)
{
    const fs::path dir = fs::temp_directory_path() / ("moonpetal-menus-share-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    scenario::Options options;
    options.dataDir = (dir / "data").string();
    const scenario::Trace trace = play(R"(
launch
wait 3.1
screenshot ")" + (dir / "shown.png").string() + R"("
tap @"main_share.png"
wait 3.1
tap @"main_share.png"
dump files
)", options);

    // Two shares, one file: the second picture replaced the first; the host asked after each write.
    const std::vector<json> files = trace.where("file", {{"name", "Image_Save.png"}});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]["width"], 768);
    EXPECT_EQ(files[0]["height"], 1024);
    EXPECT_EQ(files[0]["alpha"], true);
    EXPECT_EQ(trace.where("host", {{"method", "SaveImageAndroidJNI"}, {"arg", "Image_Save.png"}}).size(), 2u);
    int pictures = 0;
    for (const json& f : trace.lastDump("files")) pictures += f["name"] == "Image_Save.png";
    EXPECT_EQ(pictures, 1);

    // Where the play button stands the screen shows its green, the share picture does not.
    auto shown = engine::Image::loadPng((dir / "shown.png").string());
    auto shared = engine::Image::loadPng((dir / "data" / "Image_Save.png").string());
    ASSERT_TRUE(shown && shared);
    // The play button's ring, left of its centre: design (334, 98) is shown at y 512 + (98 - 512) * 0.8 - 100.
    const int x = 334, y = 1024 - 81;
    const uint8_t* onScreen = shown->pixel(x, y);
    const uint8_t* inPicture = shared->pixel(x, y);
    EXPECT_GT(onScreen[1], onScreen[0] + 30) << "the screen shows the green play button";
    EXPECT_LT(inPicture[1], inPicture[0] + 30) << "the picture does not";
    fs::remove_all(dir);
}

TEST_F(MenusScenario, MusicSwitchedOffStaysSilentThroughTheHomeScreensMusicRestart)
{
    const scenario::Trace trace = play(R"(
launch
wait 3.1
tap @"main_soundon.png"
wait 1.1
tap @"main_play.png"
wait 3.65
wait 2
tap @"Setting_home.png"
wait 2.5
dump audio
dump node "main_soundoff.png"
)");
    // The level screen started its music silent, and the home screen's restart kept it silent.
    EXPECT_EQ(after(trace, "Level_Screen", "music", {{"op", "play"}, {"file", "Level Screen.mp3"}}).size(), 1u);
    EXPECT_TRUE(after(trace, "Main_Screen", "music_volume", {{"value", 1.0}}, 2).empty());
    // (the scene event follows the screen's own start of the music, so this is the restart)
    EXPECT_EQ(after(trace, "Main_Screen", "music", {{"op", "play"}, {"file", "Main Screen.mp3"}}, 2).size(), 1u);
    EXPECT_EQ(trace.lastDump("audio")["music_volume"], 0.0);
    EXPECT_EQ(trace.lastDump("node").size(), 1u);
}

TEST_F(MenusScenario, HomePopupIsAskedForOnlyOnceTheLevelScreenWasShown)
{
    const scenario::Trace trace = play(kToLevelScreen + R"(
wait 2
tap @"Setting_home.png"
wait 2.5
)");
    const json firstHomeEnd = trace.first("scene", {{"class", "LoadinScreen"}});
    for (const json& e : trace.where("host", {{"method", "mainScreenTrue"}}))
        EXPECT_GT(e["t"].get<double>(), firstHomeEnd["t"].get<double>());
    EXPECT_EQ(after(trace, "LoadinScreen", "host", {{"method", "mainScreenFalse"}}).size(), 1u);
    const std::vector<json> popup = after(trace, "Main_Screen", "host", {{"method", "mainScreenTrue"}}, 2);
    ASSERT_EQ(popup.size(), 1u);
    const json secondHome = trace.where("scene", {{"class", "Main_Screen"}}).back();
    EXPECT_NEAR(popup[0]["t"].get<double>() - secondHome["t"].get<double>(), 1.1, game_test::kSlack * 2);
    EXPECT_EQ(after(trace, "Main_Screen", "host", {{"method", "showMore"}}, 2).size(), 1u);
}

TEST_F(MenusScenario, LevelScreenIgnoresEarlyTouchesThenOpensTheChosenLevel)
{
    const scenario::Trace trace = play(kToLevelScreen + R"(
wait 0.9
tap @"LevelImg03.png"
dump globals
wait 0.3
tap @"LevelImg03.png"
tap @"LevelImg05.png"
dump globals
wait 1.1
dump globals
)");
    const std::vector<json> globals = [&] {
        std::vector<json> dumps;
        for (const json& e : trace.where("dump", {{"what", "globals"}})) dumps.push_back(e["data"]);
        return dumps;
    }();
    ASSERT_EQ(globals.size(), 3u);
    EXPECT_EQ(globals[0]["Which_Level"], 0) << "a touch before 1.0 s is ignored";
    EXPECT_EQ(globals[1]["Which_Level"], 3);
    EXPECT_EQ(globals[2]["load_playArea"], 1);
    // One pick: the screen locks after it, and leaves through the loading screen 1.0 s later.
    EXPECT_EQ(after(trace, "Level_Screen", "effect", {{"op", "play"}, {"file", "particle 1.mp3"}}).size(), 1u);
    EXPECT_EQ(after(trace, "Level_Screen", "host", {{"method", "hideMore"}}).size(), 1u);
    const std::vector<json> loading = after(trace, "Level_Screen", "scene", {{"class", "LoadinScreen"}});
    ASSERT_EQ(loading.size(), 1u);
    EXPECT_EQ(loading[0]["transition"], 1.0);
    // The level music and the host's requests came at 1.5 s.
    EXPECT_EQ(after(trace, "Level_Screen", "host", {{"method", "showInterstitialAd"}}).size(), 1u);
    EXPECT_EQ(after(trace, "Level_Screen", "host", {{"method", "showMore"}}).size(), 1u);
}

TEST_F(MenusScenario, LeavingTheLevelScreenBefore1Point5SecondsRequestsNoAdvert)
{
    const scenario::Trace trace = play(kToLevelScreen + R"(
wait 1.2
tap @"Setting_home.png"
wait 3
)");
    EXPECT_TRUE(trace.where("host", {{"method", "showInterstitialAd"}}).empty());
    EXPECT_TRUE(trace.where("music", {{"op", "play"}, {"file", "Level Screen.mp3"}}).empty());
    const std::vector<std::string> scenes = trace.scenes();
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes.back(), "Main_Screen");
    EXPECT_EQ(after(trace, "Level_Screen", "effect", {{"op", "play"}, {"file", "Other button.mp3"}}).size(), 1u);
}

TEST_F(MenusScenario, LevelScreenBackKeyWorksAfter3SecondsAndLeadsHome)
{
    const scenario::Trace trace = play(kToLevelScreen + R"(
wait 2.5
back
dump screen
wait 0.6
back
wait 1.2
)");
    EXPECT_EQ(trace.lastDump("screen")["keyBackEnabled"], false);
    const std::vector<json> home = after(trace, "Level_Screen", "scene", {{"class", "Main_Screen"}});
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(home[0]["transition"], 1.0);
}

}  // namespace
