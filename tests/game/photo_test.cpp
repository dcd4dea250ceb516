// The photo level played through the runner: the robot's playthrough by the real route, the saved
// photo checked by its pixels, and the choosers, effects, back key and share cases that matter.
//
// Apart from the playthrough, each case opens the photo level at launch in place of the home
// screen (with `Which_Level` 5, as the level screen would leave it), with the globals a case needs
// set before the scene is built.
#include "celebration.h"
#include "level_rig.h"

#include "app/globals.h"
#include "app/screen_registry.h"
#include "engine/image.h"
#include "engine/texture.h"
#include "headless/scene_dump.h"
#include "levels/photo/view_6_camara.h"
#include "scenario.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A writable folder of the test's own, so the saved photo can be read after the run.
class DataDir {
public:
    DataDir()
    {
        static int count = 0;
        m_path = fs::temp_directory_path() /
                 ("moonpetal-photo-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        fs::create_directories(m_path);
    }
    ~DataDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string path() const { return m_path.string(); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Plays `script` after a launch whose first screen is the photo level; `setup` runs right before
// the scene is built.
scenario::Trace playPhoto(const std::string& script, const std::function<void()>& setup = {},
                          const scenario::Options& options = {})
{
    registerScreen(ScreenId::Home, [setup] {
        Which_Level = 5;
        if (setup)
            setup();
        return view_6_camara::scene();
    });
    scenario::Trace trace = scenario::run("launch\n" + script, options);
    restoreBuiltInScreens();
    return trace;
}

int countEffect(const scenario::Trace& trace, const std::string& file)
{
    return int(trace.where("effect", {{"op", "play"}, {"file", file}}).size());
}

std::vector<json> dumps(const scenario::Trace& trace, const std::string& what)
{
    std::vector<json> out;
    for (const json& ev : trace.where("dump", {{"what", what}}))
        out.push_back(ev["data"]);
    return out;
}

// Touch comes on 2 s after the level opens.
const std::string kReady = "wait 2.1\n";

// A pixel of a picture at a design point (x, y up) of its 768 x 1024 frame.
struct Rgba {
    int r, g, b, a;
};
Rgba pixelAt(const engine::Image& image, float x, float yUp)
{
    const int px = std::clamp(int(x), 0, image.width() - 1);
    const int py = std::clamp(image.height() - 1 - int(yUp), 0, image.height() - 1);
    const uint8_t* p = image.pixel(px, py);
    return {p[0], p[1], p[2], p[3]};
}
int distance(Rgba a, Rgba b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// How far the photo's pixel at a level point is from the background picture there. The level
// stretches its background 1.3 times upwards about a point raised by 100, so the photo's point
// (x, y) shows the picture's point (x, 512 + (y - 612) / 1.3); the closest pixel of a small
// neighbourhood is taken, which absorbs the sampling of the stretch.
int distanceFromBackground(const engine::Image& photo, const engine::Image& background, float x,
                           float y)
{
    const Rgba seen = pixelAt(photo, x, y);
    const float by = 512 + (y - 612) / 1.3f;
    int best = 1 << 20;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            best = std::min(best, distance(seen, pixelAt(background, x + dx, by + dy)));
    return best;
}

// ---- Robot playthrough --------------------------------------------------------------------------

TEST(PhotoPlaythrough, TheRobotTakesTheRealRouteToTheCelebrationAndItIsPlayedOnce)
{
    DataDir data;
    scenario::Options options;
    options.dataDir = data.path();
    // After the celebration the level stays usable: a second photo celebrates nothing more.
    const std::string script =
        readFile(fs::path(MOONPETAL_SCENARIOS) / "photo_playthrough.script") +
        "tap @\"view_6_btn_4.png\"\nwait 1\ntap @\"Setting_close.png#3\"\nwait 1\n"
        "dump screen\n";
    const scenario::Trace trace = scenario::run(script, options);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

    const std::vector<std::string> scenes = trace.scenes();
    ASSERT_GE(scenes.size(), 3u);
    EXPECT_EQ(scenes.back(), "view_6_camara");
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "view_6_camara"), 2)
        << "built again with the background";

    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 2u);
    const json& done = screens[0];
    EXPECT_EQ(done["tasks"], json::array({true, true, true, true}));
    EXPECT_EQ(done["viewCom12"], true);
    EXPECT_EQ(done["choise_fream"], 3);
    EXPECT_EQ(done["companion"], 3);
    EXPECT_EQ(done["effectOn"], json::array({false, true, false, false, true, false}));
    EXPECT_EQ(done["settingPanel"]["open"], true);
    EXPECT_EQ(done["settingPanel"]["menuEnabled"], true);
    EXPECT_GE(dumps(trace, "node")[0][0]["actions"], 1) << "the home button pulses";

    // The celebration: phase burst and final line once, even after a second photo
    EXPECT_EQ(countEffect(trace, "particle 2.mp3"), 1);
    EXPECT_EQ(countEffect(trace, "HAD A GREAT TIME .mp3"), 1);
    EXPECT_EQ(screens[1]["photos"], 2);

    // Two photos written, one share of the screen with the photo in its popup
    const std::vector<json> photos =
        trace.where("file", {{"op", "write"}, {"name", "popup_save.png"}});
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0]["width"], 768);
    EXPECT_EQ(photos[0]["height"], 1024);
    EXPECT_EQ(photos[0]["alpha"], true);
    EXPECT_EQ(trace.where("host", {{"method", "SaveImageAndroidJNI"}}).size(), 1u);
    const json share = trace.first("file", {{"op", "write"}, {"name", "Image_Save.png"}});
    ASSERT_FALSE(share.is_null());
    EXPECT_EQ(share["height"], 1112);
    EXPECT_EQ(share["alpha"], false);
}

