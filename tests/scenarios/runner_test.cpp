// The scenario runner against a small test game: a script in, a trace out.
#include "headless/runner.h"

#include "engine/director.h"
#include "engine/image.h"
#include "engine/layer.h"
#include "engine/menu.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/transition.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// What the test game saw, for the assertions.
struct Seen {
    // reset() zeroes renderInits and leaves allRenderInits alone, so the first counts initRenderer
    // calls since the last reset and the second counts them over the whole test, relaunches
    // included.
    int loads = 0, renderInits = 0, allRenderInits = 0, resets = 0, backs = 0, backgrounds = 0, foregrounds = 0;
    std::vector<engine::Vec2> touches;  // began locations in design units
    // Stored as name=text, with "<null>" standing for a callback that came without text, so a
    // missing text and an empty one stay apart.
    std::vector<std::string> callbacks;
    // Every touch event as "began|moved|ended X Y @FRAME", design units rounded.
    std::vector<std::string> touchLog;
    std::vector<uint32_t> firstDraws;  // the random source's first number after each launch
};
// Global because the screens and the game object are gone by the time the assertions run. SetUp
// clears it, but run() does not, so a test that runs two scripts sees the sums of both.
Seen g_seen;

// Logs the first touch of the event only, with its position rounded to whole units and the
// director's frame count at that moment. The exact strings matter: the drag and finger tests
// compare whole entries.
void logTouch(const char* phase, const std::vector<engine::Touch*>& touches)
{
    engine::Vec2 p = touches.front()->getLocation();
    g_seen.touchLog.push_back(std::string(phase) + " " + std::to_string(static_cast<int>(std::lround(p.x))) + " " +
                              std::to_string(static_cast<int>(std::lround(p.y))) + " @" +
                              std::to_string(engine::Director::current().getFrameCount()));
}

// A layer that records the touches and back keys reaching it. Its menu takes touches that land on
// the button, so those never show up in the log.
class TestScreen : public engine::Layer {
public:
    static engine::Ptr<engine::Scene> scene(int page)
    {
        auto scene = engine::Scene::create();
        engine::Ptr<TestScreen> screen(new TestScreen(page));
        scene->addChild(screen);
        return scene;
    }
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override
    {
        g_seen.touches.push_back(touches.front()->getLocation());
        logTouch("began", touches);
    }
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override { logTouch("moved", touches); }
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override { logTouch("ended", touches); }
    void keyBackClicked() override { ++g_seen.backs; }

private:
    explicit TestScreen(int page)
    {
        setTouchEnabled(true);
        setKeypadEnabled(true);
        // One button that opens the next page through a one-second round fade; each page has it
        // 100 units further right.
        auto button = engine::MenuItemImage::create("test button.png", "test button.png", [page](engine::Node*) {
            // The next page is built when the button is pressed, not when this page is. Building
            // it in the constructor would have each page construct its successor without end.
            engine::Director::current().replaceScene(engine::RoundFade::create(1.0f, TestScreen::scene(page + 1)));
        });
        // Page 1 has its button at x = 200 and page 2 at x = 300. The tests tell the pages apart
        // by this shift, since both use the same picture name.
        button->setPosition(200.0f + 100.0f * static_cast<float>(page - 1), 300);
        auto menu = engine::Menu::create({button});
        // With the menu at the origin, the button's position inside it is also its position in the
        // design frame, which the box and pixel checks count on.
        menu->setPosition(0, 0);
        addChild(menu);
    }
};

