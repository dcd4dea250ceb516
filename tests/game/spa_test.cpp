// The spa level played through the runner: the robot's whole playthrough, the paint surface by its
// pixels, and the edge cases of its tools. Every scenario takes the real route to the level
// (launch, play, the story skipped, the level screen's spa picture).
#include "scenario.h"
#include "spa_rig.h"

#include "engine/action_manager.h"
#include "engine/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct P {
    float x, y;
};

// A point of the spa layer as a script point: the layer is squashed to 0.8 and lowered by 100.
std::string at(P p)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.1f %.1f", p.x, 0.8f * p.y + 2.4f);
    return text;
}

const char* kRoute = R"(
    launch
    wait 3.5
    tap @"main_play.png"
    wait 5
    tap @"story_skip.png"
    wait 3
    tap @"story_skip.png"
    wait 3
    tap @"story_skip.png"
    wait 6
    tap @"story_skip.png"
    wait 6
    tap @"LevelImg02.png"
    wait 6
)";

std::string toPage(int page)
{
    std::string s;
    for (int i = 1; i < page; ++i) s += "tap @\"Ci_next.png\"\nwait 0.8\n";
    return s;
}

// Down at the first point, one move a frame through the rest, up at the last.
std::string stroke(const std::vector<P>& points, bool lift = true)
{
    std::string s = "down " + at(points.front()) + "\n";
    for (size_t i = 1; i < points.size(); ++i) s += "move " + at(points[i]) + "\n";
    if (lift) s += "up " + at(points.back()) + "\n";
    return s;
}

std::vector<P> line(P a, P b, int steps)
{
    std::vector<P> points;
    for (int i = 0; i <= steps; ++i)
        points.push_back({a.x + (b.x - a.x) * float(i) / float(steps), a.y + (b.y - a.y) * float(i) / float(steps)});
    return points;
}

// Rows across a rectangle, left and right in turn.
std::vector<P> zigzag(P from, P to, float dx, float dy)
{
    std::vector<P> points;
    bool right = true;
    for (float y = from.y; y <= to.y; y += dy, right = !right)
        for (float k = 0; k <= (to.x - from.x) / dx; ++k) points.push_back({right ? from.x + k * dx : to.x - k * dx, y});
    return points;
}

std::vector<P> join(std::vector<P> a, const std::vector<P>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The brush's eraser stamps 90 left of and 185 above the touch: these rows put it over the face.
std::vector<P> brushOverFace() { return zigzag({310, 230}, {630, 570}, 14, 20); }

scenario::Trace play(const std::string& script)
{
    scenario::Trace trace = scenario::run(std::string(kRoute) + script);
    EXPECT_EQ(trace.exitStatus, 0) << trace.errors;
    return trace;
}

std::vector<json> dumps(const scenario::Trace& trace, const std::string& what)
{
    std::vector<json> found;
    for (const json& e : trace.where("dump", {{"what", what}})) found.push_back(e["data"]);
    return found;
}

// Plays of a sound since the spa level started (the level screen's tap chimes too), up to `until`.
size_t plays(const scenario::Trace& trace, const std::string& file, double until = 1e9)
{
    const json start = trace.where("scene", {{"class", "Spa_View"}}).back();
    size_t n = 0;
    for (const json& e : trace.where("effect", {{"op", "play"}, {"file", file}}))
        n += e["t"].get<double>() >= start["t"].get<double>() && e["t"].get<double>() <= until;
    return n;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path tempPicture(const std::string& name)
{
    return fs::temp_directory_path() / ("moonpetal-spa-" + std::to_string(::getpid()) + "-" + name);
}

// ---- the robot ----------------------------------------------------------------------------------

TEST(SpaPlaythrough, RobotPlaysAllSevenPagesToTheCelebration)
{
    const scenario::Trace trace =
        scenario::run(readFile(fs::path(MOONPETAL_SCENARIOS) / "spa_playthrough.script"));
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

    const std::vector<std::string> scenes = trace.scenes();
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes.back(), "Spa_View");
    EXPECT_EQ(scenes[scenes.size() - 2], "LoadinScreen");

    const json screen = trace.lastDump("screen");
    EXPECT_EQ(screen["tasksDone"], 18);
    EXPECT_TRUE(screen["completed"]);
    EXPECT_EQ(screen["page"], 7);

    // One celebration: the phase burst's fanfare, the final line last of all the voices
    EXPECT_EQ(plays(trace, "particle 2.mp3"), 1u);
    EXPECT_EQ(plays(trace, "I AM LOOKING MUCH BETTER NOW .mp3"), 1u);
    const std::vector<std::string> files = trace.effectFiles();
    EXPECT_EQ(files.back(), "I AM LOOKING MUCH BETTER NOW .mp3");
    // A tool burst's chime for each task that has one (dark circles: one per eye)
    EXPECT_EQ(plays(trace, "particle 1.mp3"), 18u);

    // The settings panel's next arrow keeps pulsing
    const json next = trace.lastDump("node");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_GE(next[0]["actions"].get<int>(), 1);
}

// ---- the paint surface, by its pixels -----------------------------------------------------------

// How alike two screenshots are inside a rectangle (image rows from the top): the share of pixels
// whose channels all lie within 2 and within 16, and the largest difference.
struct Likeness {
    double within2 = 0, within16 = 0;
    int largest = 0;
};
Likeness compare(const engine::Image& a, const engine::Image& b, int x0, int x1, int y0, int y1)
{
    Likeness l;
    int close = 0, near = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            int worst = 0;
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])));
            close += worst <= 2;
            near += worst <= 16;
            l.largest = std::max(l.largest, worst);
        }
    l.within2 = double(close) / n;
    l.within16 = double(near) / n;
    return l;
}