// ---- The saved photo ----------------------------------------------------------------------------

TEST(PhotoCapture, ThePhotoShowsBackgroundAndPrincessButNoControlEvenWithTheEffectsPanelOpen)
{
    DataDir data;
    scenario::Options options;
    options.dataDir = data.path();
    const scenario::Trace trace = playPhoto(
        kReady + R"(
tap @"view_6_btn_1.png"
wait 0.5
tap @"view_6_btn_4.png"
wait 1
dump screen
)",
        [] {
            choise_fream = 3;
            bgchoise = 3;
        },
        options);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    EXPECT_EQ(dumps(trace, "screen")[0]["photoSaved"], true);

    const std::optional<engine::Image> photo = engine::Image::loadPng(data.file("popup_save.png"));
    const std::optional<engine::Image> background =
        engine::Image::loadPng(scenario::resourceFolder() + "/view_6_third_IPAD.png");
    ASSERT_TRUE(photo && background);
    ASSERT_EQ(photo->width(), 768);
    ASSERT_EQ(photo->height(), 1024);

    // Opaque everywhere: the background covers the whole frame
    int minAlpha = 255;
    for (int y = 0; y < photo->height(); y += 7)
        for (int x = 0; x < photo->width(); x += 7)
            minAlpha = std::min<int>(minAlpha, photo->pixel(x, y)[3]);
    EXPECT_EQ(minAlpha, 255);

    // Where the four buttons and the open effects panel's icons stand, the photo shows the
    // background
    const struct {
        const char* what;
        float x, y;
    } controls[] = {
        {"background button", 707.48f, 430},  {"companion button", 707.48f, 315.35f},
        {"effects button", 708.46f, 190.67f}, {"camera button", 709.43f, 78.9f},
        {"effect icon 1", 594.44f, 191.66f},  {"effect icon 2", 509.44f, 191.66f},
        {"effect icon 5", 254.44f, 191.66f},  {"effect icon 6", 169.44f, 191.66f},
    };
    for (const auto& c : controls)
        EXPECT_LE(distanceFromBackground(*photo, *background, c.x, c.y), 12)
            << c.what << " is in the photo";

    // The princess stands in it: her top, in the middle, is nothing like the background
    EXPECT_GT(distanceFromBackground(*photo, *background, 380, 659), 60);
}