class TestGame : public runner::GameEntry {
public:
    void load() override { ++g_seen.loads; }
    // Can be called again while the game runs, as the script's "render" does. The surface size is
    // taken over each time, but page 1 is started only on the first call after a reset or when no
    // scene is running.
    void initRenderer(int width, int height) override
    {
        engine::Director* director = &engine::Director::current();
        director->setSurfaceSize(width, height);
        ++g_seen.allRenderInits;
        // The increment stands on the left of the || so that it happens on every call. After
        // reset() the count goes from 0 to 1 and page 1 starts even if the director still has a
        // scene; a repeated call makes it 2 and keeps the running scene.
        if (++g_seen.renderInits == 1 || !director->getRunningScene()) {
            // Drawn before the first scene is built, so nothing the scene might draw can come
            // ahead of it. The seed test compares this number with a freshly seeded source.
            g_seen.firstDraws.push_back(engine::random());
            director->runWithScene(TestScreen::scene(1));
        }
    }
    void enterBackground() override { ++g_seen.backgrounds; }
    void enterForeground() override { ++g_seen.foregrounds; }
    void hostCallback(const std::string& name, const std::optional<std::string>& text) override
    {
        g_seen.callbacks.push_back(name + "=" + text.value_or("<null>"));
    }
    // Clears just the count that decides whether page 1 starts again. The other records survive a
    // relaunch, so a test can look at both launches together.
    void reset() override
    {
        ++g_seen.resets;
        g_seen.renderInits = 0;
    }
    nlohmann::json dumpGlobals() override { return {{"backs", g_seen.backs}}; }
    nlohmann::json dumpScreen() override { return nullptr; }
};

// What one script left behind: the runner's exit status (0 for success, 2 for a script error), the
// trace with one JSON object per line, and the error text.
struct RunResult {
    int status = 0;
    std::vector<nlohmann::json> trace;
    std::string errors;
};

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = {};
        // The seed may be the same from one run to the next, so the test's name is what keeps
        // tests apart, and the folder is emptied first in case an earlier run left it behind.
        m_dir = fs::temp_directory_path() / ("moonpetal-runner-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "assets");
        fs::create_directories(m_dir / "data");
        // The size and colour are part of the tests: 80 x 40 gives the boxes they expect, and
        // solid red is what the screenshot and drawn-frame tests look for.
        engine::Image button(80, 40);
        button.fill(255, 0, 0, 255);
        ASSERT_TRUE(button.saveToFile((m_dir / "assets" / "test button.png").string(), true));
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs one script with a new game and runner on the test's folders. The adjust function is
    // called after the defaults are filled in and before the runner is made, so it can override
    // any of them.
    RunResult run(const std::string& script, const std::function<void(runner::RunnerOptions&)>& adjust = {})
    {
        RunResult result;
        std::FILE* trace = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        {
            // The inner block destroys the runner and the game before the trace is read. The
            // runner is declared last and so goes first, while the game it was given still exists.
            TestGame game;
            runner::RunnerOptions options;
            options.assetsDir = (m_dir / "assets").string();
            options.dataDir = (m_dir / "data").string();
            options.trace = trace;
            options.errors = errors;
            if (adjust) adjust(options);
            runner::Runner runner(game, options);
            result.status = runner.runScript(script);
        }
        // Reads a temporary file from its start, since writing left the position at the end, and
        // then closes it, which also deletes it. Each file can therefore be read once.
        auto slurp = [](std::FILE* f) {
            std::string text;
            std::rewind(f);
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            std::fclose(f);
            return text;
        };
        std::istringstream lines(slurp(trace));
        // A line that is not valid JSON makes parse throw, which fails the test, so every run also
        // checks the form of the trace.
        for (std::string line; std::getline(lines, line);) result.trace.push_back(nlohmann::json::parse(line));
        result.errors = slurp(errors);
        return result;
    }

    static std::vector<nlohmann::json> events(const RunResult& r, const std::string& ev)
    {
        std::vector<nlohmann::json> out;
        for (const auto& line : r.trace)
            if (line["ev"] == ev) out.push_back(line);
        return out;
    }

    fs::path m_dir;
};

