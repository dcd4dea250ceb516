// The launch sequence, background and foreground, the renderer re-initialisation and the loading
// screen's router, run in-process on a fresh engine with small stand-in screens where the real
// ones are not the point.
#include "engine_fixture.h"

#include "app/app_entry.h"
#include "app/game_app.h"
#include "app/loadin_screen.h"
#include "app/screen_registry.h"
#include "services/host_bridge.h"

#include "engine/layer.h"
#include "engine/store.h"

using namespace engine;
using game_test::kSlack;

namespace {

// A screen that only says which one it is.
class StandIn : public Layer {
public:
    explicit StandIn(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

// The name is captured by value, so the factory can outlive the string it was given, as with the
// temporary "level 1" names below. Each call builds a new scene with the StandIn as its first
// child, which is where shown() looks.
SceneFactory standIn(const std::string& name)
{
    return [name] {
        Ptr<Scene> scene = Scene::create();
        scene->addChild(makeNode<StandIn>(name));
        return scene;
    };
}

class AppTest : public game_test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app::resetForRelaunch();
        // Passing null puts a recording backend with an empty call list in place; the language
        // test counts on both.
        demoClass::setBackend(nullptr);
        registerScreen(ScreenId::Home, standIn("home"));
    }
    void TearDown() override
    {
        // The app is reset while the engine fixture is still up; the base TearDown comes last,
        // mirroring SetUp.
        app::resetForRelaunch();
        restoreBuiltInScreens();
        EngineFixture::TearDown();
    }

    // The name of the screen shown (during a transition, the one entering).
    std::string shown()
    {
        Scene* active = director().getActiveScene();
        if (!active || active->getChildren().empty()) return "";
        if (auto* s = dynamic_cast<StandIn*>(active->getChildren()[0].get())) return s->name();
        return active->screenClassName();
    }

    void launch()
    {
        app::libraryLoad(nullptr);
        app::rendererInitialised(768, 1024);
        run(kSlack);   // the fixture's scene gives way to the first scene
    }

    KeyValueStore& store() { return KeyValueStore::current(); }
};

TEST_F(AppTest, FirstAndSecondLaunchWriteTheStoreKeys)
{
    // 0x00010004 is JNI_VERSION_1_4, the number a JNI library's load hook returns to say which
    // version it needs. launch() below loads the library a second time, and the checks still see a
    // first launch, so loading alone must not count as one.
    EXPECT_EQ(app::libraryLoad(nullptr), 0x00010004);
    launch();
    EXPECT_TRUE(app::isLaunched());
    EXPECT_EQ(shown(), "home");
    EXPECT_EQ(LanguageID, 0);
    // This value is the last index the next launch's loop visits, counting from 1000. With 1000
    // stored, the next launch makes exactly one pass.
    EXPECT_EQ(store().getIntegerForKey("SpineResetData"), 1000);
    EXPECT_EQ(store().getIntegerForKey("SpineIndex"), 1);
    EXPECT_FLOAT_EQ(store().getFloatForKey("Scale_Ratio"), 1.0f);
    EXPECT_TRUE(store().getBoolForKey("Ad_Gravity_Bottom"));
    // Presence is checked apart from the value, since a false reading alone could also come from a
    // key that was never written.
    EXPECT_TRUE(store().hasKey("IsAppOpenFirsTime_Spine"));
    EXPECT_FALSE(store().getBoolForKey("IsAppOpenFirsTime_Spine"));
    // The loop did not run: no flag key at all.
    EXPECT_TRUE(sink.where("store", {{"op", "set"}, {"key", "SpineDataFlag_"}}).empty());
    // Every write is flushed at once.
    EXPECT_EQ(sink.where("store", {{"op", "set"}}).size(), sink.where("store", {{"op", "flush"}}).size());

    // The second launch runs the loop once, for "1000", which holds nothing: an empty name.
    app::resetForRelaunch();
    // Only the events of the second launch may be counted below: the first one already played the
    // music once. The store itself survives the reset, which is why this launch finds the 1000.
    sink.events.clear();
    launch();
    const auto flags = sink.where("store", {{"op", "set"}, {"type", "bool"}, {"value", false}});
    std::vector<std::string> keys;
    for (const auto& e : flags) keys.push_back(e["key"]);
    // The list can hold other bool keys written as false. One exact match and one prefix match
    // together prove that the only skeleton flag written is the one with the empty name.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "SpineDataFlag_"), 1);
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](const std::string& k) { return k.rfind("SpineDataFlag_", 0) == 0; }), 1);

    // The menu music starts, silent until the home screen raises it.
    EXPECT_EQ(sink.where("music", {{"op", "play"}, {"file", "Main Screen.mp3"}, {"loop", true}}).size(), 1u);
    EXPECT_FALSE(sink.where("music_volume", {{"value", 0}}).empty());
}

