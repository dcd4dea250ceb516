// The makeup level played through the runner: reached from the level screen, every category, the
// painted areas with their pixels, completion, and the saved pictures read back on a later visit.
#include "celebration.h"
#include "level_rig.h"
#include "scenario.h"

#include "app/screen_registry.h"
#include "headless/scene_dump.h"
#include "levels/makeup/makeup_view.h"

#include "engine/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The level layer is squashed to 0.8 about the frame's centre and lowered by 100: a point of the
// level's own space shows at this screen point.
std::string at(float x, float y)
{
    std::ostringstream out;
    out << x << ' ' << (512 + (y - 512) * 0.8f - 100);
    return out.str();
}

// A finger pressed on `from`, moved along the level-space points, then lifted, in steps of about
// four units (screen points given in level space).
std::string stroke(const std::string& from, const std::vector<std::pair<float, float>>& path)
{
    std::ostringstream out;
    out << "down " << from << "\n";
    for (size_t i = 1; i < path.size(); ++i) {
        const auto [x0, y0] = path[i - 1];
        const auto [x1, y1] = path[i];
        const int steps = std::max(1, int(std::hypot(x1 - x0, y1 - y0) / 4));
        for (int k = 1; k <= steps; ++k)
            out << "move " << at(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps) << "\n";
    }
    out << "up " << at(path.back().first, path.back().second) << "\n";
    return out.str();
}

// Rows of a zigzag over a rectangle of finger positions (level space).
std::vector<std::pair<float, float>> zigzag(float x0, float x1, float y0, float y1, float rowStep)
{
    std::vector<std::pair<float, float>> path;
    bool right = true;
    for (float y = y0; y <= y1 + 0.01f; y += rowStep) {
        path.push_back({right ? x0 : x1, y});
        path.push_back({right ? x1 : x0, y});
        right = !right;
    }
    return path;
}

// The finger paths that cover each painted area with its tool's offset.
std::string rubLips(const std::string& tool) { return stroke(tool, zigzag(318, 424, 240, 286, 11)); }
std::string rubEyeShadow(const std::string& tool) { return stroke(tool, zigzag(305, 583, 508, 582, 18)); }
std::string rubBlush(const std::string& tool)
{
    return stroke(tool, zigzag(165, 480, 276, 410, 18));
}

// Opens the tool's panel and taps one choice (waits for the panel's touch pause).
std::string choose(const std::string& tool, const std::string& choice)
{
    return "tap @\"" + tool + "\"\nwait 0.6\ntap @\"" + choice + "\"\nwait 0.3\n";
}

const std::string kNextPage = "tap @Makeup_next.png\nwait 0.5\n";

// The whole route a child takes: home, play, the four story pages skipped, the level screen's third
// picture and the loading screen.
const std::string kRealRoute = R"(
    launch
    wait 3.5
    tap @main_play.png
    wait 6
    tap @story_skip.png
    wait 2.5
    tap @story_skip.png
    wait 2.5
    tap @story_skip.png
    wait 7
    tap @story_skip.png
    wait 6
    tap @LevelImg03.png
    wait 6
)";

// Every test of this fixture starts the game on the level screen (a stand-in for the home screen
// opens it at once, which spares each test the story) and enters the makeup level from its
// picture, as a child would. The MakeupRoute tests play the whole route from the home screen.
class MakeupLevel : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerScreen(ScreenId::Home, [] { return createScreenScene(ScreenId::LevelScreen); });
    }
    void TearDown() override { restoreBuiltInScreens(); }

    static std::string enter() { return "launch\nwait 1.5\ntap @LevelImg03.png\nwait 6\n"; }

    // The screen picture at a level-space point, from a screenshot file.
    static std::array<int, 4> pixel(const engine::Image& image, float x, float y)
    {
        const int px = int(x), py = int(1024 - (512 + (y - 512) * 0.8f - 100));
        const uint8_t* p = image.pixel(px, py);
        return {p[0], p[1], p[2], p[3]};
    }
    static bool near(const std::array<int, 4>& a, const std::array<int, 4>& b, int tolerance)
    {
        for (int i = 0; i < 4; ++i)
            if (std::abs(a[i] - b[i]) > tolerance) return false;
        return true;
    }
    std::string shot(const std::string& name)
    {
        fs::path path = fs::temp_directory_path() / ("moonpetal-makeup-" + std::to_string(::getpid()) + "-" + name);
        m_shots.push_back(path);
        return path.string();
    }
    static engine::Image load(const std::string& path)
    {
        std::optional<engine::Image> image = engine::Image::loadPng(path);
        EXPECT_TRUE(image.has_value()) << path;
        return image ? std::move(*image) : engine::Image();
    }
    ~MakeupLevel() override
    {
        // MOONPETAL_KEEP_SHOTS keeps the screenshots for a look
        if (!std::getenv("MOONPETAL_KEEP_SHOTS"))
            for (const fs::path& path : m_shots) fs::remove(path);
    }
    std::vector<fs::path> m_shots;
};

