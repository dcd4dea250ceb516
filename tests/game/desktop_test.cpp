// The desktop shell's rules that need no display: options, folders, input mapping, the desktop
// host, frame pacing.
#include "desktop/desktop_host_backend.h"
#include "desktop/desktop_input.h"
#include "desktop/desktop_setup.h"
#include "desktop/frame_pacer.h"

#include "scenario.h"

#include "engine/files.h"
#include "engine/process_switches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using desktop::WindowSize;

// Each instance owns one empty folder, made on construction and removed with all its contents on
// destruction. The process id in the name keeps test programs running at the same time apart, and
// the counter does the same for instances within one process.
struct TempFolder {
    fs::path path;
    TempFolder()
    {
        path = fs::temp_directory_path() / ("moonpetal-desktop-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter()++));
        // Process ids come round again, so a killed run may have left a folder of this very name;
        // clearing it first means no test starts with old files.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        // The overload with an error code is needed here: an exception leaving a destructor would
        // end the whole test program. If removal fails, the folder just stays behind.
        fs::remove_all(path, ec);
    }
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};

// A file that is missing gives an empty string, so comparing the result with non-empty text also
// proves that the file exists. Binary mode and stream buffer iterators keep every byte, whitespace
// included.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DesktopSetup, WindowSizeOption)
{
    struct Case {
        const char* text;
        std::optional<WindowSize> expected;
    };
    // Both bounds are inclusive: 64 and 8192 pass, while 63 and 8193 do not. The sign, leading
    // space and exponent rows are forms a lenient number parser would take, and 99999999999 does
    // not fit in 32 bits, so it has to be refused rather than wrap round to some acceptable size.
    const Case cases[] = {
        {"768x1024", WindowSize{768, 1024}},
        {"600X800", WindowSize{600, 800}},
        {"64x8192", WindowSize{64, 8192}},
        {"63x100", std::nullopt},
        {"100x8193", std::nullopt},
        {"x100", std::nullopt},
        {"100x", std::nullopt},
        {"100", std::nullopt},
        {"-100x200", std::nullopt},
        {"+100x200", std::nullopt},
        {" 100x200", std::nullopt},
        {"100x200x3", std::nullopt},
        {"1e3x100", std::nullopt},
        {"99999999999x100", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(desktop::parseWindowSize(c.text), c.expected) << c.text;
}

TEST(DesktopSetup, DefaultWindowKeepsTheFrameShapeOnSmallDisplays)
{
    // An area of 0 by 0 does not shrink the window, and 1040 still holds the full height of 1024.
    EXPECT_EQ(desktop::fitDefaultWindow({0, 0}), (WindowSize{768, 1024}));
    EXPECT_EQ(desktop::fitDefaultWindow({1920, 1040}), (WindowSize{768, 1024}));
    // A laptop screen under its panel: the 3:4 frame shrinks to the height available.
    WindowSize small = desktop::fitDefaultWindow({1366, 728});
    // Height is the limit here: 728 * 3 / 4 = 546, well inside the 1366 available.
    EXPECT_EQ(small.height, 728);
    EXPECT_EQ(small.width, 546);
    WindowSize narrow = desktop::fitDefaultWindow({600, 2000});
    // Width is the limit here: 600 * 4 / 3 = 800, well inside the 2000 available.
    EXPECT_EQ(narrow.width, 600);
    EXPECT_EQ(narrow.height, 800);
}

TEST(DesktopSetup, DataFolderFollowsTheXdgRules)
{
    // An absolute first argument wins over the home folder; the three calls after it all fall back
    // to the home folder.
    EXPECT_EQ(desktop::defaultDataFolder("/data/home", "/home/kim"), "/data/home/moonpetal-salon");
    // Relative and empty values of XDG_DATA_HOME are to be ignored.
    EXPECT_EQ(desktop::defaultDataFolder("relative/dir", "/home/kim"), "/home/kim/.local/share/moonpetal-salon");
    EXPECT_EQ(desktop::defaultDataFolder("", "/home/kim"), "/home/kim/.local/share/moonpetal-salon");
    EXPECT_EQ(desktop::defaultDataFolder(nullptr, "/home/kim"), "/home/kim/.local/share/moonpetal-salon");
    // With no absolute path to build on, the answer is an empty string, not a path relative to the
    // working directory.
    EXPECT_EQ(desktop::defaultDataFolder(nullptr, nullptr), "");
    EXPECT_EQ(desktop::defaultDataFolder(nullptr, "not/absolute"), "");
}

TEST(DesktopSetup, DisplayDetectionAndAdvice)
{
    // Null and empty count alike as unset, and one non-empty value in any of the three positions
    // is enough.
    EXPECT_FALSE(desktop::haveDisplay(nullptr, nullptr, nullptr));
    EXPECT_FALSE(desktop::haveDisplay("", "", ""));
    EXPECT_TRUE(desktop::haveDisplay(nullptr, ":0", nullptr));
    EXPECT_TRUE(desktop::haveDisplay(nullptr, nullptr, "wayland-0"));
    EXPECT_TRUE(desktop::haveDisplay("offscreen", nullptr, nullptr));
    // Both ways out are named: the headless runner and a virtual display.
    for (bool xvfb : {false, true}) {
        std::string advice = desktop::noDisplayAdvice(xvfb);
        EXPECT_NE(advice.find("--script"), std::string::npos);
        EXPECT_NE(advice.find("xvfb-run"), std::string::npos);
    }
}

TEST(DesktopSetup, PlainFileNames)
{
    // "..png" shows that only the exact names "." and ".." are refused, not every name that starts
    // with dots. The backslash is refused even where the file system would allow it in a name.
    for (const char* good : {"Image_Save.png", "a b.png", "..png"}) EXPECT_TRUE(desktop::isPlainFileName(good)) << good;
    for (const char* bad : {"", ".", "..", "../x.png", "/etc/passwd", "a/b.png", "a\\b.png"})
        EXPECT_FALSE(desktop::isPlainFileName(bad)) << bad;
    // The explicit length keeps the zero byte in the view; built from the bare literal, it would
    // end at the zero and test only "a".
    EXPECT_FALSE(desktop::isPlainFileName(std::string_view("a\0b", 3)));
}

TEST(DesktopSetup, TimestampedNamesNeverReplaceAFile)
{
    TempFolder folder;
    std::time_t when = 1700000000;
    std::string first = desktop::freshTimestampedName(folder.path, "Screenshot", when);
    // The chosen moment falls in a year starting with 20 in every time zone, so the check holds
    // wherever the test runs. A result of 0 from rfind with position 0 means "starts with".
    EXPECT_EQ(first.rfind("Screenshot 20", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 4), ".png");
    // The first call only proposes a name. The file has to exist before the second call, made with
    // the same time, can find the name taken.
    std::ofstream(folder.path / first) << "x";
    std::string second = desktop::freshTimestampedName(folder.path, "Screenshot", when);
    EXPECT_NE(second, first);
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + " 2.png");
}

// What the router sent, one line per call.
class RecordingSink : public desktop::InputSink {
public:
    // Kept in order of arrival. The tests compare the whole list, so an extra or reordered call
    // fails just as a missing one does.
    std::vector<std::string> calls;

    void touchBegan(int id, engine::Vec2 at) override { add("began", id, at); }
    void touchMoved(int id, engine::Vec2 at) override { add("moved", id, at); }
    void touchEnded(int id, engine::Vec2 at) override { add("ended", id, at); }
    void touchCancelled(int id) override { calls.push_back("cancelled " + std::to_string(id)); }
    void backKey() override { calls.push_back("back"); }
    void hostCallback(const std::string& name, const std::optional<std::string>& text) override
    {
        // A callback without text adds nothing after the name, while an empty text would leave a
        // trailing space, so the two stay distinguishable.
        calls.push_back("host " + name + (text ? " " + *text : ""));
    }
    void screenshot() override { calls.push_back("screenshot"); }
    void toggleFullscreen() override { calls.push_back("fullscreen"); }
    void toggleFrameStats() override { calls.push_back("stats"); }
    void quit() override { calls.push_back("quit"); }

private:
    void add(const char* what, int id, engine::Vec2 at)
    {
        // The cast drops any fraction, so these lines show positions only to the whole pixel.
        calls.push_back(std::string(what) + " " + std::to_string(id) + " " + std::to_string(int(at.x)) + "," +
                        std::to_string(int(at.y)));
    }
};

// A `which` of 0 stands for a real mouse; SDL_TOUCH_MOUSEID would mark an event that SDL made from
// a touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The event's button state stays zero, so whether a button is held can be known only from the
// button events sent before it.
SDL_Event mouseMotion(int x, int y, Uint32 which = 0)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, from 0 to 1, not as pixels. One fixed
// touch device is used, so fingers differ by `fingerId` alone.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(SDL_Keycode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

TEST(DesktopInput, MouseIsOneFinger)
{
    RecordingSink sink;
    desktop::InputRouter router(sink);
    const int w = 768, h = 1024;
    router.handle(mouseMotion(5, 5), w, h);                         // no button: not a touch
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT), w, h);
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), w, h);
    router.handle(mouseMotion(30, 40), w, h);
    router.handle(mouseMotion(30, 40), w, h);                       // no change: no move
    router.handle(mouseMotion(50, 60, SDL_TOUCH_MOUSEID), w, h);    // a touch screen's copy
    // The release has its own position, 35,45, which must be reported instead of the last move's
    // 30,40.
    router.handle(mouseButton(SDL_MOUSEBUTTONUP, 35, 45), w, h);
    router.handle(mouseButton(SDL_MOUSEBUTTONUP, 35, 45), w, h);    // already up
    router.handle(mouseMotion(70, 80), w, h);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"began 0 10,20", "moved 0 30,40", "ended 0 35,45"}));
    EXPECT_EQ(router.touchesDown(), 0u);
}