TEST_F(AppTest, SkeletonLoopUsesStoredNamesAndSurvivesAHugeCount)
{
    // The bound is inclusive: 1001 makes the loop visit 1000 and 1001. Each index, as text, is the
    // key of a stored name, and that name completes the flag key, so "1000" leads to
    // "SpineDataFlag_princess".
    store().setIntegerForKey("SpineResetData", 1001);
    store().setStringForKey("1000", "princess");
    store().setStringForKey("1001", "mirror");
    launch();
    EXPECT_EQ(sink.where("store", {{"op", "set"}, {"key", "SpineDataFlag_princess"}}).size(), 1u);
    EXPECT_EQ(sink.where("store", {{"op", "set"}, {"key", "SpineDataFlag_mirror"}}).size(), 1u);

    // A damaged count near the top of the range neither overflows nor keeps the launch busy.
    app::resetForRelaunch();
    // Every int satisfies i <= INT32_MAX, so a plain int counter with an inclusive bound could
    // never leave the loop normally.
    store().setIntegerForKey("SpineResetData", INT32_MAX);
    launch();
    // The launch overwrites the damaged count, so the launch after it is back to a single pass.
    EXPECT_EQ(store().getIntegerForKey("SpineResetData"), 1000);
}

TEST_F(AppTest, LanguageComesFromTheStoreOnlyWhenChosenInTheApp)
{
    struct Case {
        bool setLocal;
        bool local;
        int id;
        int expected;
    };
    // The order of the cases matters: the store is kept between rounds, so those that need
    // IsLocalAppLanguage absent must come before the first that writes it. An id of 3 counts only
    // when that key is true; otherwise the language is 0.
    for (const Case& c : {Case{false, false, 0, 0}, Case{false, false, 3, 0}, Case{true, false, 3, 0},
                          Case{true, true, 3, 3}}) {
        app::resetForRelaunch();
        demoClass::setBackend(nullptr);
        if (c.setLocal) store().setBoolForKey("IsLocalAppLanguage", c.local);
        store().setIntegerForKey("MyMultiLanguageID", c.id);
        launch();
        EXPECT_EQ(LanguageID, c.expected);
        // The cast is unchecked and relies on the backend that setBackend(nullptr) leaves in
        // place. As that backend is renewed in each round, exactly one call is expected, not a
        // growing total.
        auto& calls = static_cast<RecordingHostBackend&>(demoClass::backend()).calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], (HostCall{"call_multilang", std::to_string(c.expected)}));
    }
}

TEST_F(AppTest, BackgroundSilencesAndForegroundRespectsTheSwitches)
{
    launch();
    struct Case {
        int music, effects;
    };
    for (const Case& c : {Case{1, 1}, Case{0, 1}, Case{1, 0}, Case{0, 0}}) {
        // The switches hold 0 or 1 and double as volumes. For {0, 1} the return to the foreground
        // must give music 0 and effects 1; raising both to 1 regardless would fail here.
        music = c.music;
        effects = c.effects;
        AudioEngine::current().setBackgroundMusicVolume(c.music);
        AudioEngine::current().setEffectsVolume(c.effects);
        app::enteredBackground();
        EXPECT_TRUE(director().isPaused());
        EXPECT_FLOAT_EQ(AudioEngine::current().getBackgroundMusicVolume(), 0);
        EXPECT_FLOAT_EQ(AudioEngine::current().getEffectsVolume(), 0);
        app::willEnterForeground();
        EXPECT_FALSE(director().isPaused());
        EXPECT_FLOAT_EQ(AudioEngine::current().getBackgroundMusicVolume(), float(c.music));
        EXPECT_FLOAT_EQ(AudioEngine::current().getEffectsVolume(), float(c.effects));
    }
    // The music was silenced, never stopped.
    EXPECT_TRUE(sink.where("music", {{"op", "stop"}}).empty());
}

TEST_F(AppTest, ALaterRendererInitialisationKeepsEveryGlobal)
{
    launch();
    Which_Level = 4;
    music = 0;
    // HairFlag is 1 before a launch and 10 after it, so the value 3 would be lost to a reset as
    // well as to a second launch.
    HairFlag = 3;
    tool_com12[2] = true;
    const nlohmann::json before = app::dumpGlobals();
    Scene* scene = director().getRunningScene();
    bool notified = false;
    director().addForegroundListener([&] { notified = true; });
    app::rendererInitialised(768, 1024);
    // This shows that the second call did reach the foreground listeners, so the unchanged globals
    // below are not merely the result of a call that did nothing.
    EXPECT_TRUE(notified);
    EXPECT_EQ(app::dumpGlobals(), before);
    EXPECT_EQ(director().getRunningScene(), scene);
    EXPECT_EQ(sink.where("music", {{"op", "play"}}).size(), 1u);   // no second launch
}

