// The spa level's rules one at a time: its completion with each of the eighteen tasks left undone
// in turn and then done last, its tool gates and its touch pauses.
#include "celebration.h"
#include "playthrough.h"
#include "scenario.h"
#include "spa_rig.h"

#include "app/globals.h"
#include "app/screen_registry.h"
#include "headless/scene_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

const std::string kFinalLine = "I AM LOOKING MUCH BETTER NOW .mp3";

// Plays `script` in the spa level, which opens at launch in place of the home screen (as the
// level screen's router would open it; the playthrough's own route through the story is left out
// to keep the tables short) and has run for 2 s when `script` starts, as at the end of that route.
scenario::Trace playSpa(const std::string& script)
{
    registerScreen(ScreenId::Home, [] {
        Which_Level = 2;
        return createScreenScene(ScreenId::Spa);
    });
    scenario::Trace trace = scenario::run("launch\nwait 2\n" + script);
    restoreBuiltInScreens();
    return trace;
}

TEST(SpaRules, EachTaskLeftUndoneHoldsTheCelebrationBackUntilItIsDone)
{
    // A task whose flag needs an earlier one (a wash needs its mask, a towel its wash) stays undone
    // with it although its gestures are made. Going back to a page starts its tools afresh, so the
    // task is done last by playing its whole page again.
    struct Case {
        int task;
        std::set<int> undone;  // with the task
    };
    const std::vector<Case> cases = {
        {1, {2, 3}}, {2, {3}},  {3, {}},  {4, {5, 6}},    {5, {6}},  {6, {}},  {7, {8}},  {8, {}},  {9, {10, 11}},
        {10, {11}},  {11, {}},  {12, {13, 14}}, {13, {14}}, {14, {}}, {15, {}}, {16, {}}, {17, {}}, {18, {}},
    };
    const Playthrough robot = Playthrough::read(std::string(MOONPETAL_SCENARIOS) + "/spa_playthrough.script");
    ASSERT_EQ(robot.taskCount(), 18u);

    for (const Case& c : cases) {
        SCOPED_TRACE("task " + std::to_string(c.task) + " left undone");
        const int page = [&] {
            for (const Playthrough::Step& s : robot.steps)
                if (s.task == c.task) return s.page;
            return 0;
        }();
        std::string back;
        for (int p = robot.lastPage(); p > page; --p) back += "tap @Ci_previous.png\nwait 1\n";
        // A pimple left unpopped leaves the cotton bud nothing to clean: both are left out.
        const std::set<int> leftOut = c.task == 7 ? std::set<int>{7, 8} : std::set<int>{c.task};
        const scenario::Trace trace = playSpa(robot.except(leftOut) +
                                                    "wait 2\ndump screen\ndump node setting_next.png\n" + back +
                                                    robot.page(page) + "wait 2\ndump screen\ndump node setting_next.png\n");
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

        const std::vector<json> screens = trace.where("dump", {{"what", "screen"}});
        ASSERT_EQ(screens.size(), 2u);
        std::vector<bool> expected(18, true);
        expected[c.task - 1] = false;
        for (int t : c.undone) expected[t - 1] = false;
        EXPECT_EQ(screens[0]["data"]["tasks"], json(expected));
        EXPECT_FALSE(screens[0]["data"]["completed"]);
        const long spa = trace.first("scene", {{"class", "Spa_View"}})["f"];
        EXPECT_TRUE(celebrationIn(trace, spa, 0, kFinalLine).none());

        EXPECT_EQ(screens[1]["data"]["tasks"], json(std::vector<bool>(18, true)));
        EXPECT_TRUE(screens[1]["data"]["completed"]);
        const Celebration after = celebrationIn(trace, screens[0]["f"], 1, kFinalLine);
        EXPECT_TRUE(after.once()) << after.finalLines << " final lines, " << after.bursts << " bursts";
        EXPECT_TRUE(after.nextPulsing);
    }
}