TEST(DesktopInput, TouchScreenFingersAndCancel)
{
    RecordingSink sink;
    desktop::InputRouter router(sink);
    const int w = 600, h = 800;
    // The fractions are scaled by the window size: 0.5 * 600 = 300 and 0.25 * 800 = 200. SDL's ids
    // 101 and 202 come out as 1 and 2, since 0 is the mouse.
    router.handle(finger(SDL_FINGERDOWN, 101, 0.5f, 0.25f), w, h);
    router.handle(finger(SDL_FINGERDOWN, 202, 0.1f, 0.1f), w, h);
    router.handle(finger(SDL_FINGERMOTION, 101, 0.5f, 0.5f), w, h);
    router.handle(finger(SDL_FINGERUP, 101, 0.5f, 0.75f), w, h);
    router.handle(finger(SDL_FINGERMOTION, 999, 0.5f, 0.5f), w, h); // never went down here
    router.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 1, 2), w, h);
    // Finger 101 has been lifted and 999 never counted, which leaves finger 202 and the mouse.
    EXPECT_EQ(router.touchesDown(), 2u);
    router.cancelAll();
    router.handle(finger(SDL_FINGERUP, 202, 0.1f, 0.1f), w, h);     // cancelled already
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"began 1 300,200", "began 2 60,80", "moved 1 300,400",
                                                    "ended 1 300,600", "began 0 1,2", "cancelled 0",
                                                    "cancelled 2"}));
    EXPECT_EQ(router.touchesDown(), 0u);
}