TEST_F(AppTest, GlobalsDumpNamesEveryGlobalAndResetRestoresTheInitialValues)
{
    const nlohmann::json initial = app::dumpGlobals();
    EXPECT_EQ(initial["LanguageID"], 10);
    EXPECT_EQ(initial["HairFlag"], 1);
    EXPECT_EQ(initial["My_ScreenSize"], nlohmann::json::array({0, 0}));
    EXPECT_EQ(initial["tool_com12"].size(), 20u);
    for (const char* name : {"Which_Level", "Which_Story", "load_mainScreen", "load_sory4", "load_levelScreen",
                             "load_playArea", "load_NextPrevios", "music", "effects", "ScalePixels", "isIphone5",
                             "I5_Height", "isMainScreen", "eye_boll_char_make_up", "eye_liner_char_make_up",
                             "eye_broew_char_make_up", "eye_tatoo_shadow_char_make_up", "manageBlushesTattoo",
                             "choise_eye_lesh", "manageEyeLances", "lip_stick_draw", "eye_shadow_draw", "blashes_draw",
                             "issave_lipstick", "issave_eye", "issave_blush", "HairBandFlag", "EaringFlag",
                             "NecklessFlag", "DressFlag", "TopFlag", "SkirtFlag", "LegisFlag", "SandleFlag", "WandFlag",
                             "bgchoise", "choise_fream", "viewCom12"})
        EXPECT_TRUE(initial.contains(name)) << name;

    launch();
    // The launch moves HairFlag from 1 to 10, so the comparison with the initial dump after the
    // reset has a real change to undo.
    EXPECT_EQ(app::dumpGlobals()["HairFlag"], 10);
    EXPECT_EQ(app::dumpGlobals()["isIphone5"], 1);
    EXPECT_EQ(app::dumpGlobals()["I5_Height"], 44);
    // A fresh makeover keeps the save flags, but a relaunch must clear them too. Two separate
    // tool_com12 entries are set so that resetting just the first would show.
    issave_blush = 1;
    tool_com12[0] = tool_com12[7] = true;
    app::resetForRelaunch();
    EXPECT_EQ(app::dumpGlobals(), initial);
    EXPECT_FALSE(app::isLaunched());
}

TEST_F(AppTest, FreshMakeoverLeavesTheSaveFlagsAndOtherPhotoTasks)
{
    // Entries 1 and 4 are cleared while their neighbours 0 and 5 survive, so a reset that reaches
    // one entry too far at either end fails.
    tool_com12[0] = tool_com12[1] = tool_com12[4] = tool_com12[5] = true;
    issave_lipstick = issave_eye = 1;
    HairFlag = 3;
    manageEyeLances = 5;
    viewCom12 = true;
    resetMakeoverState();
    EXPECT_TRUE(tool_com12[0]);
    EXPECT_FALSE(tool_com12[1]);
    EXPECT_FALSE(tool_com12[4]);
    EXPECT_TRUE(tool_com12[5]);
    EXPECT_EQ(issave_lipstick, 1);
    EXPECT_EQ(HairFlag, 10);
    EXPECT_EQ(manageEyeLances, 1);
    EXPECT_FALSE(viewCom12);
    // The reset values differ from one global to the next: 9 here, 10 for SkirtFlag and HairFlag,
    // 1 for manageEyeLances. One common value cannot serve them all.
    EXPECT_EQ(TopFlag, 9);
    EXPECT_EQ(SkirtFlag, 10);
}

// ---- Router ----

class RouterTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        launch();
        registerScreen(ScreenId::Story, standIn("story"));
        registerScreen(ScreenId::LevelScreen, standIn("levels"));
        // screenOfLevel is dereferenced unchecked, which holds for levels 1 to 5 only; the router
        // is tested separately with levels outside that range.
        for (int level = 1; level <= 5; ++level)
            registerScreen(*screenOfLevel(level), standIn("level " + std::to_string(level)));
    }
    // Shows a new loading screen at once and waits for its router.
    void throughLoading(double seconds = 3.0 + kSlack)
    {
        // The router acts 3 seconds after the loading screen appears. The default wait ends just
        // past that moment; a caller passing 3.0 - kSlack stops just before it.
        director().replaceScene(LoadinScreen::scene());
        run(seconds);
    }
};

