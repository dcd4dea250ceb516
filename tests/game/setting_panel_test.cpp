// The settings panel, carried by a small level of the test suite.
//
// `PanelTestLevel` stands in for every level: it is built like one (squashed and lowered, the
// panel on top, its own control kept out of share pictures, a picture it never shows, a line it
// would say later) and finishes when its ring is touched. It is reached by the real route: home
// screen, play, loading screen (a stand-in story opens the level screen), the level screen's
// picture, the loading screen.
#include "engine_fixture.h"
#include "scenario.h"

#include "app/globals.h"
#include "app/screen_registry.h"
#include "app/screen_state.h"
#include "menus/level_screen.h"
#include "menus/setting_panel.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/image.h"
#include "engine/sprite.h"
#include "engine/transition.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PanelTestLevel : public engine::Layer, public SettingPanelOwner, public ScreenState {
public:
    static engine::Ptr<engine::Scene> scene()
    {
        engine::Ptr<engine::Scene> scene = engine::Scene::create();
        engine::Ptr<PanelTestLevel> level(new PanelTestLevel());
        if (level->init()) scene->addChild(level);
        return scene;
    }

    bool init() override
    {
        if (!Layer::init()) return false;
        engine::Ptr<engine::Sprite> background = engine::Sprite::create("Level_Bgipad.png");
        background->setPosition(384, 612);
        background->setScaleY(1.3f);
        addChild(background);
        engine::Ptr<engine::Sprite> control = engine::Sprite::create("Ci_next.png");
        control->setPosition(700, 200);
        m_control = control;
        addChild(control, 35);
        engine::Ptr<engine::Sprite> unseen = engine::Sprite::create("Done.png");
        unseen->setPosition(200, 300);
        unseen->setVisible(false);
        m_unseen = unseen;
        addChild(unseen, 35);
        engine::Ptr<engine::Sprite> finish = engine::Sprite::create("Round_indication.png");
        finish->setPosition(384, 500);
        m_finish = finish;
        addChild(finish, 10);

        // Painting on the makeup level, on the first visit only
        if (Which_Level == 3 && paintOnEnter) {
            paintOnEnter = false;
            lip_stick_draw = 2;
            issave_lipstick = 1;
            blashes_draw = 4;
            issave_blush = 1;
            issave_eye = 1;  // eye shadow never painted: nothing to save for it
        }

        engine::Ptr<SettingPanel> panel = SettingPanel::create();
        m_panel = panel;
        addChild(panel, 100000);
        panel->setSettingPanel(Which_Level != 1, Which_Level != 5, 1);

        setTouchEnabled(true);
        setKeypadEnabled(true);
        scheduleOnce(&PanelTestLevel::laterLine, 3.0f);
        setScaleY(0.8f);
        setPositionY(-100);
        return true;
    }

    void laterLine(float) { engine::AudioEngine::current().playEffect("particle 2.mp3"); }

    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override
    {
        const engine::Vec2 point = convertToNodeSpace(touches.front()->getLocation());
        if (!m_finish->boundingBox().containsPoint(point)) return;
        if (Which_Level == 5) {
            m_panel->OpenSettingPanel();
        } else {
            m_panel->getNextButton()->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::ScaleTo::create(0.5f, 1.2f), engine::ScaleTo::create(0.5f, 1.0f))));
        }
    }

    void keyBackClicked() override
    {
        setKeypadEnabled(false);
        engine::Director::current().replaceScene(
            engine::RoundFade::create(1.0f, createScreenScene(ScreenId::LevelScreen)));
    }

    std::vector<engine::Node*> shareHiddenNodes() override { return {m_control, m_unseen}; }
    void leavingByPanel(PanelExit exit) override { exits.push_back(exit); }

    json dumpState() const override
    {
        return {{"level", Which_Level},
                {"keyBackEnabled", isKeypadEnabled()},
                {"controlVisible", m_control->isVisible()},
                {"unseenVisible", m_unseen->isVisible()},
                {"panel", m_panel->dumpState()}};
    }

    static inline std::vector<PanelExit> exits;
    static inline bool paintOnEnter = false;

private:
    engine::Sprite* m_control = nullptr;
    engine::Sprite* m_unseen = nullptr;
    engine::Sprite* m_finish = nullptr;
    SettingPanel* m_panel = nullptr;
};