TEST(PhotoCapture, ASecondPhotoAfterChoosingACompanionShowsHerInThePopupNotTheFirstPhoto)
{
    DataDir data;
    scenario::Options options;
    options.dataDir = data.path();
    const scenario::Trace trace = playPhoto(kReady +
                                                "tap @\"view_6_btn_4.png\"\nwait 1\nscreenshot " +
                                                data.file("first.png") + R"(
tap @"Setting_close.png#2"
wait 0.6
tap @"view_6_btn_2.png"
wait 0.7
tap @"view_6_char_selection_2.png"
wait 0.5
tap @"view_6_btn_4.png"
wait 1
screenshot )" + data.file("second.png") + "\ndump screen\n",
                                            {}, options);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    EXPECT_EQ(dumps(trace, "screen")[0]["photos"], 2);
    EXPECT_EQ(dumps(trace, "screen")[0]["companion"], 2);
    EXPECT_EQ(trace.where("texture_cache", {{"op", "remove_all"}}).size(), 2u)
        << "emptied before each photo";

    // The rabbit stands at about (210, 175) of the photo; the popup shows the photo at 0.72 x 0.75
    // about (395.08, 634.06) of the level, which is drawn at 0.8 vertically and lowered.
    const std::optional<engine::Image> first = engine::Image::loadPng(data.file("first.png"));
    const std::optional<engine::Image> second = engine::Image::loadPng(data.file("second.png"));
    ASSERT_TRUE(first && second);
    const float x = 395.08f + (210 - 384) * 0.72f;
    const float y = 0.8f * (634.06f + (175 - 512) * 0.75f) + 2.4f;
    EXPECT_GT(distance(pixelAt(*first, x, y), pixelAt(*second, x, y)), 60)
        << "the popup still shows the first photo";
}

TEST(PhotoCapture, AFailedWriteStillShowsThePictureJustTakenAndClosingCountsForTheTask)
{
    DataDir data;
    // A folder under the photo's name: the file cannot be written
    fs::create_directories(data.file("popup_save.png"));
    scenario::Options options;
    options.dataDir = data.path();
    const scenario::Trace trace = playPhoto(kReady + R"(
tap @"view_6_btn_4.png"
wait 1
dump screen
back
wait 0.2
dump screen
)",
                                            {}, options);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> screens = dumps(trace, "screen");
    EXPECT_EQ(screens[0]["photoSaved"], false);
    EXPECT_EQ(screens[0]["photoSize"], json::array({768, 1024}));
    EXPECT_EQ(screens[1]["photoOpen"], false);
    EXPECT_EQ(screens[1]["tasks"][3], true);
}

TEST(PhotoCapture, SharingTwiceSendsTwoPicturesAndThePopupStaysOpen)
{
    const scenario::Trace trace = playPhoto(kReady + R"(
tap @"view_6_btn_4.png"
wait 1
tap @"view_6_four_part_mail-button.png"
wait 0.5
tap @"view_6_four_part_mail-button.png"
wait 0.5
dump screen
dump node "Setting_1_1.png"
)");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    EXPECT_EQ(trace.where("host", {{"method", "SaveImageAndroidJNI"}}).size(), 2u);
    EXPECT_EQ(trace.where("file", {{"op", "write"}, {"name", "Image_Save.png"}}).size(), 2u);
    const json screen = dumps(trace, "screen")[0];
    EXPECT_EQ(screen["shares"], 2);
    EXPECT_EQ(screen["photoOpen"], true);
    EXPECT_EQ(screen["tasks"][3], false);
    EXPECT_EQ(dumps(trace, "node")[0][0]["visible"], true) << "the settings panel is shown again";
}