TEST_F(RouterTest, ServesTheFirstFlagInOrderAndKeepsTheOther)
{
    // The main-screen flag wins although it is set second: the router's own order decides, not the
    // order of setting. Note that load_mainScreen leads to Story, not Home.
    load_levelScreen = true;
    load_mainScreen = true;
    throughLoading(3.0 - kSlack);
    EXPECT_EQ(shown(), "LoadinScreen");
    run(2 * kSlack);
    EXPECT_EQ(shown(), "story");
    EXPECT_FALSE(load_mainScreen);
    EXPECT_TRUE(load_levelScreen);
    EXPECT_FALSE(sink.where("texture_cache", {{"op", "remove_all"}}).empty());
    // Time for the change of scene to finish before the next one begins. No flag is set again, so
    // the second loading screen serves the one left over.
    run(1.5);
    throughLoading();
    EXPECT_EQ(shown(), "levels");
    EXPECT_FALSE(load_levelScreen);
}

TEST_F(RouterTest, LevelsOneAndTwoStartAFreshMakeoverLaterLevelsKeepIt)
{
    struct Case {
        int level;
        bool byPanel;
        bool fresh;
    };
    // Both flags route by Which_Level, so the cases mix them. Levels 1 and 2 end with HairFlag 10
    // and lip_stick_draw 0; levels 3 to 5 keep the 3 and 2 set below.
    for (const Case& c : {Case{1, false, true}, Case{2, true, true}, Case{3, false, false}, Case{4, true, false},
                          Case{5, false, false}}) {
        SCOPED_TRACE(c.level);
        HairFlag = 3;
        lip_stick_draw = 2;
        Which_Level = c.level;
        (c.byPanel ? load_NextPrevios : load_playArea) = true;
        throughLoading();
        EXPECT_EQ(shown(), "level " + std::to_string(c.level));
        EXPECT_FALSE(load_playArea || load_NextPrevios);
        EXPECT_EQ(HairFlag, c.fresh ? 10 : 3);
        EXPECT_EQ(lip_stick_draw, c.fresh ? 0 : 2);
        run(2);
    }
}

TEST_F(RouterTest, StaysOnTheLoadingScreenWithoutAFlagABadLevelOrAMissingScreen)
{
    throughLoading();
    EXPECT_EQ(shown(), "LoadinScreen");

    // 0 and 6 sit just outside the valid levels 1 to 5. A request that cannot be served keeps its
    // flag, so the test clears it by hand before trying the next case.
    for (int level : {0, 6, -1}) {
        Which_Level = level;
        load_playArea = true;
        throughLoading();
        EXPECT_EQ(shown(), "LoadinScreen");
        EXPECT_TRUE(load_playArea);
    }
    load_playArea = false;

    // A null factory leaves the screen id without a screen, so a valid flag has nowhere to go.
    registerScreen(ScreenId::LevelScreen, nullptr);
    load_levelScreen = true;
    throughLoading();
    EXPECT_EQ(shown(), "LoadinScreen");
    EXPECT_TRUE(load_levelScreen);   // served once the screen exists
}

TEST_F(RouterTest, TheLoadingScreenTakesNoTouchAndItsBackKeyOnlyStopsTheSounds)
{
    director().replaceScene(LoadinScreen::scene());
    run(kSlack);
    // This raw pointer stays usable for the rest of the test because no load flag is set: the
    // router finds nothing to open and the loading scene remains the active one.
    auto* loading = dynamic_cast<LoadinScreen*>(director().getActiveScene()->getChildren()[0].get());
    ASSERT_TRUE(loading);
    EXPECT_FALSE(loading->isTouchEnabled());
    EXPECT_FALSE(loading->isKeypadEnabled());
    EXPECT_EQ(app::dumpScreen()["keyBackEnabled"], false);
    run(3.0);
    // The back key is enabled only once the 3 seconds have passed, so the key press must come
    // after this wait for its stop_all to be seen.
    EXPECT_TRUE(loading->isKeypadEnabled());
    director().backKeyPressed();
    run(kSlack);
    EXPECT_EQ(sink.where("effect", {{"op", "stop_all"}}).size(), 1u);
    EXPECT_EQ(shown(), "LoadinScreen");
    // Tall-screen layout: squashed and lowered.
    EXPECT_FLOAT_EQ(loading->getScaleY(), 0.8f);
    EXPECT_FLOAT_EQ(loading->getPositionY(), -100);
}

}  // namespace