TEST(MakeupRoute, TheWholeRouteFromLaunchOpensTheLevelWithItsVoiceLine)
{
    const scenario::Trace trace = scenario::run(kRealRoute + "dump screen\ndump globals\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    EXPECT_EQ(trace.scenes().back(), "Makeup_view");
    EXPECT_FALSE(trace.first("effect", {{"op", "play"}, {"file", "TIME TO DO THE MAKE UP NOW.mp3"}}).is_null());
    const json screen = trace.lastDump("screen");
    EXPECT_EQ(screen["current_page"], 1);
    EXPECT_EQ(screen["touchEnabled"], true);
    EXPECT_EQ(screen["settingPanel"]["hasPrevious"], true);
    EXPECT_EQ(screen["settingPanel"]["hasNext"], true);
    EXPECT_EQ(trace.lastDump("globals")["Which_Level"], 3);
    // Every picture and sound the level asks for exists
    const json entered = trace.first("scene", {{"class", "Makeup_view"}});
    ASSERT_FALSE(entered.is_null());
    for (const json& missing : trace.all("missing"))
        EXPECT_LT(missing["f"].get<uint64_t>(), entered["f"].get<uint64_t>()) << missing.dump();
}

// The robot playthrough, as the steps of its tasks: each names the completion mark it sets (empty
// for the choices the completion does not ask for) and the page it is done on.
struct MakeupTask {
    std::string mark;
    int page;
    std::string script;
};

std::vector<MakeupTask> makeupTasks()
{
    return {
        // Page 1: eyes, eyeliner, brows
        {"lens", 1, choose("fist_item_panle_lense.png", "make_up_panle_lanse_2.png")},
        {"eyeliner", 1, choose("second_item_panle_pen_-eye-leashes.png", "make_up_side_panel_eye_liner_3.png")},
        {"brows", 1, choose("third_item_panle_eye-brow-pen.png", "make_view_panle_eye_brow_4.png")},
        // Page 2: an eye-shadow colour rubbed in with the applicator, and an eye tattoo
        {"eye_shadow", 2,
         choose("four_item_penle_second_B2.png", "make_up_eye_shadow_3.png") +
             rubEyeShadow("@four_item_penle_second_B1.png")},
        {"eye_shadow_tattoo", 2, choose("four_item_penle_A2.png", "make_up_eye_shadow_tetoo_2.png")},
        // Page 3: false lashes dragged onto the eyes
        {"false_lashes", 3, "drag @eye_lashes_item_3_2.png " + at(372, 500) + " 30 0.5\nwait 0.3\n"},
        // Page 4: a lash colour
        {"", 4, "tap @Eye_leshes_panle_img_4.png\nwait 0.3\n"},
        // Page 5: a blush colour rubbed in, and a blush tattoo
        {"blush", 5, choose("simple_blush_1.png", "right_side_panle_bluseh_3.png") + rubBlush("@simple_blush_1.png")},
        {"blush_tattoo", 5, choose("tetoo_blush_1.png", "right_side_tatoo_5.png")},
        // Pages 6 and 7: one lipstick of each range
        {"simple_lipstick", 6, rubLips("@simmple_lip_stick_2.png")},
        {"tattoo_lipstick", 7, rubLips("@tatoo_lip_stick_5.png")},
        // Page 8: hair style and hair band
        {"hair", 8, choose("make_view_hair.png", "make_up_panel_hair_3.png")},
        {"hair_band", 8, choose("makeup_view_hair-band.png", "make_up_hair_band_2.png")},
        // Page 9: ear rings and a necklace
        {"", 9, choose("make_up_viewearing.png", "make_up_earing_1.png")},
        {"necklace", 9,
         "tap @make_view_neckles.png\nwait 0.6\ntap @next_right_btn.png\nwait 0.5\n"
         "tap @makeup_panle_neckles_6.png\nwait 0.3\n"},
    };
}

// The steps that turn the bottom panel from page `from` to page `to`.
std::string turnPages(int from, int to)
{
    std::string s;
    for (; from < to; ++from) s += kNextPage;
    for (; from > to; --from) s += "tap @Makeup_Previous.png\nwait 0.5\n";
    return s;
}

// The tasks in order but the one at `skipped` (none when it is past the end), from page 1.
std::string playTasks(const std::vector<MakeupTask>& tasks, size_t skipped = size_t(-1))
{
    std::string s;
    int page = 1;
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (i == skipped) continue;
        s += turnPages(page, tasks[i].page) + tasks[i].script;
        page = tasks[i].page;
    }
    return s + turnPages(page, 9);
}

// The robot playthrough: every task of the nine pages with plausible gestures, to the celebration.
std::string playAllPages() { return playTasks(makeupTasks()); }

}  // namespace