TEST_F(RunnerTest, TapThroughAMenuStartsATransitionAndTheTraceIsTimed)
{
    RunResult r = run("launch\n"
                      "wait 1\n"
                      "tap @\"test button.png\"\n"
                      "wait 2\n"
                      "dump node \"test button.png\"\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    auto scenes = events(r, "scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0]["class"], "TestScreen");
    EXPECT_EQ(scenes[0]["transition"], 0);
    EXPECT_EQ(scenes[1]["transition"], 1.0);
    // The tap's release comes in frame 62 (60 frames of waiting, down, up).
    EXPECT_EQ(scenes[1]["f"], 62);
    EXPECT_NEAR(scenes[1]["t"].get<double>(), 62 / 60.0, 0.001);
    // The menu claimed the touch: the screen's layer never saw it.
    EXPECT_TRUE(g_seen.touches.empty());
    auto dumps = events(r, "dump");
    ASSERT_EQ(dumps.size(), 1u);
    // The wait of 2 s outlasts the one-second fade, so page 1 is gone and a single button with
    // this picture is left.
    ASSERT_EQ(dumps[0]["data"].size(), 1u);
    // The second page's button, 100 units right of the first one's.
    auto box = dumps[0]["data"][0]["box"];
    // The box is left, bottom, width, height: a centre of (300, 300) less half of 80 x 40 gives
    // 260 and 280.
    EXPECT_EQ(box, nlohmann::json({260, 280, 80, 40}));
    EXPECT_EQ(dumps[0]["data"][0]["class"], "MenuItemImage");
}

TEST_F(RunnerTest, TouchesArriveInDesignUnitsWhateverTheSurfaceSize)
{
    // The surface has half the design width and twice the design height, so mixing up the two axes
    // would shift the point by far more than the half unit allowed below.
    RunResult r = run("launch 384 2048\n"
                      "down 600 100\n"
                      "move 610 110\n"
                      "up 610 110\n"
                      "back\n"
                      "host ScaleMyView 89\n"
                      "host saveShareCallback\n"
                      "background\nforeground\nrender\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(g_seen.touches.size(), 1u);
    EXPECT_NEAR(g_seen.touches[0].x, 600, 0.5);
    EXPECT_NEAR(g_seen.touches[0].y, 100, 0.5);
    EXPECT_EQ(g_seen.backs, 1);
    EXPECT_EQ(g_seen.callbacks, (std::vector<std::string>{"ScaleMyView=89", "saveShareCallback=<null>"}));
    EXPECT_EQ(g_seen.backgrounds, 1);
    EXPECT_EQ(g_seen.foregrounds, 1);
    // One from the launch and one from "render". The second finds a running scene and leaves it in
    // place.
    EXPECT_EQ(g_seen.allRenderInits, 2);
    auto launches = events(r, "launch");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]["w"], 384);
    EXPECT_EQ(launches[0]["h"], 2048);
}

TEST_F(RunnerTest, RelaunchKeepsTheStoreAndStartsTheClockAgain)
{
    // The store is written before the launch, so the value has to last through both the launch and
    // the relaunch to appear in the dump.
    RunResult r = run("store int launches 3\n"
                      "launch\nwait 0.5\n"
                      "relaunch\nframes 2\n"
                      "dump store\n"
                      "dump globals\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(g_seen.loads, 1);
    // Once for the relaunch, once as the run ends.
    EXPECT_EQ(g_seen.resets, 2);
    auto launches = events(r, "launch");
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1]["f"], 0);
    auto dumps = events(r, "dump");
    ASSERT_EQ(dumps.size(), 2u);
    // Two frames after the relaunch; the 30 frames of the first launch are not carried over.
    EXPECT_EQ(dumps[0]["f"], 2);
    EXPECT_EQ(dumps[0]["data"]["launches"]["value"], 3);
    EXPECT_EQ(dumps[1]["data"]["backs"], 0);
}

