// The flower bath, played as a child would: the whole level from the level screen to the
// celebration, and the cases where a tool must do nothing, do it once, or wait for its gate.
//
// The level is reached from the level screen through the loading screen; the home screen of these
// runs opens the level screen directly (the story in between is not part of this level).
#include "bath_rig.h"
#include "scenario.h"

#include "app/screen_registry.h"

#include "engine/action_manager.h"
#include "engine/image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;

class BathScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerScreen(ScreenId::Home, [] { return createScreenScene(ScreenId::LevelScreen); });
    }
    void TearDown() override { restoreBuiltInScreens(); }
};

// From launch to the bath with touch on.
const std::string kToBath = R"(
    launch
    wait 1.2
    tap @LevelImg01.png
    wait 9.5
)";

// A playthrough script from its "# Arrival" line on (the route there is the test's own).
std::string readScript(const char* name)
{
    std::ifstream in(std::string(MOONPETAL_SCENARIOS) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t arrival = all.find("\n# Arrival\n");
    return arrival == std::string::npos ? all : all.substr(arrival + 1);
}

// A screen point for a point of the bath layer (squashed to 0.8 and lowered by 100).
std::string at(float x, float y)
{
    std::ostringstream s;
    s << x << " " << 0.8f * y + 2.4f;
    return s.str();
}

std::vector<json> screens(const scenario::Trace& trace)
{
    std::vector<json> data;
    for (const json& e : trace.where("dump", {{"what", "screen"}})) data.push_back(e["data"]);
    return data;
}

// Sounds started by the bath (after its scene began).
size_t plays(const scenario::Trace& trace, const char* file)
{
    const json start = trace.first("scene", {{"class", "Flower_Bath"}});
    const double since = start.is_null() ? 0.0 : start["t"].get<double>();
    size_t count = 0;
    for (const json& e : trace.where("effect", {{"op", "play"}, {"file", file}})) count += e["t"].get<double>() >= since;
    return count;
}

TEST_F(BathScenario, RobotPlaysTheWholeLevelAndItCelebratesOnce)
{
    const std::string script = readScript("bath_playthrough.script");
    ASSERT_FALSE(script.empty());
    const scenario::Trace trace = scenario::run(kToBath + script + "wait 5\ndump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    EXPECT_EQ(trace.scenes(), (std::vector<std::string>{"Level_Screen", "LoadinScreen", "Flower_Bath"}));

    // Each page's tasks are done when it is left
    const std::vector<json> pages = screens(trace);
    ASSERT_EQ(pages.size(), 6u);
    const int doneAfterPage[] = {4, 7, 10, 13, 15, 15};
    for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(pages[p]["tasks_done"], doneAfterPage[p]) << "page " << p + 1;
    EXPECT_EQ(pages[4]["tasks"], json(std::vector<bool>(15, true)));
    EXPECT_TRUE(pages.back()["celebrated"]);

    // The final line once, the phase burst, and the next button pulsing for good
    EXPECT_EQ(plays(trace, "I AM FEELING VERY GOOD NOW.mp3"), 1u);
    EXPECT_EQ(plays(trace, "particle 2.mp3"), 1u);
    EXPECT_EQ(plays(trace, "THAT'S BETTER .mp3"), 1u);
    const std::vector<json> next = trace.where("dump", {{"what", "node"}});
    ASSERT_EQ(next.size(), 2u);
    EXPECT_GE(next[0]["data"][0]["actions"], 1);
    EXPECT_GE(next[1]["data"][0]["actions"], 1);
    EXPECT_NE(next[0]["data"][0]["scale"], next[1]["data"][0]["scale"]);
}

TEST_F(BathScenario, FourteenTasksNeverComplete)
{
    // Everything but the head towel
    std::string script = readScript("bath_playthrough.script");
    script = script.substr(0, script.find("drag @Fb_Tool17.png"));
    const scenario::Trace trace = scenario::run(kToBath + script + "wait 10\ndump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const json last = screens(trace).back();
    EXPECT_EQ(last["tasks_done"], 14);
    EXPECT_FALSE(last["celebrated"]);
    EXPECT_EQ(plays(trace, "I AM FEELING VERY GOOD NOW.mp3"), 0u);
    EXPECT_EQ(plays(trace, "particle 2.mp3"), 0u);
}

TEST_F(BathScenario, ArrowsAreDeadAtTheEndsAndForASecondAfterAPress)
{
    const scenario::Trace trace = scenario::run(kToBath + R"(
        tap @Ci_previous.png
        wait 0.1
        dump screen
        tap @Ci_next.png
        wait 0.3
        tap @Ci_next.png
        dump screen
        wait 1.1
        tap @Ci_next.png
        wait 1.1
        tap @Ci_next.png
        wait 1.1
        tap @Ci_next.png
        wait 1.1
        dump screen
        tap @Ci_next.png
        wait 1.1
        dump screen
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> s = screens(trace);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0]["page"], 1);
    EXPECT_EQ(s[1]["page"], 2);
    EXPECT_EQ(s[2]["page"], 5);
    EXPECT_EQ(s[3]["page"], 5);
    EXPECT_EQ(plays(trace, "Other button.mp3"), 4u);
}

TEST_F(BathScenario, CandleToolTappedTwiceLightsThenPutsOutAndSparklesOnce)
{
    const scenario::Trace trace = scenario::run(kToBath + R"(
        tap @Fb_Tool2.png
        wait 0.5
        dump node fb_greencandel1.png
        tap @Fb_Tool2.png
        wait 0.6
        dump screen
        tap @Fb_Tool2.png
        wait 0.5
        dump node fb_greencandel1.png
        dump screen
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> candle = trace.where("dump", {{"what", "node"}});
    ASSERT_EQ(candle.size(), 2u);
    EXPECT_FLOAT_EQ(candle[0]["data"][0]["scale"][1].get<float>(), 1.0f);
    EXPECT_FLOAT_EQ(candle[1]["data"][0]["scale"][1].get<float>(), 0.0f);
    const std::vector<json> s = screens(trace);
    EXPECT_EQ(s[0]["candle_taps"][0], 1);  // the tap within 1 s was ignored
    EXPECT_EQ(s[1]["candle_taps"][0], 2);
    EXPECT_TRUE(s[1]["tasks"][1]);
    // Both sparkle points of the pair, on the first lighting only
    EXPECT_EQ(plays(trace, "particle 1.mp3"), 2u);
}

TEST_F(BathScenario, LeavesLeftOnAPageChangeCanStillBeSweptOff)
{
    // Four leaves, a round trip to page 2, then the other four
    const scenario::Trace trace = scenario::run(kToBath + "down @Fb_Tool1.png\n" +
                                                "move " + at(481, 521) + "\nmove " + at(659, 411) + "\n" +
                                                "move " + at(693, 534) + "\nmove " + at(406, 422) + "\n" +
                                                "up " + at(406, 422) + R"(
        wait 1.1
        tap @Ci_next.png
        wait 1.1
        tap @Ci_previous.png
        wait 1.2
        down @Fb_Tool1.png
    )" + "move " + at(436, 768) + "\nmove " + at(682, 686) + "\nmove " + at(643, 824) + "\nmove " +
                                                at(511, 857) + "\nup " + at(511, 857) + "\nwait 0.3\ndump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const json s = screens(trace).back();
    EXPECT_EQ(s["leaf_flags"], json(std::vector<bool>(8, false)));
    EXPECT_TRUE(s["tasks"][0]);
    EXPECT_EQ(plays(trace, "THAT'S BETTER .mp3"), 1u);
}

TEST_F(BathScenario, ACandleLitRightAfterTheLastLeafIsHeardAloneOverThatsBetter)
{
    // The leaves swept off, then at once a candle pair: its prompt (one chance in three, so over
    // several seeds) must cut "THAT'S BETTER" rather than speak over it.
    std::string sweep = readScript("bath_playthrough.script");
    sweep = sweep.substr(0, sweep.find("wait 0.5"));
    auto isVoice = [](const std::string& file) { return file.size() > 2 && std::isupper(file[0]) && std::isupper(file[1]); };
    int prompted = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        scenario::Options options;
        options.seed = seed;
        const scenario::Trace trace =
            scenario::run(kToBath + sweep + "wait 0.5\ntap @Fb_Tool2.png\ndump audio\n", options);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        ASSERT_EQ(plays(trace, "THAT'S BETTER .mp3"), 1u) << "seed " << seed;
        prompted += plays(trace, "ARRANGE THE CANDLES NICELY .mp3") > 0;
        std::vector<std::string> voices;
        const json audio = trace.lastDump("audio");
        for (const json& e : audio["effects"])
            if (isVoice(e["file"])) voices.push_back(e["file"]);
        EXPECT_LE(voices.size(), 1u) << "seed " << seed << ": " << json(voices).dump();
    }
    EXPECT_GT(prompted, 0) << "no seed gave the candle prompt";
}

TEST_F(BathScenario, FlowerReleasedOutsideTheTubGoesBackAndASecondColourReplacesTheFirst)
{
    const scenario::Trace trace = scenario::run(kToBath + "tap @Ci_next.png\nwait 1.2\n" +
                                                "drag @Fb_Tool5.png " + at(170, 190) + " 10 0.3\n" +
                                                "wait 0.2\ndump node Fb_blue-flower.png\ndump screen\n" +
                                                "wait 2.2\ndrag @Fb_Tool5.png " + at(300, 300) + " 10 0.3\n" +
                                                "wait 1\ndrag @Fb_Tool6.png " + at(400, 300) + " 10 0.3\n" +
                                                "wait 1\ndump node Fb_waterD-back.png\ndump node Fb_waterB-back.png\n" +
                                                "dump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> nodes = trace.where("dump", {{"what", "node"}});
    ASSERT_EQ(nodes.size(), 3u);
    // The pick (drawn last of the blue flowers) is back on its pad at scale 0
    const json pick = nodes[0]["data"].back();
    EXPECT_EQ(pick["scale"], json({0.0, 0.0}));
    EXPECT_EQ(pick["pos"], json({180.0, 132.0}));
    const std::vector<json> s = screens(trace);
    EXPECT_FALSE(s[0]["tasks"][4]);
    EXPECT_EQ(nodes[1]["data"][0]["opacity"], 0);
    EXPECT_EQ(nodes[2]["data"][0]["opacity"], 255);
    EXPECT_TRUE(s[1]["tasks"][4]);
    EXPECT_TRUE(s[1]["tasks"][5]);
}

// Page 3 reached, the pink bottle in hand.
const std::string kShampooInHand = kToBath + "tap @Ci_next.png\nwait 1.1\ntap @Ci_next.png\nwait 1.2\n" +
                                   "down @Fb_Tool8.png\n";

TEST_F(BathScenario, ShampooFoamsOnlyStrictlyBetweenTheEdgesAndCountsOneAnchorPerWindow)
{
    // Anchors at x 211 and 192 lie outside; then two anchors inside within one sound window
    const scenario::Trace trace = scenario::run(kShampooInHand + "move " + at(211, 469) + "\nmove " +
                                                at(192, 411) + "\nup " + at(192, 411) + "\ndump screen\n" +
                                                "down " + at(495, 440) + "\nmove " + at(495, 440) + "\nmove " +
                                                at(489, 500) + "\nup " + at(489, 500) + "\ndump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> s = screens(trace);
    EXPECT_EQ(s[0]["foam_blob_count"], 0);
    EXPECT_FALSE(s[0]["tasks"][7]);
    EXPECT_EQ(s[1]["foam_blob_count"], 2);
    EXPECT_EQ(s[1]["counted_anchor_count"], 1);
    EXPECT_TRUE(s[1]["tasks"][7]);
    EXPECT_EQ(plays(trace, "shampoo rub.mp3"), 1u);
}

// Shower moves that each wet exactly one new drop: the wet box (162 x 162, centred 80 left of and
// 30 above the finger) placed so that it meets that drop and no other drop still dry.
std::vector<std::string> showerOneDropAtATime()
{
    auto dropBox = [](engine::Vec2 home) { return engine::Rect{home.x - 15, home.y - 20, 30, 40}; };
    std::vector<bool> wet(bath::kDropCount, false);
    std::vector<std::string> moves;
    for (int step = 0; step < bath::kDropCount; ++step) {
        bool placed = false;
        for (int d = 0; d < bath::kDropCount && !placed; ++d) {
            if (wet[d]) continue;
            for (int oy = -95; oy <= 95 && !placed; oy += 5) {
                for (int ox = -95; ox <= 95 && !placed; ox += 5) {
                    const engine::Vec2 centre{bath::kDropHomes[d].x + ox, bath::kDropHomes[d].y + oy};
                    const engine::Rect box{centre.x - 81, centre.y - 81, 162, 162};
                    int met = 0;
                    for (int o = 0; o < bath::kDropCount; ++o)
                        met += !wet[o] && box.intersectsRect(dropBox(bath::kDropHomes[o]));
                    if (met != 1 || !box.intersectsRect(dropBox(bath::kDropHomes[d]))) continue;
                    wet[d] = placed = true;
                    moves.push_back("move " + at(centre.x + 80, centre.y - 30) + "\n");
                }
            }
        }
        EXPECT_TRUE(placed) << "no single-drop place at step " << step;
    }
    return moves;
}

std::string showerSteps(int count)
{
    const std::vector<std::string> moves = showerOneDropAtATime();
    std::string text;
    for (int i = 0; i < count; ++i) text += moves[i];
    return text;
}

TEST_F(BathScenario, ShowerCompletesOnTheTwentiethDropAndTheTowelWipesOneDropPerMove)
{
    const scenario::Trace trace = scenario::run(
        kShampooInHand + "move " + at(495, 440) + "\nmove " + at(511, 559) + "\nup " + at(511, 559) + "\n" +
        "wait 0.3\ndown @Fb_Tool11.png\n" + showerSteps(19) + "dump screen\n" + showerSteps(20).substr(showerSteps(19).size()) + "dump screen\n" +
        "up " + at(400, 400) + "\nwait 0.3\ndown @Fb_Tool12.png\nmove " + at(300, 830) + "\ndump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> s = screens(trace);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0]["wet_drop_count"], 19);
    EXPECT_FALSE(s[0]["tasks"][8]);
    EXPECT_TRUE(s[1]["tasks"][8]);
    EXPECT_EQ(s[1]["foam_blobs_on_screen"], json({0, 0, 0}));
    EXPECT_EQ(s[1]["foam_blob_count"], 0);
    EXPECT_EQ(s[1]["drops_shown"], 20);
    // One move over several drops wipes only the first of them
    EXPECT_EQ(s[2]["wipe_count"], 1);
    EXPECT_EQ(s[2]["drops_shown"], 19);
}

TEST_F(BathScenario, ShowerWaitsUntilItsIconHasFlownIn)
{
    // Page 3 has just opened: the shower's icon is still on its way to the panel
    const std::string zone = at(491, 45);
    const scenario::Trace trace = scenario::run(kToBath + "tap @Ci_next.png\nwait 1.1\ntap @Ci_next.png\nwait 0.05\n" +
                                                "down " + zone + "\ndump screen\nup " + zone + "\nwait 1.2\n" +
                                                "down " + zone + "\nwait 1\ndump screen\ndump node Fb_Tool11.png\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> s = screens(trace);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]["current_tool"], 0);
    EXPECT_EQ(s[1]["current_tool"], 11);
    // In hand, the icon stays parked rather than landing on the panel
    const json icon = trace.where("dump", {{"what", "node"}}).at(0)["data"][0];
    EXPECT_GT(icon["pos"][0].get<float>(), 5000.0f);
}

TEST_F(BathScenario, TowelBeforeItsShowerAndRinseBeforeConditioningDoNothing)
{
    const scenario::Trace trace = scenario::run(
        kToBath + "tap @Ci_next.png\nwait 1.1\ntap @Ci_next.png\nwait 1.2\n" + "down @Fb_Tool12.png\n" +
        "move " + at(300, 830) + "\nup " + at(300, 830) + "\ndump screen\n" +
        "wait 0.2\ntap @Ci_next.png\nwait 1.2\ndown @Fb_Tool14.png\n" + "move " + at(575, 360) + "\nmove " +
        at(470, 700) + "\nmove " + at(330, 700) + "\nup " + at(330, 700) + "\ndump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> s = screens(trace);
    EXPECT_EQ(s[0]["current_tool"], 0);
    EXPECT_EQ(s[0]["wipe_count"], 0);
    EXPECT_EQ(s[1]["mask_opacity"], 0);
    EXPECT_FALSE(s[1]["tasks"][11]);
    EXPECT_FALSE(s[1]["tasks"][14]);
}

TEST_F(BathScenario, ConditionerCompletesOnTheFourteenthNewAnchor)
{
    // One anchor per move, each twice (the second time adds nothing)
    std::string moves;
    for (int k = 0; k < 16; ++k) {
        const engine::Vec2 a = bath::kFoamAnchors[k];
        moves += "move " + at(a.x + 100, a.y - 10) + "\nmove " + at(a.x + 100, a.y - 10) + "\ndump screen\n";
    }
    const scenario::Trace trace = scenario::run(kToBath + "tap @Ci_next.png\nwait 1.1\ntap @Ci_next.png\nwait 1.1\n" +
                                                "tap @Ci_next.png\nwait 1.2\ndown @Fb_Tool13.png\n" + moves);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> s = screens(trace);
    size_t done = 0;
    while (done < s.size() && !s[done]["tasks"][10].get<bool>()) ++done;
    ASSERT_LT(done, s.size());
    ASSERT_GT(done, 0u);
    EXPECT_EQ(s[done]["anchors_conditioned"], 14);
    EXPECT_EQ(s[done]["mask_opacity"], 255);
    EXPECT_EQ(s[done - 1]["anchors_conditioned"], 13);
    EXPECT_EQ(s[done - 1]["mask_opacity"], 195);
    EXPECT_EQ(s[done]["current_tool"], 0);
}

TEST_F(BathScenario, DryerCountsMovesNotTimeAndHeadTowelCanBePlacedAgainAfterPageFour)
{
    const std::string toPage5 = "tap @Ci_next.png\nwait 1.1\ntap @Ci_next.png\nwait 1.1\n"
                                "tap @Ci_next.png\nwait 1.1\ntap @Ci_next.png\nwait 1.5\n";
    const scenario::Trace trace = scenario::run(
        kToBath + toPage5 + "down @Fb_Tool16.png\nwait 3\nup @Fb_Tool17.png\ndump screen\n" +
        "drag @Fb_Tool16.png " + at(400, 700) + " 249 4\ndump screen\n" +
        "wait 0.5\ndrag @Fb_Tool16.png " + at(400, 700) + " 3 0.1\ndump screen\n" + "wait 0.5\ndrag @Fb_Tool17.png " +
        at(390, 740) + " 20 0.5\nwait 1\ndump screen\n" + "tap @Ci_previous.png\nwait 1.2\ndump screen\n" +
        "dump node Fb_hair-wet.png\ntap @Ci_next.png\nwait 1.5\ndrag @Fb_Tool17.png " + at(390, 740) +
        " 20 0.5\nwait 1\ndump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> s = screens(trace);
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0]["dryer_move_count"], 0);
    EXPECT_EQ(s[1]["dryer_move_count"], 249);
    EXPECT_FALSE(s[1]["tasks"][12]);
    EXPECT_TRUE(s[2]["tasks"][12]);
    EXPECT_TRUE(s[3]["head_towel_placed"]);
    EXPECT_TRUE(s[3]["tasks"][13]);
    // Back on page 4: the princess at her normal size, hair shown, towel off
    EXPECT_EQ(s[4]["page"], 4);
    EXPECT_FALSE(s[4]["head_towel_placed"]);
    EXPECT_TRUE(s[4]["tasks"][13]);
    const json hair = trace.where("dump", {{"what", "node"}})[0]["data"][0];
    EXPECT_TRUE(hair["visible"]);
    EXPECT_TRUE(s[5]["head_towel_placed"]);
    // The dryer and the head towel sparkled once each
    EXPECT_EQ(plays(trace, "particle 1.mp3"), 2u);
}

// The held head towel: near the panel a plain cloth above the finger; on the last move before the
// box meets its target the cloth covers the part of her head the wrapped towel then shows on, so
// the towel does not jump when it is placed. The gate fires where it always did.
TEST_F(BathScenario, HeadTowelCoversItsPlaceOnHerHeadJustBeforeItIsWrapped)
{
    const std::string toPage5 = "tap @Ci_next.png\nwait 1.1\ntap @Ci_next.png\nwait 1.1\n"
                                "tap @Ci_next.png\nwait 1.1\ntap @Ci_next.png\nwait 1.5\n";
    const std::string dumps = "dump node \"Fb_towel-use new.png\"\ndump node Fb_towel-head.png\ndump screen\n";
    const scenario::Trace trace = scenario::run(kToBath + toPage5 + "drag @Fb_Tool16.png " + at(400, 700) +
                                                " 260 5\nwait 0.3\ndown @Fb_Tool17.png\nmove 500 150\n" + dumps +
                                                "move 390 398\n" + dumps + "move 390 400\ndump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> nodes = trace.where("dump", {{"what", "node"}});
    const std::vector<json> s = screens(trace);
    ASSERT_EQ(nodes.size(), 4u);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_FALSE(s[0]["head_towel_placed"]);
    EXPECT_FALSE(s[1]["head_towel_placed"]);
    EXPECT_TRUE(s[2]["head_towel_placed"]);

    // Centre and width of a part of a node's world box, the part given in fractions of the box
    struct Part {
        double x, y, w;
    };
    auto part = [](const json& node, double fx, double fy, double fw) {
        const json& b = node["data"][0]["box"];
        const double x = b[0], y = b[1], w = b[2], h = b[3];
        return Part{x + fx * w, y + fy * h, fw * w};
    };
    const Part heldFar = part(nodes[0], bath::kHeadTowelClothCentre.x, bath::kHeadTowelClothCentre.y,
                              bath::kHeadTowelClothWidth);
    EXPECT_NEAR(nodes[0]["data"][0]["scale"][0].get<double>(), 1.0, 1e-6);
    EXPECT_NEAR(heldFar.x, 500 - 39, 1.0);

    const Part cloth = part(nodes[2], bath::kHeadTowelClothCentre.x, bath::kHeadTowelClothCentre.y,
                            bath::kHeadTowelClothWidth);
    const engine::Rect wrapped = bath::kWrappedTowelPart;
    const Part onHead = part(nodes[3], wrapped.getMidX(), wrapped.getMidY(), wrapped.size.width);
    EXPECT_NEAR(cloth.x, onHead.x, 3.0);
    EXPECT_NEAR(cloth.y, onHead.y, 3.0);
    EXPECT_NEAR(cloth.w, onHead.w, 0.05 * onHead.w);
}

// ---- Foam and frame cost ----------------------------------------------------------------------

TEST(BathFoam, RinsingRemovesEveryBlobAndItsPulse)
{
    BathRig rig(scenario::resourceFolder());
    rig.turnPages(2);
    ASSERT_EQ(rig.bath->state().page, 3);
    const size_t idleNodes = rig.director().getActionManager().nodeCount();

    rig.paintFoam(600);
    EXPECT_GE(rig.bath->foamBlobsOnScreen(), 600);
    EXPECT_GE(rig.director().getActionManager().nodeCount(), idleNodes + 600);

    rig.rinse();
    EXPECT_TRUE(rig.bath->state().tasks[8]);
    EXPECT_EQ(rig.bath->foamBlobsOnScreen(), 0);
    rig.frames(120);  // bottles settle, bursts fade
    EXPECT_LE(rig.director().getActionManager().nodeCount(), idleNodes + 30);
}

TEST(BathFoam, EachFoamLayerHoldsAtMostItsCapacity)
{
    BathRig rig(scenario::resourceFolder());
    rig.turnPages(2);
    rig.paintFoam(3 * bath::kFoamLayerCapacity);
    EXPECT_EQ(rig.bath->foamBlobsOnScreen(), 3 * bath::kFoamLayerCapacity);
    // Rubbing on with a full bottle adds nothing more
    rig.down(BathRig::centreOf(rig.bath->getTool(10)));
    for (int i = 0; i < 60; ++i) rig.move(rig.screenOf(bath::kFoamAnchors[i % 10]));
    EXPECT_EQ(rig.bath->foamBlobsOnScreen(), 3 * bath::kFoamLayerCapacity);
}

TEST(BathFoam, AFrameDrawnInBandsOnAnyThreadCountHasTheBytesOfOneThread)
{
    // The busiest frame: foam blobs over the hair, the bottles' bursts and the page, at the design
    // size and at twice it, drawn between frames and by frames that run with the pool attached.
    BathRig rig(scenario::resourceFolder());
    rig.turnPages(2);
    rig.paintFoam(600);
    for (int side : {1, 2}) {
        engine::Image reference(768 * side, 1024 * side);
        rig.director().setDrawThreads(1);
        rig.director().drawScene(reference);
        for (int threads = 2; threads <= 4; ++threads) {
            rig.director().setDrawThreads(threads);
            ASSERT_EQ(rig.director().getDrawThreads(), threads);
            engine::Image frame(768 * side, 1024 * side);
            rig.director().drawScene(frame);
            EXPECT_EQ(std::memcmp(frame.data(), reference.data(), frame.byteSize()), 0)
                << threads << " threads at " << side << "x";
        }
    }
    engine::Image frame(768, 1024), again(768, 1024);
    rig.director().setRenderTarget(&frame);
    rig.frames(3);
    rig.director().setRenderTarget(nullptr);
    rig.director().setDrawThreads(1);
    rig.director().drawScene(again);
    EXPECT_EQ(std::memcmp(frame.data(), again.data(), frame.byteSize()), 0) << "a frame run on 4 threads";
}

// ---- A tool held while another finger acts -------------------------------------------------------

// The shower held by one finger while another turns the page: on the new page it is back on the
// panel, its spray and sound stopped, and nothing is left in the hand; back on its own page it can
// be picked up again.
TEST_F(BathScenario, AToolHeldWhileAnotherFingerTurnsThePageGoesBack)
{
    const std::string zone = at(491, 45);
    const scenario::Trace trace = scenario::run(kToBath + "tap @Ci_next.png\nwait 1.1\ntap @Ci_next.png\nwait 1.5\n" +
                                                "down " + zone + "\nmove " + at(400, 600) + "\nmove " + at(410, 610) + "\n" +
                                                "tap @Ci_next.png finger 1\nwait 0.5\n"
                                                "dump screen\ndump audio\ndump node ph2_face_hower.png\ndump node Fb_Tool11.png\n"
                                                "move " + at(420, 620) + "\nup " + at(420, 620) + "\nwait 1.1\n"
                                                "tap @Ci_previous.png\nwait 1.5\ndown " + zone + "\nmove " + at(400, 600) + "\ndump screen\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> s = screens(trace);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]["page"], 4);
    EXPECT_EQ(s[0]["current_tool"], 0);
    EXPECT_FALSE(s[0]["shower"]["active"]);
    EXPECT_TRUE(s[0]["setting_panel"]["visible"]);
    const json audio = trace.lastDump("audio");
    for (const json& effect : audio["effects"]) EXPECT_NE(effect["file"], "Shower.mp3");
    const std::vector<json> nodes = trace.where("dump", {{"what", "node"}});
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_GT(nodes[0]["data"][0]["pos"][0].get<float>(), 5000.0f) << "the shower head is parked";
    EXPECT_FLOAT_EQ(nodes[1]["data"][0]["pos"][0].get<float>(), bath::kToolPlaces[10].x) << "the icon is home";
    EXPECT_EQ(s[1]["page"], 3);
    EXPECT_EQ(s[1]["current_tool"], 11);
}

// The duster held (before its first move, while the gear still shows) when another finger opens
// the settings panel goes back to its rest.
TEST_F(BathScenario, AToolHeldWhileAnotherFingerOpensTheSettingsGoesBack)
{
    const scenario::Trace trace = scenario::run(kToBath + "wait 1\ndown @Fb_Tool1.png\ndump screen\n"
                                                          "tap @Setting_1_1.png finger 1\nwait 0.2\n"
                                                          "dump screen\ndump node Fb_Tool1.png\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> s = screens(trace);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]["current_tool"], 1);
    EXPECT_EQ(s[1]["current_tool"], 0);
    EXPECT_TRUE(s[1]["setting_panel"]["open"]);
    const json duster = trace.lastDump("node").at(0);
    EXPECT_FLOAT_EQ(duster["pos"][0].get<float>(), bath::kDusterRest.x);
    EXPECT_FLOAT_EQ(duster["pos"][1].get<float>(), bath::kDusterRest.y);
}

// The back key pressed while a finger holds the dryer: the dryer is back on the panel and silent
// before the level fades out.
TEST(BathHeldTools, TheBackKeyPutsTheHeldToolBackBeforeTheLevelLeaves)
{
    BathRig rig(scenario::resourceFolder());
    rig.turnPages(4);
    ASSERT_EQ(rig.bath->state().page, 5);
    rig.down(BathRig::centreOf(rig.bath->getTool(16)));
    rig.move(rig.screenOf({400, 700}));
    rig.move(rig.screenOf({410, 700}));
    ASSERT_EQ(rig.bath->state().current_tool, 16);
    ASSERT_TRUE(rig.bath->state().dryer.active);
    rig.director().backKeyPressed();
    rig.frames(1);
    EXPECT_EQ(rig.bath->state().current_tool, 0);
    EXPECT_FALSE(rig.bath->state().dryer.active);
    EXPECT_EQ(rig.bath->getTool(16)->getPosition(), bath::kToolPlaces[15]);
}

}  // namespace