// ---- Background, companion and effects ----------------------------------------------------------

TEST(PhotoChoosers, ABackgroundPressedTwiceRebuildsOnceAndTheNewScenePraisesIt)
{
    const scenario::Trace trace = playPhoto(kReady + R"(
tap @"view_6_btn_3.png"
wait 0.6
tap @"view_6_2.png"
tap @"view_6_2.png"
wait 1.5
dump screen
)");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<std::string> scenes = trace.scenes();
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "view_6_camara"), 2);
    const json screen = dumps(trace, "screen")[0];
    EXPECT_EQ(screen["choise_fream"], 2);
    EXPECT_EQ(screen["bgchoise"], 2);
    EXPECT_EQ(screen["tasks"][0], true);
    const int praise = countEffect(trace, "LOVELY BACKGROUND .mp3") +
                       countEffect(trace, "SUPERB BACKGROUND .mp3") +
                       countEffect(trace, "I LOVE THIS 1 .mp3");
    EXPECT_EQ(praise, 1);
    EXPECT_EQ(countEffect(trace, "IT'S TIME TO TAKE NICE PICTURE.mp3"), 1)
        << "only the first scene's prompt";
}

TEST(PhotoChoosers, TheScenePicturesOfABackgroundNoLongerShownLeaveTheCache)
{
    // Each background builds the scene again; the pictures of the scene replaced leave the texture
    // cache, so a child trying every background in one visit does not keep them all.
    LevelRig rig(scenario::resourceFolder());
    rig.enter<view_6_camara>(5);
    rig.frames(150);
    auto centre = [](const char* picture) {
        const engine::Scene* scene = engine::Director::current().getActiveScene();
        const std::vector<const engine::Node*> nodes = runner::nodesWithPicture(*scene, picture);
        return nodes.empty() ? engine::Vec2{-1, -1} : runner::worldBox(*nodes.front()).center();
    };
    auto cached = [](const std::string& picture) {
        bool found = false;
        engine::TextureCache::current().forEach([&](const engine::Texture& t) { found |= t.fileName() == picture; });
        return found;
    };
    ASSERT_TRUE(cached("view_6_fist_part_IPAD.png"));
    rig.down(centre("view_6_btn_3.png")), rig.up(centre("view_6_btn_3.png"));
    rig.frames(40);
    rig.down(centre("view_6_2.png")), rig.up(centre("view_6_2.png"));
    rig.scene = nullptr;  // only the director holds the first scene now
    rig.frames(60);
    ASSERT_EQ(bgchoise, 2);
    EXPECT_TRUE(cached("view_6_second_IPAD.png"));
    EXPECT_FALSE(cached("view_6_fist_part_IPAD.png"));
}

TEST(PhotoChoosers, ClosingTheCompanionChooserCountsButShowsNobodyAndChoosingShowsOne)
{
    const scenario::Trace trace = playPhoto(kReady + R"(
tap @"view_6_btn_2.png"
wait 0.7
tap @"Setting_close.png#2"
wait 0.5
dump screen
dump node "rabbit1.json"
tap @"view_6_btn_2.png"
wait 0.7
tap @"view_6_char_selection_2.png"
wait 0.5
dump screen
dump node "rabbit1.json"
dump node "fairy.json"
)");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> screens = dumps(trace, "screen");
    const std::vector<json> nodes = dumps(trace, "node");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(screens[0]["tasks"][1], true);
    EXPECT_EQ(screens[0]["companion"], 0);
    EXPECT_EQ(screens[0]["settingPanel"]["menuEnabled"], true);
    EXPECT_EQ(nodes[0][0]["scale"], json::array({0, 0}));
    EXPECT_EQ(screens[1]["companion"], 2);
    EXPECT_EQ(nodes[1][0]["scale"], json::array({1, 1}));
    EXPECT_EQ(nodes[2][0]["scale"], json::array({0, 0}));
    EXPECT_EQ(countEffect(trace, "PERFECT .mp3") + countEffect(trace, "THAT LOOKS NICE .mp3"), 1);
}