TEST(MakeupRoute, RobotPlaysEveryPageToTheCelebrationAndLeavesWithItsPictures)
{
    const std::string done = (fs::temp_directory_path() / ("moonpetal-makeup-done-" + std::to_string(::getpid()) + ".png")).string();
    const scenario::Trace trace = scenario::run(kRealRoute + playAllPages() + R"(
        wait 0.5
        dump screen
        dump globals
        dump node setting_next.png
        screenshot )" + done + R"(
        tap @setting_next.png
        wait 0.5
        dump globals
        wait 4
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

    std::vector<json> screens;
    for (const json& e : trace.where("dump", {{"what", "screen"}})) screens.push_back(e["data"]);
    ASSERT_EQ(screens.size(), 1u);
    const json& screen = screens[0];
    for (const auto& [name, set] : screen["marks"].items()) EXPECT_EQ(set, true) << name;
    EXPECT_EQ(screen["complete"], true);
    EXPECT_EQ(screen["current_page"], 9);
    EXPECT_NEAR(screen["character_scale"].get<double>(), 0.9, 1e-3);

    // The celebration: the phase burst's fanfare and the next arrow pulsing forever
    const json globals = trace.where("dump", {{"what", "globals"}})[0]["data"];
    EXPECT_EQ(globals["viewCom12"], 1);
    EXPECT_EQ(globals["eye_boll_char_make_up"], 2);
    EXPECT_EQ(globals["eye_liner_char_make_up"], 3);
    EXPECT_EQ(globals["eye_broew_char_make_up"], 4);
    EXPECT_EQ(globals["eye_tatoo_shadow_char_make_up"], 2);
    EXPECT_EQ(globals["choise_eye_lesh"], 5);
    EXPECT_EQ(globals["manageEyeLances"], 4);
    EXPECT_EQ(globals["blashes_draw"], 3);
    EXPECT_EQ(globals["manageBlushesTattoo"], 5);
    EXPECT_EQ(globals["lip_stick_draw"], 5);
    EXPECT_EQ(globals["eye_shadow_draw"], 3);
    EXPECT_EQ(globals["HairFlag"], 3);
    EXPECT_EQ(globals["HairBandFlag"], 2);
    EXPECT_EQ(globals["EaringFlag"], 1);
    EXPECT_EQ(globals["NecklessFlag"], 6);
    const json next = trace.lastDump("node");
    ASSERT_FALSE(next.empty());
    EXPECT_GT(next[0]["actions"].get<int>(), 0);

    // Leaving for the dress-up level writes the four pictures, and waits on no save flag
    std::vector<std::string> written;
    for (const json& e : trace.where("file", {{"op", "write"}})) written.push_back(e["name"]);
    for (const char* name : {"imageMackUpLipsticaaa.png", "imageMackUpeyeshadow.png", "imageMackUpblush.png",
                             "imageMackUpblush_temp.png"})
        EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name;
    const json after = trace.where("dump", {{"what", "globals"}})[1]["data"];
    EXPECT_EQ(after["Which_Level"], 4);
    EXPECT_EQ(after["issave_lipstick"], 0);
    EXPECT_EQ(after["issave_blush"], 0);
    EXPECT_EQ(after["issave_eye"], 0);
    const std::vector<std::string> scenes = trace.scenes();
    const auto level = std::find(scenes.begin(), scenes.end(), "Makeup_view");
    ASSERT_NE(level, scenes.end());
    ASSERT_NE(level + 1, scenes.end());
    EXPECT_EQ(*(level + 1), "LoadinScreen");
    if (!std::getenv("MOONPETAL_KEEP_SHOTS")) fs::remove(done);
}

TEST_F(MakeupLevel, BackFromTheDressUpLevelKeepsTheMakeover)
{
    const scenario::Trace trace = scenario::run(enter() + choose("fist_item_panle_lense.png", "make_up_panle_lanse_3.png") + R"(
        tap @setting_next.png
        wait 6
        tap @stting_Pre.png
        wait 6
        dump globals
        dump node main_char_eye_boll_3.png
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<std::string> scenes = trace.scenes();
    ASSERT_GE(scenes.size(), 3u);
    EXPECT_EQ(scenes.back(), "Makeup_view");
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "Dress_up_view"), scenes.end());
    EXPECT_EQ(trace.lastDump("globals")["eye_boll_char_make_up"], 3);
    EXPECT_EQ(trace.lastDump("node").size(), 1u);
}

namespace {

std::string pages(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += kNextPage;
    return s;
}

std::vector<json> dumps(const scenario::Trace& trace, const char* what)
{
    std::vector<json> data;
    for (const json& e : trace.where("dump", {{"what", what}})) data.push_back(e["data"]);
    return data;
}

}  // namespace