// The surface is drawn 1:1 in the face's own space and reaches the screen through the face's
// 1.1 x 0.8 stretch, so edges are resampled twice: identical inside, a little soft at the edges.
void expectSameFace(const engine::Image& a, const engine::Image& b, int x0, int x1, int y0, int y1)
{
    const Likeness l = compare(a, b, x0, x1, y0, y1);
    EXPECT_GE(l.within2, 0.95);
    EXPECT_GE(l.within16, 0.99);
    EXPECT_LE(l.largest, 64);
}

TEST(SpaPaint, SurfaceStartsAsTheBareFaceAndEachStampShowsTheMask)
{
    const fs::path bare = tempPicture("bare.png"), surface = tempPicture("surface.png");
    const fs::path before = tempPicture("before.png"), painted = tempPicture("painted.png");
    // Page 7: picking up the foundation builds the surface from the face; the two pictures are
    // taken 3.3 s apart, a whole blink apart, with the hand down on the panel.
    std::string script = toPage(7) + "wait 1\nscreenshot \"" + bare.string() + "\"\n";
    script += "down " + at({242, 127}) + "\nframes 197\nscreenshot \"" + surface.string() + "\"\nup " + at({242, 127}) + "\n";
    // Page 2: a brush stroke along one row of the face
    script += "wait 1\ntap @\"Ci_previous.png\"\nwait 0.8\n";
    for (int i = 0; i < 4; ++i) script += "tap @\"Ci_previous.png\"\nwait 0.8\n";
    script += "dump screen\nscreenshot \"" + before.string() + "\"\n";
    script += stroke(join({{237, 90}}, join(line({420, 380}, {420, 375}, 1), line({420, 375}, {560, 375}, 14))), false);
    script += "screenshot \"" + painted.string() + "\"\n";
    const scenario::Trace trace = play(script);
    EXPECT_EQ(dumps(trace, "screen").back()["page"], 2);

    std::optional<engine::Image> a = engine::Image::loadPng(bare.string()), b = engine::Image::loadPng(surface.string());
    std::optional<engine::Image> c = engine::Image::loadPng(before.string()), d = engine::Image::loadPng(painted.string());
    for (const fs::path& p : {bare, surface, before, painted}) fs::remove(p);
    ASSERT_TRUE(a && b && c && d);

    // The whole face, under the surface, looks as it did without it
    expectSameFace(*a, *b, 170, 560, 1024 - 680, 1024 - 300);

    // Along the stroke (eraser 90 left of, 185 above the touch) the blue mask shows where the
    // skin was; well away from it the face is unchanged
    const int row = 1024 - int(std::lround(0.8f * 560 + 2.4f));
    int revealed = 0;
    for (int x = 340; x <= 420; x += 10) {
        const uint8_t* skin = c->pixel(x, row);
        const uint8_t* mask = d->pixel(x, row);
        EXPECT_GT(int(skin[0]), int(skin[2]) + 20) << "x " << x;
        revealed += int(mask[2]) > int(mask[0]) + 60;
    }
    EXPECT_EQ(revealed, 9);
    expectSameFace(*c, *d, 200, 540, 1024 - 640, 1024 - 600);
}