TEST(PhotoChoosers, AnEffectSwitchedOffKeepsItsTaskAndEverySwitchingOnSparkles)
{
    const scenario::Trace trace = playPhoto(kReady + R"(
tap @"view_6_btn_1.png"
wait 0.5
tap @"view_6_part_4.png"
wait 0.5
tap @"view_6_part_4.png"
wait 0.5
dump screen
dump node "view_6_part_4.png"
tap @"view_6_part_4.png"
wait 0.5
dump screen
)");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> screens = dumps(trace, "screen");
    EXPECT_EQ(screens[0]["tasks"][2], true);
    EXPECT_EQ(screens[0]["effectOn"][3], false);
    const json icon = dumps(trace, "node")[0][0];
    EXPECT_EQ(icon["rot"], 0);
    EXPECT_EQ(icon["actions"], 0);
    EXPECT_EQ(screens[1]["effectOn"][3], true);
    EXPECT_EQ(countEffect(trace, "particle 1.mp3"), 2)
        << "a sparkle for each switching on, none for off";
}

// ---- Completion after the earlier levels ------------------------------------------------------

TEST(PhotoCompletion, AfterACompletedMakeupOrDressUpLevelTheShootIsNotCelebratedAgain)
{
    // The makeup and dress-up levels set the completion marker when they are completed; the shoot
    // celebrates only while it is clear, so a child arriving from them finishes the four tasks
    // without a second celebration (until the next fresh makeover).
    const std::string tasks = kReady + R"(
tap @"view_6_btn_3.png"
wait 0.7
tap @"view_6_1.png"
wait 2.7
tap @"view_6_btn_2.png"
wait 0.7
tap @"view_6_char_selection_2.png"
wait 0.5
tap @"view_6_btn_1.png"
wait 0.5
tap @"view_6_part_3.png"
wait 0.5
tap @"view_6_btn_4.png"
wait 1
tap @"Setting_close.png#3"
wait 3
dump screen
)";
    const scenario::Trace trace = playPhoto(tasks, [] { viewCom12 = true; });
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0]["tasks"], json::array({true, true, true, true}));
    EXPECT_EQ(screens[0]["settingPanel"]["open"], false);
    EXPECT_EQ(countEffect(trace, "HAD A GREAT TIME .mp3"), 0);
    EXPECT_EQ(countEffect(trace, "particle 2.mp3"), 0);
}

// ---- Back key -----------------------------------------------------------------------------------

TEST(PhotoBackKey, ClosesTheTopPopupFirstAndLeavesOnlyWhenNoneIsOpen)
{
    const struct {
        const char* name;
        const char* before;
        const char* flag; // the open flag the back key clears, or null when the level is left
        int task;         // the task the back key completes (1 to 4), or 0
    } cases[] = {
        {"background chooser", "tap @\"view_6_btn_3.png\"\nwait 0.6\n", "backgroundOpen", 0},
        {"companion chooser", "tap @\"view_6_btn_2.png\"\nwait 0.7\n", "companionOpen", 2},
        {"photo", "tap @\"view_6_btn_4.png\"\nwait 1\n", "photoOpen", 4},
        {"effects panel only", "tap @\"view_6_btn_1.png\"\nwait 0.5\n", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario::Trace trace =
            playPhoto("wait 3.1\n" + std::string(c.before) +
                      "back\nwait 0.3\ndump screen\nwait 0.3\ndump screen\n");
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        if (!c.flag) {
            EXPECT_EQ(trace.scenes().back(), "Level_Screen");
            continue;
        }
        EXPECT_EQ(trace.scenes().back(), "view_6_camara");
        const std::vector<json> screens = dumps(trace, "screen");
        ASSERT_EQ(screens.size(), 2u);
        const json& screen = screens[0];
        EXPECT_EQ(screen[c.flag], false);
        EXPECT_EQ(screen["settingPanel"]["menuEnabled"], true);
        EXPECT_EQ(screen["keyBackEnabled"], false);
        EXPECT_EQ(screens[1]["keyBackEnabled"], true) << "on again 0.5 s after the back key";
        for (int task = 1; task <= 4; ++task)
            EXPECT_EQ(screen["tasks"][task - 1], task == c.task) << task;
    }
}

} // namespace