TEST_F(RunnerTest, DragSpreadsItsMovesOverItsTimeAndEndsOnTheSecondPoint)
{
    // Four moves over half a second (30 frames): the down's frame, then the moves at the frames
    // that reach 30 * i / 4, then the up one frame after the last stretch.
    RunResult r = run("launch\n"
                      "drag 100 100 200 300 4 0.5\n"
                      "drag 10 10 20 10 3 0\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // In whole numbers, 2 + 30 * i / 4 for i = 0 to 4 gives frames 2, 9, 17, 24 and 32: four moves
    // and the up. In the second drag the x steps are thirds of 10, so 13.33 and 16.67 are logged
    // as 13 and 17.
    EXPECT_EQ(g_seen.touchLog, (std::vector<std::string>{
                                   "began 100 100 @1", "moved 125 150 @2", "moved 150 200 @9",
                                   "moved 175 250 @17", "moved 200 300 @24", "ended 200 300 @32",
                                   // No time given: one frame after each event still.
                                   "began 10 10 @33", "moved 13 10 @34", "moved 17 10 @35", "moved 20 10 @36",
                                   "ended 20 10 @37"}));
}

TEST_F(RunnerTest, PointsByPictureSearchTheIncomingSceneAndTakeOffsets)
{
    RunResult r = run("launch\n"
                      "tap @\"test button.png\"\n"
                      "wait 0.25\n"
                      // Mid-fade both pages show the button; the entering page's is the one found.
                      "dump node \"test button.png\"\n"
                      "wait 1\n"
                      "down @\"test button.png\"+50,-10\n"
                      "up @\"test button.png\"+-50,10\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    auto dumps = events(r, "dump");
    ASSERT_EQ(dumps.size(), 1u);
    ASSERT_EQ(dumps[0]["data"].size(), 1u);
    EXPECT_EQ(dumps[0]["data"][0]["box"], nlohmann::json({260, 280, 80, 40}));
    // Off the button by the offset, so the screen's layer sees the touch, in design units.
    ASSERT_EQ(g_seen.touchLog.size(), 2u);
    // The comparison stops at the @, leaving the frame number out. The points are the second
    // page's button centre (300, 300) plus each offset; 50 units sideways is past the button's
    // half width of 40.
    EXPECT_EQ(g_seen.touchLog[0].substr(0, 15), "began 350 290 @");
    EXPECT_EQ(g_seen.touchLog[1].substr(0, 15), "ended 250 310 @");
}

TEST_F(RunnerTest, FingersAreSeparateTouchesAndPicturesListWhatIsDrawn)
{
    // A point without a finger belongs to finger 0: the plain move continues the touch begun at
    // 100 100, and "finger 0" ends it. Each event takes one frame and a tap takes two, which gives
    // frames 1 to 8.
    RunResult r = run("launch\n"
                      "down 100 100\n"
                      "down 300 400 finger 1\n"
                      "move 310 410 finger 1\n"
                      "up 310 410 finger 1\n"
                      "tap 500 600 finger 2\n"
                      "move 120 130\n"
                      "up 120 130 finger 0\n"
                      "dump pictures\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(g_seen.touchLog, (std::vector<std::string>{"began 100 100 @1", "began 300 400 @2", "moved 310 410 @3",
                                                         "ended 310 410 @4", "began 500 600 @5", "ended 500 600 @6",
                                                         "moved 120 130 @7", "ended 120 130 @8"}));
    auto dumps = events(r, "dump");
    ASSERT_EQ(dumps.size(), 1u);
    // The index counts from 1 among nodes with the same picture.
    EXPECT_EQ(dumps[0]["data"], nlohmann::json::parse(R"([{"name": "test button.png", "index": 1, "centre": [200, 300]}])"));
}

TEST_F(RunnerTest, RelaunchStartsTheRandomSourceAgainFromItsSeed)
{
    RunResult r = run("seed 9\nlaunch\nrelaunch\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // Seeded after the run because the source is shared with the game. Two equal first numbers
    // show that the relaunch seeds again; a source that merely went on would give a different
    // second draw.
    engine::seedRandom(9);
    uint32_t expected = engine::random();
    EXPECT_EQ(g_seen.firstDraws, (std::vector<uint32_t>{expected, expected}));
}

TEST_F(RunnerTest, ScriptErrorsNameTheLineAndExitWithTwo)
{
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"launch\nfly away\n", "line 2: unknown command \"fly\""},
        {"launch\n\n# comment\nwait soon\n", "line 4: bad number"},
        {"launch\ntap @\"no such.png\"\n", "line 2: node not found"},
        {"launch\ntap @\"test buton.png\"\n", "nearest to it: \"test button.png\""},
        {"launch\ntap @\"test button.png\"+10,x\n", "line 2: bad offset \"+10,x\""},
        {"launch\ntap @\"test button.png\"#2\n", "line 2: node not found"},
        {"launch\ntap 10\n", "line 2: bad point"},
        {"tap 10 10\n", "line 1: 'tap' needs the game launched"},
        {"launch\ndump everything\n", "line 2: unknown dump target"},
        {"launch\nstore int key 1.5\n", "line 2: bad int"},
        {"launch\ntap 10 10 finger 10\n", "line 2: bad finger \"10\""},
        {"launch\ndown 10 10 thumb 1\n", "line 2: unexpected words after the point"},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.script << " gave: " << r.errors;
    }
}