TEST(SpaRules, GatedToolsDoNothingUntilTheirGateOpensAndThenWork)
{
    // Each page's towel dries only after that page's wash; the cotton bud cleans only popped
    // pimples. The gated tool is used first, then the gate is opened and the tool used again.
    const Playthrough robot = Playthrough::read(std::string(MOONPETAL_SCENARIOS) + "/spa_playthrough.script");
    struct Case {
        const char* name;
        int page;
        std::vector<int> before, after;  // tasks played before the first and the second dump
        json first, second;
    };
    const std::vector<Case> cases = {
        {"the blue mask's towel before its wash", 2, {4, 6}, {5, 6}, {{"task 6", false}}, {{"task 5", true}, {"task 6", true}}},
        {"the cream mask's towel before its wash", 4, {9, 11}, {10, 11}, {{"task 11", false}}, {{"task 10", true}, {"task 11", true}}},
        {"the cucumbers' towel before their wash", 5, {12, 14}, {13, 14}, {{"task 14", false}}, {{"task 13", true}, {"task 14", true}}},
        {"the cotton bud before the pimples are popped", 3, {8}, {7, 8}, {{"task 8", false}}, {{"task 7", true}, {"task 8", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = robot.turnsTo(c.page);
        for (int t : c.before) script += robot.task(t);
        script += "wait 1\ndump screen\n";
        for (int t : c.after) script += robot.task(t);
        const scenario::Trace trace = playSpa(script + "wait 1\ndump screen\n");
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const std::vector<json> screens = trace.where("dump", {{"what", "screen"}});
        ASSERT_EQ(screens.size(), 2u);
        EXPECT_TRUE(shows(screens[0]["data"], c.first));
        EXPECT_TRUE(shows(screens[1]["data"], c.second));
    }
}

TEST(SpaRules, APageTurnLocksTouchFor0Point7Seconds)
{
    const Playthrough robot = Playthrough::read(std::string(MOONPETAL_SCENARIOS) + "/spa_playthrough.script");
    const scenario::Trace trace = playSpa(
                                                "tap @Ci_next.png\nwait 0.6\ntap @Ci_next.png\ndump screen\n"
                                                "wait 0.15\ntap @Ci_next.png\ndump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> screens = trace.where("dump", {{"what", "screen"}});
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]["data"]["page"], 2);
    EXPECT_EQ(screens[1]["data"]["page"], 3);
}

// The centre of the first node showing `picture`, in screen points.
engine::Vec2 centreOf(const LevelRig& rig, const std::string& picture)
{
    const std::vector<const engine::Node*> nodes = runner::nodesWithPicture(*rig.scene, picture);
    if (nodes.empty()) return {-100, -100};
    const engine::Rect box = runner::worldBox(*nodes.front());
    return {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
}

// Plays the lines of a playthrough in a rig as the runner would (down, move and up one frame
// each, a tap two, waits by frames), stopping right after the first line on which `done` holds.
// Returns whether one did; `finger` is where the finger is still down then, if it is.
bool playUntil(LevelRig& rig, const std::string& lines, const std::function<bool()>& done,
               std::optional<engine::Vec2>* finger = nullptr)
{
    std::istringstream in(lines);
    std::optional<engine::Vec2> down;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string command, target;
        words >> command;
        engine::Vec2 p{};
        if (command == "tap" && line.find('@') != std::string::npos) {
            target = line.substr(line.find('@') + 1);
            target.erase(std::remove(target.begin(), target.end(), '"'), target.end());
            p = centreOf(rig, target);
        } else {
            words >> p.x >> p.y;
        }
        if (command == "down") rig.down(p), down = p;
        else if (command == "move") rig.move(p);
        else if (command == "up") rig.up(p), down.reset();
        else if (command == "tap") rig.down(p), rig.up(p);
        else if (command == "frames") rig.frames(int(p.x));
        else if (command == "wait") rig.frames(int(std::lround(p.x * 60)));
        else ADD_FAILURE() << "a line the rig cannot play: " << line;
        if (done()) {
            if (finger) *finger = down;
            return true;
        }
    }
    return false;
}

TEST(SpaRules, EachFinishedTaskAndALetGoFoundationPauseTouch)
{
    // Every way a task finishes switches touch off for 1 s so that the finishing stroke cannot
    // start the next action; a foundation let go early, for 0.6 s. A page arrow pressed at 85 % of
    // the pause does nothing, one pressed at 110 % turns the page.
    const Playthrough robot = Playthrough::read(std::string(MOONPETAL_SCENARIOS) + "/spa_playthrough.script");
    struct Case {
        const char* name;
        std::string before;  // played through
        std::string until;   // played until `done`
        std::function<bool(const SpaState&)> done;  // the pause has just started
        double pause;
    };
    auto task = [](int n) { return [n](const SpaState& s) { return s.tasks[size_t(n - 1)]; }; };
    // The foundation's stroke cut short: taken, moved a little, let go
    std::string foundation;
    {
        std::istringstream in(robot.task(17));
        std::string line, last;
        for (int n = 0; n < 6 && std::getline(in, line); ++n) foundation += line + "\n", last = line;
        foundation += "up" + last.substr(last.find(' ')) + "\n";
    }
    const std::vector<Case> cases = {
        {"a wash", robot.task(1), robot.task(2), task(2), 1.0},
        {"a towel", robot.task(1) + robot.task(2), robot.task(3), task(3), 1.0},
        {"a mask painted", robot.turnsTo(2), robot.task(4), task(4), 1.0},
        {"the pimples popped", robot.turnsTo(3), robot.task(7), task(7), 1.0},
        {"the marks cleaned", robot.turnsTo(3) + robot.task(7), robot.task(8), task(8), 1.0},
        {"the brow hairs plucked", robot.turnsTo(6), robot.task(16), task(16), 1.0},
        {"the foundation let go", robot.turnsTo(7), foundation,
         [held = false](const SpaState& s) mutable { return (held |= s.foundation == 1) && s.foundation == 0; }, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpaRig rig(scenario::resourceFolder());
        ASSERT_FALSE(playUntil(rig, c.before, [] { return false; }));
        std::optional<engine::Vec2> finger;
        const bool finished = playUntil(rig, c.until, [&] { return c.done(rig.spa->state()); }, &finger);
        ASSERT_TRUE(finished) << "its gestures finish the task";
        // One frame has run since the event that started the pause
        int frames = 1;
        if (finger) rig.up(*finger), ++frames;
        const int page = rig.spa->state().page;
        const std::string arrow = page < 7 ? "Ci_next.png" : "Ci_previous.png";
        const int turned = page < 7 ? page + 1 : page - 1;
        const engine::Vec2 at = centreOf(rig, arrow);
        rig.frames(int(std::lround(0.85 * c.pause * 60)) - frames);
        rig.down(at), rig.up(at);
        EXPECT_EQ(rig.spa->state().page, page) << "pressed at 85 % of the pause";
        rig.frames(int(std::lround(0.25 * c.pause * 60)) - 2);
        rig.down(at), rig.up(at);
        EXPECT_EQ(rig.spa->state().page, turned) << "pressed at 110 % of the pause";
    }
}

}  // namespace