TEST(PhotoCompletion, EachTaskLeftUndoneHoldsTheCelebrationBackUntilItIsDone)
{
    // The playthrough's four tasks (the photo closed with the back key); choosing a background
    // builds the scene again, which keeps the other tasks.
    const std::vector<std::string> tasks = {
        "tap @\"view_6_btn_3.png\"\nwait 0.7\ntap @\"view_6_3.png\"\nwait 2.7\n",
        "tap @\"view_6_btn_2.png\"\nwait 0.7\ntap @\"view_6_char_selection_3.png\"\nwait 0.5\n",
        "tap @\"view_6_btn_1.png\"\nwait 0.5\ntap @\"view_6_part_2.png\"\nwait 0.5\n",
        "tap @\"view_6_btn_4.png\"\nwait 1\nback\nwait 0.5\n",
    };
    const std::string check = "wait 1\ndump screen\ndump node \"Setting_2_1.png\"\n";
    for (size_t skipped = 0; skipped < tasks.size(); ++skipped) {
        SCOPED_TRACE("task " + std::to_string(skipped + 1) + " left undone");
        std::string script = kReady + "wait 1\n";  // the back key comes on after 3 s
        for (size_t i = 0; i < tasks.size(); ++i)
            if (i != skipped) script += tasks[i];
        const scenario::Trace trace = playPhoto(script + check + tasks[skipped] + check);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

        const std::vector<json> screens = dumps(trace, "screen");
        ASSERT_EQ(screens.size(), 2u);
        json expected = json::array({true, true, true, true});
        expected[skipped] = false;
        EXPECT_EQ(screens[0]["tasks"], expected);
        EXPECT_EQ(screens[0]["viewCom12"], false);
        EXPECT_EQ(screens[0]["settingPanel"]["open"], false);
        // The home button's pulse stands for the next arrow the last level does not have.
        EXPECT_TRUE(celebrationIn(trace, 0, 0, "HAD A GREAT TIME .mp3").none());
        EXPECT_EQ(screens[1]["tasks"], json::array({true, true, true, true}));
        EXPECT_EQ(screens[1]["viewCom12"], true);
        EXPECT_EQ(screens[1]["settingPanel"]["open"], true);
        const long done = trace.where("dump", {{"what", "screen"}})[0]["f"];
        const Celebration after = celebrationIn(trace, done, 1, "HAD A GREAT TIME .mp3");
        EXPECT_TRUE(after.once()) << after.finalLines << " final lines, " << after.bursts << " bursts";
        EXPECT_TRUE(after.nextPulsing);
    }
}