TEST(SpaPaint, MaskCompleteAt33PointsAndATinyMovePaintsNothing)
{
    const fs::path first = tempPicture("tiny1.png"), second = tempPicture("tiny2.png");
    std::string script = toPage(2);
    // A few points, then a move of one unit: the picture stays the same
    script += stroke(join({{237, 90}}, line({400, 380}, {520, 380}, 12)), false);
    script += "dump screen\nscreenshot \"" + first.string() + "\"\nmove " + at({521, 380}) + "\n";
    script += "screenshot \"" + second.string() + "\"\ndump screen\nup " + at({521, 380}) + "\nwait 0.5\n";
    // Then the whole face
    script += stroke(join({{237, 90}}, brushOverFace())) + "dump screen\ndump node DummyMove.png\n";
    const scenario::Trace trace = play(script);

    std::optional<engine::Image> a = engine::Image::loadPng(first.string()), b = engine::Image::loadPng(second.string());
    fs::remove(first);
    fs::remove(second);
    ASSERT_TRUE(a && b);
    // The brush itself moved by one unit; the face away from it did not change
    const Likeness same = compare(*a, *b, 170, 400, 1024 - 680, 1024 - 300);
    EXPECT_EQ(same.largest, 0);

    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_GT(screens[0]["paintedCount"].get<int>(), 0);
    EXPECT_LE(screens[1]["paintedCount"].get<int>() - screens[0]["paintedCount"].get<int>(), 1);
    EXPECT_TRUE(screens[2]["tasks"][3]);
    EXPECT_EQ(screens[2]["blueBrush"], 2);

    // Done at 33 of the 34 points: exactly one face point was never counted
    int uncounted = 0;
    for (const json& sample : trace.lastDump("node")) uncounted += sample["pos"][0].get<float>() < 5000;
    EXPECT_EQ(uncounted, 1);
    EXPECT_EQ(plays(trace, "particle 1.mp3"), 1u);
}

TEST(SpaPaint, FoundationLetGoEarlyLosesItsProgress)
{
    std::string script = toPage(7);
    script += stroke(join({{242, 127}}, zigzag({250, 370}, {570, 450}, 14, 20)));
    script += "dump screen\nwait 1\ndump screen\n";
    const scenario::Trace trace = play(script);
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_FALSE(screens[0]["tasks"][16]);
    EXPECT_EQ(screens[0]["foundation"], 0);
    EXPECT_FALSE(screens[0]["touchEnabled"]);  // 0.6 s pause after the stroke
    EXPECT_EQ(screens[1]["maskOpacity"], 0);   // the painted foundation faded away
    EXPECT_TRUE(screens[1]["touchEnabled"]);
}

// ---- page 1: soap, shower, towel ----------------------------------------------------------------

// The soap square lies 30 to 10 units left of and 50 to 70 above the touch.
std::vector<P> soapOverFace() { return zigzag({230, 360}, {560, 700}, 16, 18); }
std::vector<P> showerSweep()
{
    std::vector<P> sweep = {{454, 97}};
    for (int k = 0; k < 3; ++k) sweep = join(sweep, zigzag({520, 700}, {760, 1000}, 12, 40));
    return sweep;
}