TEST_F(MakeupLevel, ChoicesApplyRevertAndCarryTheirRules)
{
    const scenario::Trace trace = scenario::run(enter() + R"(
        tap @fist_item_panle_lense.png
        wait 0.6
        tap @make_up_panle_lanse_4.png
        wait 0.3
        dump globals
        tap @make_up_panle_lanse_4.png
        wait 0.3
        dump globals
        tap @make_up_panle_lanse_4.png
        wait 2.5
        dump globals
        tap @second_item_panle_pen_-eye-leashes.png
        wait 0.6
        tap @fist_item_panle_lense.png
        wait 0.6
        tap @make_up_panle_lanse_4.png
        wait 0.3
        dump globals
    )" + pages(7) + R"(
        tap @makeup_view_hair-band.png
        wait 0.6
        tap @make_up_hair_band_3.png
        wait 0.3
        dump node main_char_hair_10.png
        tap @make_view_hair.png
        wait 0.6
        tap @make_up_panel_hair_2.png
        wait 0.3
        tap @make_up_panel_hair_2.png
        wait 0.3
        dump globals
        dump screen
    )" + kNextPage + R"(
        dump screen
        tap @Makeup_Previous.png
        wait 0.7
        dump screen
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> globals = dumps(trace, "globals");
    ASSERT_EQ(globals.size(), 5u);
    // Same choice twice reverts; a third time applies again
    EXPECT_EQ(globals[0]["eye_boll_char_make_up"], 4);
    EXPECT_EQ(globals[1]["eye_boll_char_make_up"], 0);
    EXPECT_EQ(globals[2]["eye_boll_char_make_up"], 4);
    // Another tool and back: the first tap applies (no revert)
    EXPECT_EQ(globals[3]["eye_boll_char_make_up"], 4);
    // A hair band with no hair chosen puts the default hair on; a reverted hair style is 10
    EXPECT_FALSE(trace.lastDump("node").empty());
    EXPECT_EQ(globals[4]["HairBandFlag"], 3);
    EXPECT_EQ(globals[4]["HairFlag"], 10);

    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0]["marks"]["hair"], true);
    EXPECT_EQ(screens[0]["marks"]["hair_band"], true);
    // Page 9 zooms the character out; back on page 8 it is at 1 again
    EXPECT_EQ(screens[1]["current_page"], 9);
    EXPECT_EQ(screens[2]["current_page"], 8);
    EXPECT_NEAR(screens[2]["character_scale"].get<double>(), 1.0, 1e-3);
    EXPECT_EQ(screens[1]["settingPanel"]["visible"], true);

}

