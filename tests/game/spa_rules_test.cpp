// The spa level's rules one at a time: its completion with each of the eighteen tasks left undone
// in turn and then done last.
#include "celebration.h"
#include "playthrough.h"
#include "scenario.h"

#include "app/globals.h"
#include "app/screen_registry.h"

#include <gtest/gtest.h>

#include <set>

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

}  // namespace
