// The flower bath's rules one at a time: its completion with each task left undone in turn, and
// each tool gate used before and after it opens.
//
// The robot playthrough (tests/scenarios) is cut into the gestures of its tools, so that a run can
// leave one tool's work out, end the level's pages without it, and then go back and do it last.
#include "celebration.h"
#include "scenario.h"

#include "app/screen_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

class BathRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerScreen(ScreenId::Home, [] { return createScreenScene(ScreenId::LevelScreen); });
    }
    void TearDown() override { restoreBuiltInScreens(); }
};

const std::string kToBath = "launch\nwait 1.2\ntap @LevelImg01.png\nwait 9.5\n";
const std::string kFinalLine = "I AM FEELING VERY GOOD NOW.mp3";

// The playthrough's gestures by tool (1 to 17), each with the waits that follow it, and the page
// turns in order (key 0).
struct Playthrough {
    std::map<int, std::string> tools;
    std::vector<int> order;  // tools and page turns (0) in the script's order

    static Playthrough read()
    {
        std::ifstream in(std::string(MOONPETAL_SCENARIOS) + "/bath_playthrough.script");
        Playthrough p;
        std::string line, turn;
        int current = -1;
        // The route from launch comes before the bath's own part.
        while (std::getline(in, line) && line != "# Arrival") {
        }
        while (std::getline(in, line)) {
            line.erase(0, line.find_first_not_of(' '));
            if (line.empty() || line[0] == '#' || line.rfind("dump", 0) == 0) continue;
            const size_t tool = line.find("@Fb_Tool");
            if (tool != std::string::npos && line.rfind("move", 0) != 0) {
                current = std::stoi(line.substr(tool + 8));
                p.order.push_back(current);
            } else if (line.rfind("tap @Ci_next.png", 0) == 0) {
                current = 0;
                p.order.push_back(0);
                turn.clear();
            }
            (current == 0 ? turn : p.tools[current]) += line + "\n";
        }
        p.turn = turn;
        return p;
    }

    // The whole playthrough but the gestures of `without`.
    std::string except(const std::set<int>& without) const
    {
        std::string script;
        for (int step : order)
            if (step == 0) script += turn;
            else if (!without.count(step)) script += tools.at(step);
        return script;
    }

    std::string turn;  // a page turn with its wait
};

// Tool numbers of the fifteen tasks (the three shampoo bottles share task 8; the robot uses the
// first).
int taskOfTool(int tool)
{
    static const std::map<int, int> tasks = {{1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},  {7, 7},  {8, 8},
                                             {11, 9},  {12, 10}, {13, 11}, {14, 12}, {15, 15}, {16, 13}, {17, 14}};
    return tasks.at(tool);
}

TEST_F(BathRules, EachTaskLeftUndoneHoldsTheCelebrationBackUntilItIsDone)
{
    // Leaving a tool out also leaves out the tools its gate holds back (a towel needs its shower,
    // the rinse its conditioner). Going back to the tool's page resets that page's towels and mask,
    // so a page-3 or page-4 task is redone with the tools before it on its page.
    struct Case {
        int task;
        std::set<int> leftOut;  // tools
        int page;
        std::vector<int> doneLast;  // tools, after going back to `page`
    };
    const std::vector<Case> cases = {
        {1, {1}, 1, {1}},      {2, {2}, 1, {2}},      {3, {3}, 1, {3}},
        {4, {4}, 1, {4}},      {5, {5}, 2, {5}},      {6, {6}, 2, {6}},
        {7, {7}, 2, {7}},      {8, {8}, 3, {8}},      {9, {11, 12}, 3, {11, 12}},
        {10, {12}, 3, {11, 12}}, {11, {13, 14, 15}, 4, {13, 14, 15}}, {12, {14, 15}, 4, {13, 14, 15}},
        {15, {15}, 4, {13, 14, 15}}, {13, {16}, 5, {16}},  {14, {17}, 5, {17}},
    };
    const Playthrough robot = Playthrough::read();
    ASSERT_EQ(robot.order.size(), 19u);

    for (const Case& c : cases) {
        SCOPED_TRACE("task " + std::to_string(c.task) + " left undone");
        std::string last;
        for (int page = 5; page > c.page; --page) last += "tap @Ci_previous.png\nwait 1.2\n";
        for (int tool : c.doneLast) last += robot.tools.at(tool);
        const scenario::Trace trace = scenario::run(kToBath + robot.except(c.leftOut) +
                                                    "wait 3\ndump screen\ndump node setting_next.png\n" + last +
                                                    "wait 3\ndump screen\ndump node setting_next.png\n");
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

        const std::vector<json> screens = trace.where("dump", {{"what", "screen"}});
        ASSERT_EQ(screens.size(), 2u);
        std::vector<bool> expected(15, true);
        for (int tool : c.leftOut) expected[taskOfTool(tool) - 1] = false;
        EXPECT_EQ(screens[0]["data"]["tasks"], json(expected));
        EXPECT_FALSE(screens[0]["data"]["celebrated"]);
        const long bath = trace.first("scene", {{"class", "Flower_Bath"}})["f"];
        EXPECT_TRUE(celebrationIn(trace, bath, 0, kFinalLine).none());

        EXPECT_EQ(screens[1]["data"]["tasks"], json(std::vector<bool>(15, true)));
        EXPECT_TRUE(screens[1]["data"]["celebrated"]);
        const Celebration after = celebrationIn(trace, screens[0]["f"], 1, kFinalLine);
        EXPECT_TRUE(after.once()) << after.finalLines << " final lines, " << after.bursts << " bursts";
        EXPECT_TRUE(after.nextPulsing);
    }
}