TEST_F(MakeupLevel, OneAppreciationForTwoChoicesWithinTwoSeconds)
{
    // Seeds differ in which praise they pick (one in ten is silent); every praise starts the lock.
    // Choices 0.33 s and 1.77 s after the first praise find the lock on; one 2.1 s after it, off.
    const scenario::Trace trace = scenario::run(enter() + R"(
        tap @fist_item_panle_lense.png
        wait 0.6
        tap @make_up_panle_lanse_2.png
        wait 0.3
        dump screen
        tap @make_up_panle_lanse_5.png
        dump screen
        wait 1.4
        tap @make_up_panle_lanse_4.png
        dump screen
        wait 0.3
        tap @make_up_panle_lanse_3.png
        dump screen
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_EQ(screens[0]["appreciation_lock"], true);
    // Each choice applies; only the praise waits for the lock
    const int lenses[] = {2, 5, 4, 3};
    for (size_t i = 0; i < screens.size(); ++i) EXPECT_EQ(screens[i]["chosen"]["lens"], lenses[i]) << i;
    EXPECT_EQ(screens[1]["voice_id"], screens[0]["voice_id"]);
    EXPECT_EQ(screens[2]["voice_id"], screens[0]["voice_id"]);
    EXPECT_NE(screens[3]["voice_id"], screens[0]["voice_id"]);
}

TEST_F(MakeupLevel, AChoicePanelArrivingPausesTouchForHalfASecond)
{
    // A choice tapped 0.43 s after its tool opened the panel is ignored; 0.57 s after, it applies.
    const scenario::Trace trace = scenario::run(enter() + R"(
        tap @fist_item_panle_lense.png
        wait 0.4
        tap @make_up_panle_lanse_2.png
        dump globals
        wait 0.1
        tap @make_up_panle_lanse_2.png
        dump globals
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> globals = dumps(trace, "globals");
    ASSERT_EQ(globals.size(), 2u);
    EXPECT_EQ(globals[0]["eye_boll_char_make_up"], 0);
    EXPECT_EQ(globals[1]["eye_boll_char_make_up"], 2);
}

TEST_F(MakeupLevel, LipsCoverStartsAsTheLookAndRubbingRevealsTheColour)
{
    const std::string bare = shot("lips-bare.png"), held = shot("lips-held.png"), tiny = shot("lips-tiny.png"),
                      rubbed = shot("lips-rubbed.png"), again = shot("lips-again.png");
    const scenario::Trace trace = scenario::run(enter() + pages(5) + "screenshot " + bare +
                                                "\ndown @simmple_lip_stick_3.png\nscreenshot " + held +
                                                "\nmove " + at(285.5f, 130.67f) + "\nscreenshot " + tiny +
                                                "\nup " + at(285.5f, 130.67f) + "\n" +
                                                rubLips("@simmple_lip_stick_3.png") + "screenshot " + rubbed +
                                                "\ndump screen\ndump globals\ntap @simmple_lip_stick_3.png\nscreenshot " +
                                                again + "\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const engine::Image a = load(bare), b = load(held), c = load(tiny), d = load(rubbed), e = load(again);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty() || d.empty() || e.empty());
    const std::pair<float, float> lips[] = {{372, 384}, {352, 388}, {395, 388}, {370, 366}};
    for (auto [x, y] : lips) {
        // Picking the lipstick puts the new colour under a cover that shows the lips as they were
        EXPECT_TRUE(near(pixel(a, x, y), pixel(b, x, y), 3)) << x << "," << y;
        // A move of one unit paints nothing
        EXPECT_TRUE(near(pixel(b, x, y), pixel(c, x, y), 3)) << x << "," << y;
        // Rubbing shows the lipstick
        EXPECT_FALSE(near(pixel(a, x, y), pixel(d, x, y), 30)) << x << "," << y;
        // The same lipstick again keeps the rubbing done so far
        EXPECT_TRUE(near(pixel(d, x, y), pixel(e, x, y), 3)) << x << "," << y;
    }
    const json screen = trace.lastDump("screen");
    EXPECT_EQ(screen["lip_points_marked"], 16);
    EXPECT_EQ(screen["praised"]["simple_lips"], true);
    EXPECT_EQ(screen["marks"]["simple_lipstick"], true);
    EXPECT_EQ(trace.lastDump("globals")["lip_stick_draw"], 3);
    EXPECT_EQ(trace.lastDump("globals")["issave_lipstick"], 1);
}

TEST_F(MakeupLevel, EyeShadowCompletesOnceAndCleaningKeepsTheColourGlobal)
{
    const std::string s = enter() + kNextPage + "tap @four_item_penle_second_B2.png\nwait 0.6\n" +
                          "tap @make_up_eye_shadow_4.png\nwait 0.3\n" + rubEyeShadow("@four_item_penle_second_B1.png") +
                          "wait 2.2\ndump screen\n" + rubEyeShadow("@four_item_penle_second_B1.png") +
                          "dump screen\n" + stroke("@clener_1.png#1", zigzag(305, 583, 483, 557, 18)) +
                          "dump globals\ndump screen\n";
    const scenario::Trace trace = scenario::run(s);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0]["marks"]["eye_shadow"], true);
    EXPECT_EQ(screens[0]["praised"]["eye_shadow"], true);

    // The second full rub gives no second praise or burst
    const uint64_t firstDone = trace.where("dump", {{"what", "screen"}})[0]["f"];
    const uint64_t secondDone = trace.where("dump", {{"what", "screen"}})[1]["f"];
    int bursts = 0;
    for (const json& e : trace.where("effect", {{"op", "play"}, {"file", "particle 1.mp3"}}))
        bursts += e["f"].get<uint64_t>() > firstDone && e["f"].get<uint64_t>() <= secondDone;
    EXPECT_EQ(bursts, 0);

    EXPECT_EQ(screens[2]["eye_shadow_removal_done"], true);
    EXPECT_EQ(trace.lastDump("globals")["eye_shadow_draw"], 4);
}

TEST_F(MakeupLevel, SavedPicturesComeBackOnTheNextVisitAndTheBackKeySavesNothing)
{
    const std::string before = shot("visit1.png"), after = shot("visit2.png");
    const std::string s = enter() + pages(5) + rubLips("@simmple_lip_stick_6.png") + "screenshot " + before + R"(
        tap @Setting_1_1.png
        wait 2.2
        tap @Setting_2_1.png
        wait 3
        tap @LevelImg03.png
        wait 6
        screenshot )" + after + R"(
        dump globals
        wait 1
        back
        wait 2
        dump files
    )";
    const scenario::Trace trace = scenario::run(s);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    // The home button saved the lips once; the back key saved nothing
    EXPECT_EQ(trace.where("file", {{"op", "write"}, {"name", "imageMackUpLipsticaaa.png"}}).size(), 1u);
    EXPECT_TRUE(trace.where("file", {{"op", "write"}, {"name", "imageMackUpblush.png"}}).empty());
    EXPECT_EQ(trace.lastDump("globals")["issave_lipstick"], 0);
    const std::vector<std::string> scenes = trace.scenes();
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "Makeup_view"), 2);
    EXPECT_EQ(scenes.back(), "Level_Screen");

    // The second visit shows the painted lips of the first
    const engine::Image a = load(before), b = load(after);
    ASSERT_FALSE(a.empty() || b.empty());
    for (auto [x, y] : {std::pair<float, float>{372, 384}, {352, 388}, {395, 388}})
        EXPECT_TRUE(near(pixel(a, x, y), pixel(b, x, y), 6)) << x << "," << y;
}