// A screenshot is the frame a window at the content scale draws, 768 S x 1024 S, whatever
// surface the script launched with.
TEST_F(RunnerTest, ScreenshotWritesTheFrameAtTheContentScale)
{
    struct Case {
        const char* surface;
        float scale;
        int width, height;
    };
    // The expected size comes from the scale alone: 768 * 1.5 = 1152 and 1024 * 1.5 = 1536. The
    // 200 x 100 surface, with other proportions, still gives 768 x 1024 at scale 1.
    const Case cases[] = {
        {"200 100", 1, 768, 1024}, {"768 1024", 1.5f, 1152, 1536}, {"1536 2048", 2, 1536, 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        // All three cases write to the same path, and since their sizes differ, a picture left
        // from the case before would fail the size checks.
        fs::path shot = m_dir / "shot.png";
        RunResult r = run("launch " + std::string(c.surface) + "\nframes 1\nscreenshot \"" + shot.string() + "\"\n",
                          [&](runner::RunnerOptions& options) { options.scale = c.scale; });
        ASSERT_EQ(r.status, 0) << r.errors;
        auto image = engine::Image::loadPng(shot.string());
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        // The button's centre (200, 300) of the design frame is red on the screenshot.
        const uint8_t* p = image->pixel(int(200 * c.scale), int((1024 - 300) * c.scale));
        // Image rows count from the top and design y from the bottom, hence 1024 - 300. At scale
        // 1.5 the pixel read is (300, 1086).
        EXPECT_GT(p[0], 200);
        EXPECT_LT(p[1], 50);
    }
}

TEST_F(RunnerTest, DrawnFramesAreDrawnAtTheScaleAndLeaveTheTraceAsItIs)
{
    const std::string script = "launch 200 100\nwait 0.5\ntap @\"test button.png\"\nwait 1\ndump scene\n";
    // Hides the outer Seen within this test. It is declared before the run because afterFrame
    // writes to it by reference.
    struct Seen {
        int frames = 0, drawnWidth = 0, drawnHeight = 0;
        bool red = false;
    } seen;
    RunResult drawn = run(script, [&](runner::RunnerOptions& options) {
        options.scale = 2;
        options.drawFrames = true;
        options.afterFrame = [&] {
            ++seen.frames;
            const engine::Image* frame = engine::Director::current().getRenderTarget();
            if (!frame) return;
            seen.drawnWidth = frame->width();
            seen.drawnHeight = frame->height();
            // The first page's button, centre (200, 300) of the design frame, while it shows.
            if (seen.frames == 10) seen.red = frame->pixel(2 * 200, 2 * (1024 - 300))[0] > 200;
        };
    });
    ASSERT_EQ(drawn.status, 0) << drawn.errors;
    // 30 frames for the half second, 2 for the tap and 60 for the last second. Frame 10, where the
    // colour is read, therefore falls before the tap, with page 1 still on screen.
    EXPECT_EQ(seen.frames, 92);
    // The frame of a window at scale 2, whatever the surface launched with.
    EXPECT_EQ(seen.drawnWidth, 1536);
    EXPECT_EQ(seen.drawnHeight, 2048);
    EXPECT_TRUE(seen.red);
    RunResult plain = run(script);
    ASSERT_EQ(plain.status, 0) << plain.errors;
    // Whole traces are compared, times and frame numbers included, so drawing must neither add
    // events nor move any of them to another frame.
    EXPECT_EQ(drawn.trace, plain.trace);
}

}  // namespace