struct StepCase {
    const char* name;
    std::string script;  // after the bath has opened; `dump screen` where `screens` are checked
    std::vector<json> screens;
};

void playSteps(const std::vector<StepCase>& cases)
{
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario::Trace trace = scenario::run(kToBath + c.script);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const std::vector<json> screens = trace.where("dump", {{"what", "screen"}});
        ASSERT_EQ(screens.size(), c.screens.size());
        for (size_t i = 0; i < screens.size(); ++i)
            EXPECT_TRUE(shows(screens[i]["data"], c.screens[i])) << "dump " << i + 1;
    }
}

TEST_F(BathRules, GatedToolsDoNothingUntilTheirGateOpensAndThenWork)
{
    const Playthrough robot = Playthrough::read();
    auto pages = [&](int turns) {
        std::string s;
        for (int i = 0; i < turns; ++i) s += robot.turn;
        return s;
    };
    const auto& tool = robot.tools;
    auto fromRest = [](std::string gesture) {
        const std::string icon = "@Fb_Tool17.png";
        return gesture.replace(gesture.find(icon), icon.size(), "515 60");
    };
    playSteps({
        {"the page-3 towel before its shower",
         pages(2) + tool.at(8) + tool.at(12) + "dump screen\n" + tool.at(11) + tool.at(12) + "dump screen\n",
         {{{"task 10", false}, {"wipe_count", 0}}, {{"task 9", true}, {"task 10", true}}}},
        {"the page-4 towel before its rinse",
         pages(3) + tool.at(13) + tool.at(15) + "dump screen\n" + tool.at(14) + tool.at(15) + "dump screen\n",
         {{{"task 15", false}, {"wipe_count", 0}}, {{"task 12", true}, {"task 15", true}}}},
        {"the rinse before the conditioner",
         pages(3) + tool.at(14) + "dump screen\n" + tool.at(13) + tool.at(14) + "dump screen\n",
         {{{"task 12", false}, {"mask_opacity", 0}}, {{"task 11", true}, {"task 12", true}}}},
        // Placed, the head towel's icon leaves the panel; a page change brings it back and the
        // towel can be wrapped again. Both later tries start where the icon rests on the panel.
        {"the head towel, until it is placed and again after a page change",
         pages(4) + tool.at(17) + "dump screen\n" + fromRest(tool.at(17)) +
             "dump screen\ntap @Ci_previous.png\nwait 1.2\n" + robot.turn + "dump screen\n" + fromRest(tool.at(17)) +
             "dump screen\n",
         {{{"task 14", true}, {"head_towel_placed", true}},
          {{"head_towel_placed", true}},
          {{"page", 5}, {"head_towel_placed", false}},
          {{"head_towel_placed", true}}}},
    });
}

TEST_F(BathRules, QuickRepeatsAreIgnoredUntilTheirLockEnds)
{
    // A second press a few frames before the lock ends does nothing; a few frames after, it works.
    const Playthrough robot = Playthrough::read();
    playSteps({
        {"page arrows, 1 s",
         "tap @Ci_next.png\nwait 0.9\ntap @Ci_next.png\ndump screen\nwait 0.15\ntap @Ci_next.png\ndump screen\n",
         {{{"page", 2}}, {{"page", 3}}}},
        {"a candle tool, 1 s",
         "tap @Fb_Tool2.png\nwait 0.9\ntap @Fb_Tool2.png\ndump screen\nwait 0.15\ntap @Fb_Tool2.png\ndump screen\n",
         {{{"candle_taps", {1, 0, 0}}}, {{"candle_taps", {2, 0, 0}}}}},
        {"a flower pad, 2.2 s after it was picked up",
         robot.turn + "drag @Fb_Tool5.png 300 242.4 20 0.5\nwait 1.6\ndown @Fb_Tool5.png\ndump screen\n"
                      "up @Fb_Tool5.png\nwait 0.2\ndown @Fb_Tool5.png\ndump screen\n",
         {{{"current_tool", 0}}, {{"current_tool", 5}}}},
    });
}

}  // namespace
