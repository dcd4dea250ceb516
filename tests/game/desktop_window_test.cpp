// The game in its real window on a virtual X display, driven by real X input events.
//
// Needs xvfb-run and xdotool (the test command installs them); skipped without them, and while
// the build has no home screen. Everything runs in its own process group with a deadline, so a
// window that never opens or never closes fails the test instead of hanging it.
#include "app/screen_registry.h"

#include "scenario.h"

#include "engine/image.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool onPath(const char* program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `args` in a new process group; kills the whole group at the deadline. Returns the exit
// status, or -1 when it had to be killed.
int runWithDeadline(std::vector<std::string> args, std::chrono::seconds deadline)
{
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return -2;
    auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (true) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > end) {
            ::kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Whatever the group left behind (the window, the display server) goes with it.
    ::kill(-pid, SIGKILL);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The screenshots the window reported saving, in the order it saved them.
std::vector<std::string> savedScreenshots(const std::string& log)
{
    std::vector<std::string> paths;
    const std::string marker = "screenshot saved as ";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(marker);
        if (at != std::string::npos) paths.push_back(line.substr(at + marker.size()));
    }
    return paths;
}

// The share of pixels whose colour is within `tolerance` on every channel in both pictures.
double matchingShare(const engine::Image& a, const engine::Image& b, int tolerance)
{
    if (a.width() != b.width() || a.height() != b.height() || a.empty()) return 0;
    size_t same = 0, all = size_t(a.width()) * size_t(a.height());
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const uint8_t* p = a.pixel(x, y);
            const uint8_t* q = b.pixel(x, y);
            bool close = true;
            for (int c = 0; c < 3; ++c) close = close && std::abs(int(p[c]) - int(q[c])) <= tolerance;
            same += close;
        }
    }
    return double(same) / double(all);
}

bool opaque(const engine::Image& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y)[3] != 255) return false;
    return true;
}

TEST(DesktopWindow, PlaysTheHomeScreenWithRealInputAndClosesCleanly)
{
    if (!onPath("xvfb-run") || !onPath("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
    if (!isScreenRegistered(ScreenId::Home)) GTEST_SKIP() << "the build has no home screen yet";

    fs::path work = fs::temp_directory_path() / ("moonpetal-window-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "data");
    const fs::path log = work / "window.log", status = work / "status", reference = work / "reference.png";

    // What the home screen looks like, drawn headless about when the window's first screenshot is
    // taken: as soon as the screen takes touches, 3 s after it opens.
    scenario::Trace headless = scenario::run("launch\nwait 3.2\nscreenshot \"" + reference.string() + "\"\n");
    ASSERT_EQ(headless.exitStatus, 0) << headless.errors;

    int result = runWithDeadline({"xvfb-run", "-a", "-s", "-screen 0 1024x1280x24", "sh", MOONPETAL_WINDOW_DRIVER,
                                  MOONPETAL_EXECUTABLE, (work / "data").string(), log.string(), status.string()},
                                 std::chrono::seconds(90));
    std::string output = readText(log);
    ASSERT_EQ(result, 0) << "the virtual display run failed or timed out: " << readText(status) << "\n" << output;
    // Ctrl+Q is SDL_QUIT, after which the window closes and the program ends with status 0.
    EXPECT_EQ(readText(status), "exit 0\n") << output;

    // The click reached the play button: it hides the promotion button as it starts the story.
    EXPECT_NE(output.find("promotion button would hide"), std::string::npos) << output;

    std::vector<std::string> shots = savedScreenshots(output);
    ASSERT_EQ(shots.size(), 2u) << output;
    auto home = engine::Image::loadPng(shots[0]);
    auto afterPlay = engine::Image::loadPng(shots[1]);
    auto expected = engine::Image::loadPng(reference.string());
    ASSERT_TRUE(home && afterPlay && expected);
    EXPECT_EQ(fs::path(shots[0]).parent_path(), work / "data");
    EXPECT_EQ(home->width(), 768);
    EXPECT_EQ(home->height(), 1024);
    EXPECT_TRUE(opaque(*home));

    // The window shows the home screen as the game draws it (its animations move a little)...
    double homeMatch = matchingShare(*home, *expected, 40);
    EXPECT_GT(homeMatch, 0.8);
    // ... and after the click it has moved on.
    double laterMatch = matchingShare(*afterPlay, *expected, 40);
    EXPECT_LT(laterMatch, homeMatch - 0.2);
    RecordProperty("home_match", std::to_string(homeMatch));
    RecordProperty("after_play_match", std::to_string(laterMatch));

    fs::remove_all(work);
}

}  // namespace