TEST_F(MakeupLevel, TheSavedEyeShadowKeepsOnlyWhatShowsAboveTheEyes)
{
    // The shadow's art reaches down behind the whites of the eyes; the dressed princess draws the
    // saved picture over her eyes, so the part the whites hide here must not be in it
    const fs::path data = fs::temp_directory_path() / ("moonpetal-makeup-shadow-" + std::to_string(::getpid()));
    fs::create_directories(data);
    scenario::Options options;
    options.dataDir = data.string();
    const scenario::Trace trace = scenario::run(enter() + kNextPage + choose("four_item_penle_second_B2.png", "make_up_eye_shadow_3.png") +
                                                    rubEyeShadow("@four_item_penle_second_B1.png") +
                                                    "tap @setting_next.png\nwait 1\n",
                                                options);
    const std::optional<engine::Image> picture = engine::Image::loadPng((data / "imageMackUpeyeshadow.png").string());
    fs::remove_all(data);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    ASSERT_TRUE(picture.has_value());
    // The picture is the level's own space: a point (x, y) is pixel (x, 1023 - y)
    auto alpha = [&](int x, int y) { return int(picture->pixel(x, 1023 - y)[3]); };
    for (int x : {300, 470}) {
        EXPECT_GT(alpha(x, 690), 150) << "the lid, above the eye at x " << x;
        EXPECT_LT(alpha(x, 620), 10) << "behind the white of the eye at x " << x;
    }
}

TEST_F(MakeupLevel, CleanedLipsComeBackWithTheSameLipstickAndBlushShowsOnlyWhereRubbed)
{
    const std::string painted = shot("clean-painted.png"), cleaned = shot("clean-cleaned.png"),
                      repainted = shot("clean-repainted.png"), bareCheek = shot("blush-bare.png"),
                      chosen = shot("blush-chosen.png"), rubbed = shot("blush-rubbed.png");
    const std::string s = enter() + pages(4) + "screenshot " + bareCheek + "\n" +
                          "tap @simple_blush_1.png\nwait 0.6\ntap @right_side_panle_bluseh_4.png\nwait 0.3\n" +
                          "screenshot " + chosen + "\n" + rubBlush("@simple_blush_1.png") + "screenshot " + rubbed +
                          "\n" + kNextPage + rubLips("@simmple_lip_stick_3.png") + "screenshot " + painted + "\n" +
                          stroke("@clener_1.png#4", zigzag(318, 424, 203, 249, 11)) + "screenshot " + cleaned +
                          "\ndump globals\n" + rubLips("@simmple_lip_stick_3.png") + "screenshot " + repainted + "\n";
    const scenario::Trace trace = scenario::run(s);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const engine::Image a = load(painted), b = load(cleaned), c = load(repainted);
    const engine::Image bare = load(bareCheek), pick = load(chosen), blush = load(rubbed);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty() || bare.empty() || pick.empty() || blush.empty());

    // Cleaning takes the colour off but keeps the painted-colour global; the lipstick used before
    // paints its colour again
    EXPECT_EQ(trace.lastDump("globals")["lip_stick_draw"], 3);
    for (auto [x, y] : {std::pair<float, float>{372, 384}, {352, 388}, {395, 388}}) {
        EXPECT_FALSE(near(pixel(a, x, y), pixel(b, x, y), 30)) << x << "," << y;
        EXPECT_TRUE(near(pixel(a, x, y), pixel(c, x, y), 6)) << x << "," << y;
    }
    // A chosen blush shows nothing until it is rubbed in
    for (auto [x, y] : {std::pair<float, float>{245, 440}, {500, 450}}) {
        EXPECT_TRUE(near(pixel(bare, x, y), pixel(pick, x, y), 3)) << x << "," << y;
        EXPECT_FALSE(near(pixel(bare, x, y), pixel(blush, x, y), 8)) << x << "," << y;
    }
}