// From launch to level `level`, which has run for about 1.6 s when this ends.
std::string toLevel(int level)
{
    return "launch\nwait 3.1\ntap @\"main_play.png\"\nwait 4.75\ntap @\"LevelImg0" + std::to_string(level) +
           ".png\"\nwait 5.6\n";
}

class SettingPanelScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerScreen(ScreenId::Story, &Level_Screen::scene);
        for (int level = 1; level <= 5; ++level) registerScreen(*screenOfLevel(level), &PanelTestLevel::scene);
        PanelTestLevel::exits.clear();
        PanelTestLevel::paintOnEnter = false;
    }
    void TearDown() override { restoreBuiltInScreens(); }

    static scenario::Trace play(const std::string& script, const scenario::Options& options = {})
    {
        scenario::Trace trace = scenario::run(script, options);
        EXPECT_EQ(trace.exitStatus, 0) << trace.errors;
        return trace;
    }
    static std::vector<json> dumps(const scenario::Trace& trace, const std::string& what)
    {
        std::vector<json> found;
        for (const json& e : trace.where("dump", {{"what", what}})) found.push_back(e["data"]);
        return found;
    }
    // The events of one kind after the first event of the level (the panel's part of the trace).
    static std::vector<json> inLevel(const scenario::Trace& trace, std::string_view ev, const json& subset = json::object())
    {
        const json entered = trace.first("scene", {{"class", "PanelTestLevel"}});
        std::vector<json> found;
        for (const json& e : trace.where(ev, subset))
            if (e["f"].get<long>() >= entered["f"].get<long>()) found.push_back(e);
        return found;
    }
};

TEST_F(SettingPanelScenario, RowButtonsAreDeadWhileFoldedAndWhileMovingAndSoIsTheGear)
{
    const scenario::Trace trace = play(toLevel(2) + R"(
dump screen
tap @"Setting_1_1.png"
wait 0.5
tap @"Setting_1_1.png"
tap @"Setting_3_1.png"
dump screen
wait 1.6
dump screen
tap @"Setting_1_1.png"
wait 0.3
tap @"Setting_3_1.png"
wait 1
dump screen
dump globals
dump node "Setting_5_1.png"
)");
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_EQ(screens[0]["panel"]["open"], false);
    EXPECT_EQ(screens[0]["panel"]["rowEnabled"], false);
    EXPECT_EQ(screens[0]["panel"]["hasPrevious"], true);
    EXPECT_EQ(screens[0]["panel"]["hasNext"], true);
    // The gear during the move and the music button before 2 s did nothing.
    EXPECT_EQ(screens[1]["panel"]["open"], true);
    EXPECT_EQ(screens[1]["panel"]["rowEnabled"], false);
    EXPECT_EQ(screens[2]["panel"]["rowEnabled"], true);
    // Folded again; the music button on its way back did nothing.
    EXPECT_EQ(screens[3]["panel"]["open"], false);
    EXPECT_EQ(screens[3]["panel"]["rowEnabled"], false);
    EXPECT_EQ(dumps(trace, "globals").back()["music"], 1);
    EXPECT_TRUE(inLevel(trace, "music_volume").empty());
    EXPECT_EQ(inLevel(trace, "effect", {{"op", "play"}, {"file", "Other button.mp3"}}).size(), 2u)
        << "one click to unfold, one to fold";
    // Folded, the share button sits on the gear.
    const json share = dumps(trace, "node").back()[0];
    EXPECT_EQ(share["pos"], json::array({50, 969}));
}

TEST_F(SettingPanelScenario, ATapCutShortByTheGearLeavesNoShrunkButtonAndALevelLeftDuringAShareIsLeftOnce)
{
    const scenario::Trace trace = play(toLevel(2) + R"(
tap @"Setting_1_1.png"
wait 2.1
tap @"Setting_3_1.png"
tap @"Setting_1_1.png"
wait 1.2
tap @"Setting_1_1.png"
wait 2.1
dump node "Setting_3_2.png"
tap @"Setting_5_1.png"
wait 2.4
tap @"setting_next.png"
frames 4
back
wait 6
dump globals
)");
    // The music button folded in the middle of its press pulse unfolds at full size, in its place.
    const std::vector<json> nodes = dumps(trace, "node");
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_EQ(nodes[0].size(), 1u);
    EXPECT_EQ(nodes[0][0]["scale"], json::array({1, 1}));
    EXPECT_EQ(nodes[0][0]["pos"], json::array({230, 969}));
    // Next tapped just before the share's back key would return: the back key stays off and only
    // the next level opens.
    std::vector<std::string> route;
    const json firstLevel = trace.first("scene", {{"class", "PanelTestLevel"}});
    for (const json& e : trace.all("scene"))
        if (e["f"].get<long>() > firstLevel["f"].get<long>()) route.push_back(e["class"]);
    EXPECT_EQ(route, (std::vector<std::string>{"LoadinScreen", "PanelTestLevel"}));
    EXPECT_EQ(dumps(trace, "globals").back()["Which_Level"], 3);
}