TEST(SpaPageOne, TasksCountOnceAndLeavingWithBubblesWashesNothing)
{
    std::string script = "tap @\"Spa_panelItem_bot1.png\"\n" + stroke(soapOverFace()) + "dump screen\n";
    // Soap again after the task: more bubbles, no second praise or burst
    script += "tap @\"Spa_panelItem_bot2.png\"\n" + stroke(soapOverFace()) + "dump screen\n";
    script += "tap @\"Ci_next.png\"\nwait 0.8\ndump screen\n";
    const scenario::Trace trace = play(script);
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_TRUE(screens[0]["tasks"][0]);
    EXPECT_EQ(screens[0]["soapedCount"], -1);
    EXPECT_GT(screens[1]["bubbleCount"].get<int>(), screens[0]["bubbleCount"].get<int>());
    EXPECT_EQ(plays(trace, "HMM NICE SMELL .mp3"), 1u);
    EXPECT_EQ(plays(trace, "particle 1.mp3"), 1u);

    // Page 2 without a wash: the bubbles are gone, nothing counted as washed
    EXPECT_EQ(screens[2]["page"], 2);
    EXPECT_EQ(screens[2]["bubblesOnFace"], 0);
    EXPECT_EQ(screens[2]["bubblesWashed"], 0);
    EXPECT_FALSE(screens[2]["tasks"][1]);
    EXPECT_EQ(screens[2]["dirtScale"], 1.0);
}

// Rubbing for minutes: each soap keeps its newest bubbles only, and the wash still ends, with its
// task, when the last bubble on the face is washed away.
TEST(SpaPageOne, EachSoapKeepsABoundedNumberOfBubblesAndTheWashStillEnds)
{
    SpaRig rig(scenario::resourceFolder());
    rig.soap(2500);
    const json soaped = rig.spa->dumpState();
    EXPECT_GE(soaped["bubbleCount"].get<int>(), 2500);
    EXPECT_TRUE(soaped["tasks"][0]);
    const int onFace = soaped["bubblesOnFace"];
    EXPECT_LE(onFace, 3 * int(Spa_View::kBubblesPerSoap));
    EXPECT_GE(onFace, 2 * int(Spa_View::kBubblesPerSoap));   // still a soapy face
    const size_t nodes = rig.director().getActionManager().nodeCount();
    rig.soap(3500);
    EXPECT_EQ(rig.spa->dumpState()["bubblesOnFace"], onFace);
    EXPECT_LE(rig.director().getActionManager().nodeCount(), nodes + 20);

    rig.rinse(4000);
    const json washed = rig.spa->dumpState();
    EXPECT_EQ(washed["bubblesOnFace"], 0);
    EXPECT_TRUE(washed["tasks"][1]);
    EXPECT_FALSE(washed["shower"]);
}

TEST(SpaPageOne, TowelOnlyAfterAWashAndAWashWithoutBubblesEndsAfter150Hits)
{
    // The towel before any wash stays on the panel
    std::string script = stroke(join({{620, 88}}, zigzag({220, 260}, {560, 400}, 16, 24))) + "dump screen\n";
    // A shower with no bubble on the face ends after its hits, without the task or a praise
    script += stroke(showerSweep()) + "wait 1.2\ndump screen\n";
    script += stroke(join({{620, 88}}, zigzag({220, 260}, {560, 640}, 16, 24))) + "dump screen\n";
    const scenario::Trace trace = play(script);
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0]["towel"], 0);
    EXPECT_EQ(plays(trace, "towel RUB.mp3", trace.where("dump", {{"what", "screen"}})[0]["t"].get<double>()), 0u);
    EXPECT_EQ(screens[1]["waterDropsShown"], 17);
    EXPECT_FALSE(screens[1]["tasks"][1]);
    EXPECT_EQ(plays(trace, "REFRESHING SHOWER .mp3") + plays(trace, "I LOVE THE SHOWER .mp3"), 0u);
    EXPECT_EQ(screens[1]["towelOpacity"][0], 255);
    // Now it dries; task 3 waits for task 2, the praise still plays
    EXPECT_EQ(screens[2]["waterDropsShown"], 0);
    EXPECT_EQ(screens[2]["towel"], -1);
    EXPECT_FALSE(screens[2]["tasks"][2]);
    EXPECT_EQ(plays(trace, "THIS IS AWESOME .mp3") + plays(trace, "WONDERFUL.mp3"), 1u);
}