TEST_F(MakeupLevel, DroppedLashesShowColourOneOfTheirKindAndTheRemoverTakesThemOff)
{
    const scenario::Trace trace = scenario::run(enter() + pages(2) + "drag @eye_lashes_item_3_1.png " + at(372, 500) +
                                                " 30 0.5\nwait 0.3\n" + kNextPage +
                                                "tap @Eye_leshes_panle_img_6.png\nwait 0.3\n"
                                                "tap @Makeup_Previous.png\nwait 0.7\n" +
                                                "drag @eye_lashes_item_3_1.png " + at(372, 500) + " 30 0.5\nwait 0.3\n" +
                                                "dump node choise_second_eye_lehs_1.png\ndump globals\ndump screen\n" +
                                                "drag @clener_1.png#2 " + at(372, 420) + " 30 0.5\nwait 0.3\n" +
                                                "dump node choise_second_eye_lehs_1.png\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> lashes = trace.where("dump", {{"what", "node"}});
    ASSERT_EQ(lashes.size(), 2u);
    EXPECT_EQ(lashes[0]["data"].size(), 1u);
    // The remover takes them off the eyes; the globals keep the kind and colour
    EXPECT_EQ(lashes[1]["data"].size(), 0u);
    EXPECT_EQ(trace.lastDump("globals")["choise_eye_lesh"], 6);
    EXPECT_EQ(trace.lastDump("globals")["manageEyeLances"], 6);  // a drop leaves the colour global alone
    EXPECT_EQ(trace.lastDump("screen")["marks"]["false_lashes"], true);
    EXPECT_EQ(trace.lastDump("screen")["drag"], "none");
}

TEST_F(MakeupLevel, AnUnreadableSavedPictureIsSkipped)
{
    // A damaged lips picture from an earlier run; the lips painted now are left by the back key,
    // which saves nothing, so the next visit reads the damaged file
    const fs::path data = fs::temp_directory_path() / ("moonpetal-makeup-data-" + std::to_string(::getpid()));
    fs::create_directories(data);
    std::FILE* file = std::fopen((data / "imageMackUpLipsticaaa.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a picture", file);
    std::fclose(file);
    scenario::Options options;
    options.dataDir = data.string();
    const scenario::Trace trace = scenario::run(enter() + pages(5) + rubLips("@simmple_lip_stick_2.png") + R"(
        wait 3
        back
        wait 3
        tap @LevelImg03.png
        wait 6
        dump screen
        screenshot )" + shot("damaged.png") + "\n", options);
    fs::remove_all(data);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<std::string> scenes = trace.scenes();
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "Makeup_view"), 2);
    EXPECT_EQ(trace.lastDump("screen")["current_page"], 1);
    EXPECT_TRUE(trace.where("file", {{"op", "write"}}).empty());
}

TEST_F(MakeupLevel, AToolLetGoWhileTheChoicePanelArrivesIsPutBack)
{
    // The blush brush opens its panel, which switches touch off for 0.5 s: the quick release is
    // never delivered. The next touch puts the brush back instead of painting with it.
    const scenario::Trace trace = scenario::run(enter() + pages(4) + R"(
        tap @simple_blush_1.png
        wait 0.6
        dump screen
        tap @right_side_panle_bluseh_2.png
        wait 0.3
        dump screen
        dump node simple_blush_1.png
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]["drag"], "blush");
    EXPECT_EQ(screens[1]["drag"], "none");
    EXPECT_EQ(screens[1]["blush_colour"], 2);
    EXPECT_EQ(screens[1]["settingPanel"]["visible"], true);
    const json tool = trace.lastDump("node");
    ASSERT_EQ(tool.size(), 1u);
    EXPECT_NEAR(tool[0]["pos"][0].get<double>(), 387.08, 0.01);
}

// A lipstick held by one finger (before its first move, while the gear still shows) when another
// opens the settings panel goes back to its place.
TEST_F(MakeupLevel, ADraggedToolGoesBackWhenAnotherFingerOpensTheSettings)
{
    const scenario::Trace trace = scenario::run(enter() + pages(5) + R"(
        down @simmple_lip_stick_3.png
        dump screen
        tap @Setting_1_1.png finger 1
        wait 0.2
        dump screen
        dump node simmple_lip_stick_3.png
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]["drag"], "simple_lipstick");
    EXPECT_EQ(screens[1]["drag"], "none");
    EXPECT_TRUE(screens[1]["settingPanel"]["open"]);
    const json lipstick = trace.lastDump("node");
    ASSERT_EQ(lipstick.size(), 1u);
    EXPECT_NEAR(lipstick[0]["pos"][0].get<double>(), 285.18 + 51 * 2, 0.01);
}