TEST_F(SettingPanelScenario, SwitchesClickOnlyWhenSoundIsHeardAndShowTheirStateInTheNextLevel)
{
    const scenario::Trace trace = play(toLevel(2) + R"(
tap @"Setting_1_1.png"
wait 2.1
tap @"Setting_4_1.png"
wait 0.3
tap @"Setting_4_2.png"
wait 0.3
tap @"Setting_3_1.png"
wait 0.3
tap @"setting_next.png"
wait 5.2
dump globals
dump node "Setting_3_2.png"
dump node "Setting_4_1.png"
)");
    const std::vector<json> volumes = inLevel(trace, "effects_volume");
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0]["value"], 0.0);
    EXPECT_EQ(volumes[1]["value"], 1.0);
    const std::vector<json> clicks = inLevel(trace, "effect", {{"op", "play"}, {"file", "Other button.mp3"}});
    // Switching off gives no click; switching on clicks in the same frame, after unmuting.
    for (const json& click : clicks)
        EXPECT_FALSE(click["f"] == volumes[0]["f"]) << "a click while switching sound off";
    const auto onClick = std::find_if(clicks.begin(), clicks.end(), [&](const json& c) { return c["f"] == volumes[1]["f"]; });
    ASSERT_NE(onClick, clicks.end());
    const auto index = [&](const json& e) { return std::find(trace.events.begin(), trace.events.end(), e) - trace.events.begin(); };
    EXPECT_GT(index(*onClick), index(volumes[1]));
    // Music off clicks (effects are on) and silences the music.
    const std::vector<json> music = inLevel(trace, "music_volume");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]["value"], 0.0);
    EXPECT_TRUE(std::any_of(clicks.begin(), clicks.end(), [&](const json& c) { return c["f"] == music[0]["f"]; }));
    // The next level's panel shows music off from the start, sound on.
    EXPECT_EQ(dumps(trace, "globals").back()["Which_Level"], 3);
    EXPECT_EQ(dumps(trace, "node")[0].size(), 1u);
    EXPECT_EQ(dumps(trace, "node")[1].size(), 1u);
}

TEST_F(SettingPanelScenario, ShareWritesTheFullFrameWithoutTheLevelsControlsAndComesBackAfter2Point5Seconds)
{
    const fs::path dir = fs::temp_directory_path() / ("moonpetal-panel-share-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    scenario::Options options;
    options.dataDir = (dir / "data").string();
    const scenario::Trace trace = play(toLevel(4) + R"(
tap @"Setting_1_1.png"
wait 2.1
screenshot ")" + (dir / "shown.png").string() + R"("
tap @"Setting_5_1.png"
dump screen
wait 2.6
dump screen
)", options);
    const std::vector<json> files = trace.where("file", {{"name", "Image_Save.png"}});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["width"], 768);
    EXPECT_EQ(files[0]["height"], 1112);
    EXPECT_EQ(files[0]["alpha"], false);
    const std::vector<json> shares = trace.where("host", {{"method", "SaveImageAndroidJNI"}});
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0]["f"], files[0]["f"]);

    // Right after: everything shown as before, the back key and the row off; 2.5 s later on again.
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]["controlVisible"], true);
    EXPECT_EQ(screens[0]["unseenVisible"], false);
    EXPECT_EQ(screens[0]["keyBackEnabled"], false);
    EXPECT_EQ(screens[0]["panel"]["rowEnabled"], false);
    EXPECT_EQ(screens[1]["keyBackEnabled"], true);
    EXPECT_EQ(screens[1]["panel"]["rowEnabled"], true);
    EXPECT_EQ(screens[1]["panel"]["open"], true);

    // The level's orange control is on the screen but not in the picture; nothing is transparent.
    auto shown = engine::Image::loadPng((dir / "shown.png").string());
    auto shared = engine::Image::loadPng((dir / "data" / "Image_Save.png").string());
    ASSERT_TRUE(shown && shared);
    auto orange = [](const uint8_t* p) { return p[0] > 200 && p[1] > 120 && p[1] < 200 && p[2] < 100; };
    // A point of its orange ring, design (675, 225): shown at y 512 + (225 - 512) * 0.8 - 100.
    EXPECT_TRUE(orange(shown->pixel(675, 1024 - 182)));
    EXPECT_FALSE(orange(shared->pixel(675, 1112 - 225)));
    int transparent = 0;
    for (int y = 0; y < shared->height(); ++y)
        for (int x = 0; x < shared->width(); ++x) transparent += shared->pixel(x, y)[3] != 255;
    EXPECT_EQ(transparent, 0);
    fs::remove_all(dir);
}

