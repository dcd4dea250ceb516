// The spa level's rules one at a time: its completion with each of the eighteen tasks left undone
// in turn and then done last.
#include "celebration.h"
#include "playthrough.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using nlohmann::json;

const std::string kFinalLine = "I AM LOOKING MUCH BETTER NOW .mp3";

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
        const scenario::Trace trace = scenario::run(robot.route + robot.except(leftOut) +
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

}  // namespace