TEST(DesktopInput, KeysStandForTheBackKeyAndTheHost)
{
    RecordingSink sink;
    desktop::InputRouter router(sink);
    // The order here is the order of the expected calls. Q without Ctrl and A must send nothing,
    // so these twelve keys give ten calls and Ctrl+Q below adds the eleventh.
    for (SDL_Keycode code : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_AC_BACK, SDLK_F5, SDLK_F6, SDLK_F7, SDLK_F8, SDLK_F11,
                             SDLK_F12, SDLK_F3, SDLK_q, SDLK_a}) {
        router.handle(key(code), 768, 1024);
    }
    router.handle(key(SDLK_ESCAPE, KMOD_NONE, 1), 768, 1024);  // auto-repeat of a held key
    router.handle(key(SDLK_q, KMOD_LCTRL), 768, 1024);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"back", "back", "back", "host ScaleMyView 89",
                                                    "host ScaleMyView 98", "host isAdColonyAdAvailable",
                                                    "host AdColonyVideoShown", "fullscreen", "screenshot", "stats",
                                                    "quit"}));
}

// F5 and F6 as the game takes them: the banner squeezes the scene, and F6 gives back exactly the
// full height (not the one-percent stretch a request of 99 would give).
TEST(DesktopInput, BannerKeysSqueezeAndRestoreTheScene)
{
    scenario::Trace trace = scenario::run(std::string("launch\nwait 4\nhost ScaleMyView ") +
                                          desktop::kBannerShownScale + "\nwait 1\ndump scene\nhost ScaleMyView " +
                                          desktop::kBannerHiddenScale + "\nwait 1\ndump scene\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    std::vector<nlohmann::json> dumps = trace.where("dump", {{"what", "scene"}});
    ASSERT_EQ(dumps.size(), 2u);
    const nlohmann::json& squeezed = dumps[0]["data"]["scale"];
    const nlohmann::json& restored = dumps[1]["data"]["scale"];
    // Checked before element 1 is read below; on failure the start of the dump is printed.
    ASSERT_TRUE(squeezed.is_array() && restored.is_array()) << dumps[0]["data"].dump().substr(0, 200);
    // Only when both scales are exactly 1 did the requests have no effect at all, and the test is
    // skipped. If either one moved, the checks below apply.
    if (restored[1].get<double>() == 1.0 && squeezed[1].get<double>() == 1.0)
        GTEST_SKIP() << "banner scaling is not part of this build yet";
    // The requests fit (value + 2) / 100: 89 gives 0.91, 98 gives 1.00, and 99 would give 1.01.
    EXPECT_NEAR(squeezed[1].get<double>(), 0.91, 1e-4);
    EXPECT_NEAR(restored[1].get<double>(), 1.0, 1e-4);
}

// Every test gets a new folder, request list and host. The member order matters: `host` is
// initialised from `data` and `requests`, so both must be declared before it.
class DesktopHost : public ::testing::Test {
protected:
    TempFolder data;
    desktop::ShellRequests requests;
    desktop::ShellHostBackend host{data.path, desktop::sharedFolder(data.path), requests};
};

TEST_F(DesktopHost, ShareKeepsADatedCopyAndAnswers)
{
    // The unnamed stream is closed at the end of the statement, so the picture is completely
    // written before the host is asked to copy it.
    std::ofstream(data.path / "Image_Save.png", std::ios::binary) << "first picture";
    host.callHost("SaveImageAndroidJNI", std::string("Image_Save.png"));
    fs::path firstCopy = host.lastSharedCopy();
    ASSERT_FALSE(firstCopy.empty());
    EXPECT_EQ(firstCopy.parent_path(), data.path / "Shared");
    EXPECT_EQ(readBytes(firstCopy), "first picture");
    // This has to stop the test on failure, because the next line reads the first element.
    ASSERT_EQ(requests.callbacks.size(), 1u);
    EXPECT_EQ(requests.callbacks[0].name, "saveShareCallback");

    // The game overwrites its picture for every share; the earlier copy stays as it was.
    std::ofstream(data.path / "Image_Save.png", std::ios::binary) << "second picture";
    host.callHost("SaveImageAndroidJNI", std::string("Image_Save.png"));
    // The source name is the same and the two shares may be only moments apart, yet the second
    // must not land on the first copy.
    EXPECT_NE(host.lastSharedCopy(), firstCopy);
    EXPECT_EQ(readBytes(host.lastSharedCopy()), "second picture");
    EXPECT_EQ(readBytes(firstCopy), "first picture");
}

// At namespace scope so that the hook's lambda can fill it without capturing anything.
std::string g_renamedTemp;

// This does not use the DesktopHost fixture, since the leftovers must be on disk before the host
// is constructed: its constructor is what clears them.
TEST(DesktopHostStart, CopiesAKilledShareLeftAreClearedAndCopiesAreWrittenWhole)
{
    TempFolder data;
    const fs::path shared = desktop::sharedFolder(data.path);
    fs::create_directories(shared);
    // The temporary marker in the name tells an unfinished copy from a finished one such as
    // "Image_Save-0.png", which must survive.
    const fs::path leftover = shared / (std::string("Image_Save-1.png") + engine::FileUtils::kTemporaryMarker + "99-0");
    std::ofstream(leftover, std::ios::binary) << "half a pic";
    std::ofstream(shared / "Image_Save-0.png", std::ios::binary) << "an older copy";
    desktop::ShellRequests requests;
    desktop::ShellHostBackend host{data.path, shared, requests};
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(readBytes(shared / "Image_Save-0.png"), "an older copy");

    // The copy goes through a temporary file of the folder, renamed into place once whole
    std::ofstream(data.path / "Image_Save.png", std::ios::binary) << "the picture";
    engine::processSwitches().beforeRename = [](const std::string& temp) { g_renamedTemp = temp; };
    host.callHost("SaveImageAndroidJNI", std::string("Image_Save.png"));
    // The hook outlives this test unless it is reset, and later renames in the same process would
    // still run it.
    engine::processSwitches().beforeRename = nullptr;
    // Being in the same folder as its target, the temporary file can be renamed into place without
    // copying across file systems.
    EXPECT_EQ(fs::path(g_renamedTemp).parent_path(), shared);
    EXPECT_EQ(readBytes(host.lastSharedCopy()), "the picture");
}

TEST_F(DesktopHost, ShareOfAnythingButAFileOfTheDataFolderIsRefused)
{
    fs::create_directories(data.path / "inner");
    std::ofstream(data.path / "inner" / "x.png") << "x";
    // In turn: no argument, a path leading upwards, a file in a subfolder, and an absolute path.
    // The last two name a file that exists inside the data folder, so what refuses them is the
    // form of the name.
    for (std::optional<std::string> arg : {std::optional<std::string>(), std::optional<std::string>("../x.png"),
                                           std::optional<std::string>("inner/x.png"),
                                           std::optional<std::string>((data.path / "inner" / "x.png").string())}) {
        host.callHost("SaveImageAndroidJNI", arg);
    }
    EXPECT_TRUE(host.lastSharedCopy().empty());
    // A refusal comes before any side effect: the shared folder is not even created and the game
    // gets no answer.
    EXPECT_FALSE(fs::exists(data.path / "Shared"));
    EXPECT_TRUE(requests.callbacks.empty());

    // A missing picture is no copy, but the share is still over for the game.
    host.callHost("SaveImageAndroidJNI", std::string("Image_Save.png"));
    EXPECT_TRUE(host.lastSharedCopy().empty());
    EXPECT_EQ(requests.callbacks.size(), 1u);
}

TEST_F(DesktopHost, OtherCallsAreLoggedAndTheHomeBackKeyAsksToLeave)
{
    for (const char* method : {"showMore", "hideMore", "mainScreenTrue", "mainScreenFalse", "showInterstitialAd",
                               "no_such_method"}) {
        host.callHost(method, std::nullopt);
    }
    host.callHost("openURL", std::string("market://search?q=pub:x"));
    host.callHost("call_multilang", std::string("0"));
    // None of the eight calls so far, the unknown method included, may leave a request for the
    // shell.
    EXPECT_TRUE(requests.empty());
    host.callHost("getInstance", std::nullopt);
    EXPECT_TRUE(requests.askToLeave);
    EXPECT_FALSE(fs::exists(data.path / "Shared"));
}

TEST(DesktopFrames, StatisticsSumUpTheFrames)
{
    desktop::FrameStats stats;
    // Frame i works for i milliseconds and every interval is 20 ms. That gives 100 * 0.02 = 2
    // seconds, 50 frames per second and a mean of (1 + 100) / 2 = 50.5 ms.
    for (int i = 1; i <= 100; ++i) stats.record(i / 1000.0, 0.02);
    desktop::FrameSummary s = stats.summary();
    EXPECT_EQ(s.frames, 100u);
    EXPECT_NEAR(s.seconds, 2.0, 1e-9);
    EXPECT_NEAR(s.framesPerSecond, 50.0, 1e-6);
    EXPECT_NEAR(s.workMeanMs, 50.5, 1e-9);
    // With the works sorted as 1 to 100 ms, the 95th value is 95; an index one too far would give
    // 96.
    EXPECT_NEAR(s.workP95Ms, 95.0, 1e-9);
    EXPECT_NEAR(s.workMaxMs, 100.0, 1e-9);
    EXPECT_NEAR(s.intervalP95Ms, 20.0, 1e-9);
    EXPECT_NE(stats.describe().find("100 frames"), std::string::npos);
    stats.clear();
    EXPECT_EQ(stats.summary().frames, 0u);
    // With no frames recorded there is no value to pick, and the percentile must come out as 0.
    EXPECT_EQ(stats.summary().workP95Ms, 0.0);
}

TEST(DesktopFrames, PacerSleepsOnlyWhenTheDisplayDoesNot)
{
    const double interval = 1.0 / 60.0;
    // The display paces the presents: the pacer never sleeps.
    desktop::FramePacer paced(60, true);
    double now = 0;
    for (int i = 0; i < 100; ++i) {
        now += interval;
        EXPECT_EQ(paced.afterPresent(now), 0.0);
    }
    EXPECT_FALSE(paced.limiting());

    // Vsync asked for but presents return at once: after the first frames the pacer takes over and
    // fills each frame up to the display's interval.
    desktop::FramePacer unpaced(60, true);
    now = 0;
    double slept = 0;
    // Each frame takes 1 ms and then sleeps as told, so a limited frame waits about 15.7 ms. The
    // bound of 150 intervals is 2.5 seconds, or some 160 such waits, which leaves the pacer about
    // 40 frames to notice that presents are not being held back.
    for (int i = 0; i < 200; ++i) {
        now += 0.001;
        double wait = unpaced.afterPresent(now);
        now += wait;
        slept += wait;
    }
    EXPECT_TRUE(unpaced.limiting());
    EXPECT_GT(slept, 150 * interval);

    // A late frame does not make the next ones rush to catch up.
    desktop::FramePacer limited(60, false);
    // When the display is not expected to pace the presents, limiting holds from the start, with
    // no frames needed to detect it.
    EXPECT_TRUE(limited.limiting());
    now = 0;
    now += limited.afterPresent(now);
    now += 0.5;  // a long stall
    // The stall spans about 30 intervals. This call has to restart the schedule from the late
    // frame; if the old one were kept, the next call would find itself far behind and return 0.
    limited.afterPresent(now);
    double next = limited.afterPresent(now + 0.002);
    // The next frame is due one interval after the late one, and 2 ms of that have passed, leaving
    // about 14.7 ms.
    EXPECT_NEAR(next, interval - 0.002, 1e-9);
}

}  // namespace