// ---- pages --------------------------------------------------------------------------------------

TEST(SpaPages, SecondNextWithinThePauseIsIgnoredAndTheEndsAreDisabled)
{
    const scenario::Trace trace = play(
        "tap @\"Ci_previous.png\"\ndump screen\n"
        "tap @\"Ci_next.png\"\nwait 0.3\ntap @\"Ci_next.png\"\nwait 0.8\ndump screen\n" +
        toPage(7) + "wait 0.8\ntap @\"Ci_next.png\"\nwait 0.8\ndump screen\n");
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0]["page"], 1);
    EXPECT_EQ(screens[1]["page"], 2);
    EXPECT_TRUE(screens[1]["hintParked"]);
    EXPECT_EQ(screens[2]["page"], 7);
    EXPECT_EQ(screens[2]["nextOpacity"], 150);
}

// A second finger on a page arrow while the first still holds a tool: the tool goes back and the
// shower stops with the old page, so nothing goes on working on the new one.
TEST(SpaPages, TurningThePageWithAToolInHandPutsItBack)
{
    std::vector<P> spray = {{447, 97}};
    for (int i = 0; i < 80; ++i) spray.push_back({700.0f - float(i % 2), 200});  // the spray misses the face
    const std::string nextArrow = "down " + at({719.707f, 199.6484f}) + "\nwait 1\n";
    const scenario::Trace trace = play(toPage(2) + stroke(spray, false) + nextArrow + "dump audio\ndump screen\n" +
                                       stroke({{233, 74}, {400, 300}, {410, 310}}, false) + nextArrow +
                                       "dump screen\ndump node spa_move_pimple_remover.png\n");
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]["page"], 3);
    EXPECT_FALSE(screens[0]["shower"]);
    EXPECT_TRUE(screens[0]["settingPanelVisible"]);
    const json audio = trace.lastDump("audio");
    for (const json& effect : audio["effects"]) EXPECT_NE(effect["file"], "Shower.mp3");

    EXPECT_EQ(screens[1]["page"], 4);
    EXPECT_FALSE(screens[1]["pimpleRemover"]);
    const json remover = trace.lastDump("node");
    ASSERT_EQ(remover.size(), 1u);
    EXPECT_EQ(remover[0]["scale"][0], 0.0);
}

// A second finger opening the settings panel while the first holds the shower (before its first
// move, while the gear still shows): the shower goes back as on a page turn.
TEST(SpaPages, OpeningTheSettingsWithAToolInHandPutsItBack)
{
    const scenario::Trace trace = play("down " + at({454, 97}) + "\ndump screen\n"
                                       "tap @\"Setting_1_1.png\" finger 1\nwait 0.2\ndump screen\n");
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_TRUE(screens[0]["shower"]);
    EXPECT_FALSE(screens[1]["shower"]);
    EXPECT_TRUE(screens[1]["settingPanel"]["open"]);
}

// The back key while a finger holds the shower: it goes back and its loop stops before the level
// fades out.
TEST(SpaPages, TheBackKeyWithAToolInHandPutsItBack)
{
    LevelRig rig(scenario::resourceFolder());
    Spa_View* spa = rig.enter<Spa_View>(2);
    rig.frames(4 * 60);
    auto screen = [](P p) { return engine::Vec2{p.x, 0.8f * p.y + 2.4f}; };
    rig.down(screen({454, 97}));
    for (int i = 0; i < 90; ++i) rig.move(screen({700.0f - float(i % 2), 200}));
    ASSERT_TRUE(spa->state().shower);
    rig.director().backKeyPressed();
    rig.frames(1);
    EXPECT_FALSE(spa->state().shower);
}

// ---- pages 5 to 7 -------------------------------------------------------------------------------