// While a lipstick is dragged, the brush that paints sits under the middle of its tip (the top
// edge of its picture), so the colour appears where the child sees the lipstick touch.
TEST_F(MakeupLevel, ADraggedLipstickPaintsUnderItsTip)
{
    const scenario::Trace trace = scenario::run(enter() + pages(5) + "down @simmple_lip_stick_3.png\nmove " +
                                                at(360, 250) + "\nmove " + at(372, 262) +
                                                // a last step short enough for one dab, at the finger
                                                "\nmove " + at(373.5f, 262) + "\ndump node simmple_lip_stick_3.png\ndump node close.png\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> nodes = dumps(trace, "node");
    ASSERT_EQ(nodes.size(), 2u);
    ASSERT_EQ(nodes[0].size(), 1u);
    const json& box = nodes[0][0]["box"];
    const double tipX = box[0].get<double>() + box[2].get<double>() / 2, tipY = box[1].get<double>() + box[3].get<double>();
    // The brushes are the half-size copies; the lip brush is the only one on the frame
    int brushes = 0;
    for (const json& node : nodes[1]) {
        const json& b = node["box"];
        const double x = b[0].get<double>() + b[2].get<double>() / 2, y = b[1].get<double>() + b[3].get<double>() / 2;
        if (node["scale"][0].get<double>() != 0.5 || x > 768 || y > 1024) continue;
        ++brushes;
        EXPECT_NEAR(x, tipX, 0.5);
        EXPECT_NEAR(y, tipY, 0.5);
    }
    EXPECT_EQ(brushes, 1);
}

// The back key while a finger drags a lipstick: the drag ends and the lipstick is home before the
// level fades out.
TEST(MakeupHeldTools, TheBackKeyEndsADrag)
{
    LevelRig rig(scenario::resourceFolder());
    Makeup_view* makeup = rig.enter<Makeup_view>(3);
    rig.frames(4 * 60);
    auto centre = [&](const char* picture) {
        const std::vector<const engine::Node*> nodes = runner::nodesWithPicture(*rig.scene, picture);
        return nodes.empty() ? engine::Vec2{-1, -1} : runner::worldBox(*nodes.front()).center();
    };
    for (int i = 0; i < 5; ++i) {
        rig.down(centre("Makeup_next.png"));
        rig.up(centre("Makeup_next.png"));
        rig.frames(30);
    }
    ASSERT_EQ(makeup->state().current_page, 6);
    rig.down(centre("simmple_lip_stick_3.png"));
    rig.move({380, 300});
    ASSERT_EQ(makeup->state().drag, MakeupDrag::SimpleLipstick);
    rig.director().backKeyPressed();
    rig.frames(1);
    EXPECT_EQ(makeup->state().drag, MakeupDrag::None);
}

TEST_F(MakeupLevel, TheSharedPictureLeavesThePanelsOutAndTheyComeBack)
{
    const fs::path data = fs::temp_directory_path() / ("moonpetal-makeup-share-" + std::to_string(::getpid()));
    fs::create_directories(data);
    scenario::Options options;
    options.dataDir = data.string();
    const scenario::Trace trace = scenario::run(enter() + choose("fist_item_panle_lense.png", "make_up_panle_lanse_2.png") + R"(
        tap @Setting_1_1.png
        wait 2.2
        tap @Setting_5_1.png
        wait 0.2
        dump node next_right_btn.png
        dump node Makeup_next.png
    )", options);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    ASSERT_FALSE(trace.first("file", {{"op", "write"}, {"name", "Image_Save.png"}}).is_null());
    const engine::Image picture = load((data / "Image_Save.png").string());
    fs::remove_all(data);
    ASSERT_EQ(picture.height(), 1112);
    // The unsquashed level: a level point (x, y) is picture pixel (x, y) from the bottom. Where the
    // right panel's down button and the bottom panel's next button stand (beside their white
    // arrows), the picture shows what is behind them, not their purple.
    for (auto [x, y] : {std::pair<int, int>{702, 328}, {689, 96}}) {
        const uint8_t* p = picture.pixel(x, 1111 - y);
        EXPECT_FALSE(p[0] < 200 && p[1] < 110 && p[2] > 150) << x << "," << y;
    }
    for (const json& e : trace.where("dump", {{"what", "node"}})) {
        ASSERT_EQ(e["data"].size(), 1u);
        EXPECT_EQ(e["data"][0]["visible"], true) << e["name"];
    }
}

TEST_F(MakeupLevel, EachMarkLeftUndoneHoldsTheCelebrationBackUntilItIsDone)
{
    // Every task of the playthrough left out in turn, then done last from the ninth page; the lash
    // colour and the ear rings are not asked for, so leaving them out still celebrates.
    const std::vector<MakeupTask> tasks = makeupTasks();
    const std::string check = "wait 0.5\ndump screen\ndump node setting_next.png\n";
    for (size_t i = 0; i < tasks.size(); ++i) {
        const MakeupTask& task = tasks[i];
        SCOPED_TRACE(task.mark.empty() ? "task " + std::to_string(i + 1) + " (not asked for)" : task.mark);
        const scenario::Trace trace = scenario::run(enter() + playTasks(tasks, i) + check + turnPages(9, task.page) +
                                                    task.script + check);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const std::vector<json> screens = trace.where("dump", {{"what", "screen"}});
        ASSERT_EQ(screens.size(), 2u);
        const long level = trace.first("scene", {{"class", "Makeup_view"}})["f"];
        const Celebration before = celebrationIn(trace, level, 0, "");
        if (task.mark.empty()) {
            EXPECT_TRUE(screens[0]["data"]["complete"]);
            EXPECT_TRUE(before.once() && before.nextPulsing);
            continue;
        }
        for (const auto& [name, set] : screens[0]["data"]["marks"].items()) EXPECT_EQ(set, name != task.mark) << name;
        EXPECT_FALSE(screens[0]["data"]["complete"]);
        EXPECT_TRUE(before.none());
        EXPECT_TRUE(screens[1]["data"]["complete"]);
        const Celebration after = celebrationIn(trace, screens[0]["f"], 1, "");
        EXPECT_TRUE(after.once()) << after.bursts << " bursts";
        EXPECT_TRUE(after.nextPulsing);
    }
}