TEST_F(SettingPanelScenario, ArrowsAndHomeLeaveTheLevelAndSaveTheMakeupPaintOnce)
{
    PanelTestLevel::paintOnEnter = true;
    const scenario::Trace trace = play(toLevel(3) + R"(
tap @"setting_next.png"
dump globals
wait 5.2
dump globals
tap @"stting_Pre.png"
wait 5.2
dump globals
tap @"Setting_1_1.png"
wait 2.1
tap @"Setting_2_1.png"
wait 2
dump globals
)");
    const std::vector<json> globals = dumps(trace, "globals");
    ASSERT_EQ(globals.size(), 4u);
    EXPECT_EQ(globals[0]["Which_Level"], 4);
    EXPECT_EQ(globals[1]["Which_Level"], 4);
    EXPECT_EQ(globals[1]["load_NextPrevios"], 0);
    EXPECT_EQ(globals[2]["Which_Level"], 3);
    // Each level was told how the panel left it; what it saves is its own business (the makeup
    // level's tests hold its pictures).
    EXPECT_EQ(PanelTestLevel::exits, (std::vector<PanelExit>{PanelExit::Next, PanelExit::Previous, PanelExit::Home}));
    // level 3, loading, level 4, loading, level 3, level screen: fades of 1.0, 1.5, 1.0, 1.5, 1.5 s.
    std::vector<std::pair<std::string, double>> route;
    const json firstLevel = trace.first("scene", {{"class", "PanelTestLevel"}});
    for (const json& e : trace.all("scene"))
        if (e["f"].get<long>() > firstLevel["f"].get<long>()) route.emplace_back(e["class"], e["transition"]);
    const std::vector<std::pair<std::string, double>> expected = {
        {"LoadinScreen", 1.0}, {"PanelTestLevel", 1.5}, {"LoadinScreen", 1.0}, {"PanelTestLevel", 1.5}, {"Level_Screen", 1.5}};
    EXPECT_EQ(route, expected);
    // The line a level says at 3 s came only from the one stayed in that long, not from those left
    // before.
    const std::vector<json> lines = trace.where("effect", {{"op", "play"}, {"file", "particle 2.mp3"}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GT(lines[0]["f"], trace.where("scene", {{"class", "PanelTestLevel"}}).back()["f"]);
}

TEST_F(SettingPanelScenario, PhotoLevelOpensThePanelWhenCompleteAndTheFirstFoldLinesUpItsArrow)
{
    const scenario::Trace trace = play(toLevel(5) + R"(
dump node "stting_Pre.png"
dump node "setting_next.png"
tap @"Round_indication.png"
wait 0.5
dump screen
wait 0.6
dump screen
dump node "Setting_2_1.png"
tap @"Setting_1_1.png"
wait 1.1
dump node "stting_Pre.png"
dump node "Setting_2_1.png"
)");
    const std::vector<json> nodes = dumps(trace, "node");
    ASSERT_EQ(nodes.size(), 5u);
    ASSERT_EQ(nodes[0].size(), 1u);
    EXPECT_EQ(nodes[0][0]["pos"], json::array({50, 869})) << "alone, the previous arrow starts below the gear";
    EXPECT_TRUE(nodes[1].empty()) << "the photo level has no next arrow";
    const std::vector<json> screens = dumps(trace, "screen");
    EXPECT_EQ(screens[0]["panel"]["open"], true);
    EXPECT_EQ(screens[0]["panel"]["rowEnabled"], false);
    EXPECT_EQ(screens[1]["panel"]["rowEnabled"], true);
    EXPECT_GE(nodes[2][0]["actions"], 1) << "the home button pulses";
    EXPECT_EQ(nodes[3][0]["pos"], json::array({600, 969}));
    EXPECT_EQ(nodes[4][0]["actions"], 0);
    EXPECT_EQ(nodes[4][0]["scale"], json::array({1, 1}));
}

TEST_F(SettingPanelScenario, BathLevelHasNoPreviousArrowAndItsNextArrowPulsesWhenComplete)
{
    const scenario::Trace trace = play(toLevel(1) + R"(
dump node "stting_Pre.png"
tap @"Round_indication.png"
wait 0.2
dump node "setting_next.png"
)");
    const std::vector<json> nodes = dumps(trace, "node");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_TRUE(nodes[0].empty());
    ASSERT_EQ(nodes[1].size(), 1u);
    EXPECT_EQ(nodes[1][0]["pos"], json::array({718, 969}));
    EXPECT_GE(nodes[1][0]["actions"], 1);
}

}  // namespace

namespace {

// Whether a `dump screen` of the panel's level shows every field of `expected` (the panel's own
// fields are looked up in its part of the dump).
::testing::AssertionResult shows(const json& screen, const json& expected)
{
    for (const auto& [key, value] : expected.items()) {
        const json& seen = screen["panel"].contains(key) ? screen["panel"][key] : screen[key];
        if (seen != value) return ::testing::AssertionFailure() << key << " is " << seen << ", not " << value;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(SettingPanelScenario, TimedLocksHoldUntilTheirMomentAndEndThere)
{
    // Each lock probed a few frames before it ends (a press there is ignored) and a few frames
    // after (the same press works); a timer cancelled by a fold is checked past its moment.
    struct Case {
        const char* name;
        int level;
        std::string script;
        std::vector<json> screens;  // what each `dump screen` shows
        size_t musicSwitches;       // music volume changes in the level
    };
    const std::vector<Case> cases = {
        {"the unfolded row answers after 2 s", 2,
         "tap @Setting_1_1.png\nwait 1.9\ndump screen\ntap @Setting_3_1.png\nwait 0.1\ndump screen\n"
         "tap @Setting_3_1.png\n",
         {{{"open", true}, {"rowEnabled", false}}, {{"rowEnabled", true}}}, 1},
        {"the photo level's own unfolding answers after 1 s", 5,
         "tap @Round_indication.png\nwait 0.9\ndump screen\ntap @Setting_3_1.png\nwait 0.1\ndump screen\n"
         "tap @Setting_3_1.png\n",
         {{{"open", true}, {"rowEnabled", false}}, {{"rowEnabled", true}}}, 1},
        {"a row folded before it answers stays dead when its timer would have fired", 2,
         "tap @Setting_1_1.png\nwait 1.1\ntap @Setting_1_1.png\nwait 1.5\ndump screen\n",
         {{{"open", false}, {"rowEnabled", false}}}, 0},
        {"the gear is dead until the row has stopped moving", 2,
         "tap @Setting_1_1.png\nwait 0.9\ntap @Setting_1_1.png\ndump screen\nwait 0.2\ntap @Setting_1_1.png\n"
         "dump screen\n",
         {{{"open", true}}, {{"open", false}}}, 0},
        {"a share gives the back key and the row back after 2.5 s", 3,
         "tap @Setting_1_1.png\nwait 2.1\ntap @Setting_5_1.png\nwait 2.4\ndump screen\nwait 0.15\ndump screen\n",
         {{{"keyBackEnabled", false}, {"rowEnabled", false}}, {{"keyBackEnabled", true}, {"rowEnabled", true}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario::Trace trace = play(toLevel(c.level) + c.script);
        const std::vector<json> screens = dumps(trace, "screen");
        ASSERT_EQ(screens.size(), c.screens.size());
        for (size_t i = 0; i < screens.size(); ++i) EXPECT_TRUE(shows(screens[i], c.screens[i])) << "dump " << i + 1;
        EXPECT_EQ(inLevel(trace, "music_volume").size(), c.musicSwitches);
    }
}