TEST(PhotoChoosers, WhileAPopupIsOpenTheOtherButtonsAreDeadAndAnswerOnceItIsClosed)
{
    struct Case {
        const char* name;
        std::string script;  // ends with a dump while the popup is open and one after it closed
        json open, closed;
    };
    const std::vector<Case> cases = {
        {"the companion chooser", "tap @view_6_btn_2.png\nwait 0.7\ntap @view_6_btn_3.png\nwait 0.6\n"
                                  "tap @view_6_btn_4.png\nwait 1\ndump screen\nback\nwait 0.6\n"
                                  "tap @view_6_btn_3.png\nwait 0.6\ndump screen\n",
         {{"companionOpen", true}, {"backgroundOpen", false}, {"photoOpen", false}},
         {{"companionOpen", false}, {"backgroundOpen", true}}},
        {"the photo", "tap @view_6_btn_4.png\nwait 1\ntap @view_6_btn_2.png\nwait 0.7\ntap @view_6_btn_1.png\n"
                      "wait 0.5\ntap @view_6_btn_4.png\nwait 1\ndump screen\nback\nwait 0.7\ntap @view_6_btn_2.png\n"
                      "wait 0.7\ndump screen\n",
         {{"photoOpen", true}, {"companionOpen", false}, {"effectsOpen", false}, {"photos", 1}},
         {{"photoOpen", false}, {"companionOpen", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario::Trace trace = playPhoto(kReady + "wait 1\n" + c.script);  // back key on after 3 s
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const std::vector<json> screens = dumps(trace, "screen");
        ASSERT_EQ(screens.size(), 2u);
        for (const auto& [key, value] : c.open.items()) EXPECT_EQ(screens[0][key], value) << key << " while open";
        for (const auto& [key, value] : c.closed.items()) EXPECT_EQ(screens[1][key], value) << key << " once closed";
    }
}

TEST(PhotoChoosers, EachTouchPauseIgnoresAPressWellInsideItAndTakesOneAfterIt)
{
    // After `press`, the same `probe` twice: `inside` seconds later (most of the pause; a tap
    // lasts two frames) it is ignored, 0.1 s after that it works.
    struct Case {
        const char* name;
        std::string before, press, probe;
        double inside;
        json ignored, taken;
    };
    const std::string openBackground = "tap @view_6_btn_3.png\nwait 0.6\n";
    const std::string openCompanion = "tap @view_6_btn_2.png\nwait 0.7\n";
    const std::string openEffects = "tap @view_6_btn_1.png\nwait 0.5\n";
    const std::vector<Case> cases = {
        {"the background chooser opening, 0.5 s", "", "view_6_btn_3.png", "Setting_close.png", 0.4,
         {{"backgroundOpen", true}}, {{"backgroundOpen", false}}},
        {"the background chooser closing, 0.5 s", openBackground, "Setting_close.png", "view_6_btn_3.png", 0.4,
         {{"backgroundOpen", false}}, {{"backgroundOpen", true}}},
        {"the companion chooser opening, 0.5 s", "", "view_6_btn_2.png", "view_6_char_selection_1.png", 0.4,
         {{"companionOpen", true}, {"companion", 0}}, {{"companionOpen", false}, {"companion", 1}}},
        {"a companion chosen, 0.3 s", openCompanion, "view_6_char_selection_3.png", "view_6_btn_2.png", 0.2,
         {{"companionOpen", false}, {"companion", 3}}, {{"companionOpen", true}}},
        {"the companion chooser closed, 0.3 s", openCompanion, "Setting_close.png#2", "view_6_btn_2.png", 0.2,
         {{"companionOpen", false}, {"task 2", true}}, {{"companionOpen", true}}},
        {"the effects panel opening, 0.3 s", "", "view_6_btn_1.png", "view_6_part_4.png", 0.2,
         {{"effectsOpen", true}, {"task 3", false}}, {{"task 3", true}}},
        {"the effects panel closing, 0.2 s", openEffects, "view_6_btn_1.png", "view_6_btn_1.png", 0.1,
         {{"effectsOpen", false}}, {{"effectsOpen", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string probe = "tap @" + c.probe + "\ndump screen\n";
        const scenario::Trace trace = playPhoto(kReady + c.before + "tap @" + c.press + "\nwait " +
                                                std::to_string(c.inside) + "\n" + probe + "wait 0.1\n" + probe);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const std::vector<json> screens = dumps(trace, "screen");
        ASSERT_EQ(screens.size(), 2u);
        EXPECT_TRUE(shows(screens[0], c.ignored));
        EXPECT_TRUE(shows(screens[1], c.taken));
    }
}