TEST(SpaTools, SliceAwayFromTheEyesGoesBackAndDarkCirclesFadeOneStepPerHalfSecond)
{
    std::string script = toPage(5);
    script += stroke(join({{184, 91}}, line({184, 91}, {620, 500}, 12))) + "dump screen\ndump node Spa_panelItem_cucumber1.png\n";
    script += "tap @\"Ci_next.png\"\nwait 0.8\n";
    // Rolling fast over the left dot for one second
    std::vector<P> roll = join({{257, 65}}, line({257, 65}, {315, 444}, 8));
    for (int i = 0; i < 60; ++i) roll.push_back({i % 2 ? 321.0f : 309.0f, 444});
    script += stroke(roll) + "dump screen\n";
    const scenario::Trace trace = play(script);
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_FALSE(screens[0]["cucumber"]);
    EXPECT_FALSE(screens[0]["leftEyeCovered"]);
    EXPECT_FALSE(screens[0]["rightEyeCovered"]);
    const json plate = dumps(trace, "node").front();
    ASSERT_EQ(plate.size(), 1u);
    EXPECT_EQ(plate[0]["scale"][0], 1.0);

    const int left = screens[1]["darkCircleOpacity"][0];
    EXPECT_LT(left, 255);
    EXPECT_GE(left, 255 - 3 * 20);
    EXPECT_EQ(screens[1]["darkCircleOpacity"][1], 255);
}

// Pimples popped and cleaned in any order: popping the last ones after the cotton bud cleaned
// the first still finishes the popping, so the level can end.
TEST(SpaTools, PimplesCleanedBeforeAllArePoppedStillCountAsPopped)
{
    const std::vector<P> pimples = {{287, 744}, {359, 760}, {453, 750}, {380, 637},
                                    {260, 558}, {330, 450}, {432, 466}, {505, 578}};
    // The face is stretched by 1.1 about the screen's middle; each tool's tip sits above the touch.
    auto onFace = [](P p) { return P{384 + (p.x - 384) * 1.1f, p.y}; };
    auto use = [&](P item, P tip, size_t from, size_t to) {
        std::vector<P> points = {item};
        for (size_t i = from; i < to; ++i) points.push_back({onFace(pimples[i]).x - tip.x, pimples[i].y - tip.y});
        return stroke(points);
    };
    auto remover = [&](size_t from, size_t to) { return use({233, 74}, {-105, 220}, from, to); };
    auto bud = [&](size_t from, size_t to) { return use({559, 104}, {0, 210}, from, to); };
    const scenario::Trace trace = play(toPage(3) + remover(0, 4) + "dump screen\n" + bud(0, 4) + "dump screen\n" +
                                       remover(4, 8) + "wait 1.2\ndump screen\n" + bud(4, 8) + "wait 1.2\ndump screen\n");
    const std::vector<json> screens = dumps(trace, "screen");
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_EQ(screens[0]["pimpleOpacity"], json({150, 150, 150, 150, 255, 255, 255, 255}));
    EXPECT_EQ(screens[1]["pimpleOpacity"], json({0, 0, 0, 0, 255, 255, 255, 255}));
    EXPECT_FALSE(screens[1]["tasks"][6]);
    EXPECT_TRUE(screens[2]["tasks"][6]);
    EXPECT_FALSE(screens[2]["pimpleRemover"]);
    EXPECT_TRUE(screens[3]["tasks"][7]);
    EXPECT_EQ(plays(trace, "HOO NO MORE PIMPLES .mp3"), 1u);
    EXPECT_EQ(plays(trace, "NO MORE MARKS ON MY FACE.mp3"), 1u);
    EXPECT_EQ(plays(trace, "particle 1.mp3"), 2u);
}

TEST(SpaTools, PowderBrushIsDoneWhenLetGo)
{
    const scenario::Trace trace = play(toPage(7) + "tap " + at({607, 88}) + "\ndump screen\n");
    const json screen = trace.lastDump("screen");
    EXPECT_TRUE(screen["tasks"][17]);
    EXPECT_FALSE(screen["powderBrush"]);
    EXPECT_EQ(plays(trace, "THAT'S AWESOME .mp3") + plays(trace, "GOOD JOB .mp3"), 1u);
}

}  // namespace
