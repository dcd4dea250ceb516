// The game killed (SIGKILL) while it saves: the share picture, the makeup pictures, the photo and
// the key-value store. The real game is played to the moment before each kind of save; from there
// a forked copy of the process goes on saving and is killed at a random moment: at a random time,
// or right after it creates one of its temporary files. After each kill every file is the old
// whole file or a new whole one and none is lost; a fresh start reads the store and clears the
// temporary files the killed writes left; the real executable, started last, agrees.
#include "headless/game_adapter.h"
#include "headless/runner.h"

#include "engine/files.h"
#include "engine/image.h"
#include "engine/store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kTempMarker = ".partial-";
constexpr const char* kCounterKey = "kill_counter";

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t bigEndian(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A whole PNG file: the signature, every chunk's CRC right, IEND last and nothing after it, and
// pixels the engine reads.
bool wholePng(const std::vector<uint8_t>& bytes)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return false;
    size_t at = 8;
    for (;;) {
        if (bytes.size() - at < 12) return false;
        const uint32_t length = bigEndian(&bytes[at]);
        if (length > bytes.size() - at - 12) return false;
        const uint8_t* type = &bytes[at + 4];
        const uint32_t crc = uint32_t(crc32(0, type, length + 4));
        if (crc != bigEndian(type + 4 + length)) return false;
        at += 12 + length;
        if (std::equal(type, type + 4, "IEND")) break;
    }
    return at == bytes.size() && engine::Image::loadPngFromMemory(bytes).has_value();
}

struct Folder {
    std::map<std::string, std::vector<uint8_t>> files;  // every finished file by name
    std::vector<std::string> temps;                     // temporary files of unfinished writes
};

Folder look(const fs::path& dir)
{
    Folder folder;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(kTempMarker) != std::string::npos)
            folder.temps.push_back(name);
        else
            folder.files[name] = readBytes(entry.path());
    }
    return folder;
}

class KillDuringSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("moonpetal-kill-save-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_null = std::fopen("/dev/null", "w");
        runner::RunnerOptions options;
        options.dataDir = m_dir.string();
        options.assetsDir = MOONPETAL_RESOURCES;
        options.trace = m_null;
        m_runner = std::make_unique<runner::Runner>(m_game, options);
    }
    void TearDown() override
    {
        m_runner.reset();
        std::fclose(m_null);
        std::printf("kills: %d, of them %d during a write (%s); %d children finished first\n", m_kills, m_midWrite,
                    caught().c_str(), m_finished);
        fs::remove_all(m_dir);
    }

    void play(const std::string& script) { ASSERT_EQ(m_runner->runScript(script), 0) << script; }

    // Runs `script` in a forked copy of the game as it is now; kills it `kills` times at random
    // moments, checking the folder after each kill.
    void killWhile(const std::string& script, int kills)
    {
        // How long the saves take when nothing stops them
        const Clock::time_point start = Clock::now();
        const int counter = ++m_counter;
        const pid_t reference = fork();
        if (reference == 0) childRuns(script, counter);
        int status = 0;
        ::waitpid(reference, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the saves fail even without a kill";
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        checkAfterKill(look(m_dir));

        // A child that finishes before its moment is no kill: on a busy machine many do, so the
        // runs go on until `kills` of them were killed (or three times as many runs have been made).
        const int wanted = m_kills + kills;
        for (int run = 0; m_kills < wanted && run < 3 * kills && !HasFatalFailure(); ++run) {
            const Folder before = look(m_dir);
            const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(inotify, 0);
            ::inotify_add_watch(inotify, m_dir.c_str(), IN_CREATE);
            ++m_counter;
            const pid_t child = fork();
            if (child == 0) childRuns(script, m_counter);
            // Half the kills at a random time, half right after the child starts a file (which
            // lands them in or just after its write, flush or rename).
            if (m_random() % 2) {
                std::uniform_real_distribution<double> when(0, seconds * 1.1);
                waitThenKill(child, when(m_random), -1);
            } else {
                waitThenKill(child, seconds * 2, inotify);
            }
            ::close(inotify);
            checkAfterKill(before);
        }
    }

private:
    [[noreturn]] void childRuns(const std::string& script, int counter)
    {
        const std::string withCounter =
            "store int " + std::string(kCounterKey) + " " + std::to_string(counter) + "\n" + script;
        const int status = m_runner->runScript(withCounter);
        std::_Exit(status);
    }

    // Kills the child after `seconds`, or when watching, soon after its n-th new temporary file.
    void waitThenKill(pid_t child, double seconds, int inotify)
    {
        const int nth = 1 + int(m_random() % 6);
        const int delayMicros = int(m_random() % 400);
        int created = 0;
        const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        for (;;) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                ++m_finished;
                return;
            }
            if (Clock::now() >= deadline) break;
            if (inotify >= 0) {
                pollfd fd{inotify, POLLIN, 0};
                if (::poll(&fd, 1, 5) > 0) {
                    alignas(inotify_event) char buffer[4096];
                    const ssize_t n = ::read(inotify, buffer, sizeof buffer);
                    for (ssize_t at = 0; at < n;) {
                        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                        if (event->len && std::strstr(event->name, kTempMarker)) ++created;
                        at += ssize_t(sizeof(inotify_event) + event->len);
                    }
                    if (created >= nth) {
                        ::usleep(useconds_t(delayMicros));
                        break;
                    }
                }
            } else {
                ::usleep(500);
            }
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ++m_kills;
    }

    void checkAfterKill(const Folder& before)
    {
        const Folder after = look(m_dir);
        if (!after.temps.empty()) ++m_midWrite;
        for (const std::string& temp : after.temps) ++m_caught[temp.substr(0, temp.find(kTempMarker))];

        // None lost, and each the old file or a new whole one
        for (const auto& [name, bytes] : before.files)
            EXPECT_TRUE(after.files.count(name)) << name << " was lost";
        for (const auto& [name, bytes] : after.files) {
            EXPECT_EQ(name.find(".corrupt"), std::string::npos) << "the store was found corrupt";
            const auto old = before.files.find(name);
            if (old != before.files.end() && old->second == bytes) continue;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
                EXPECT_TRUE(wholePng(bytes)) << name << " is torn after kill " << m_kills;
            }
        }

        // A fresh start: it clears the left-over temporary files and reads the store whole
        engine::FileUtils files;
        files.setWritablePath(m_dir.string());
        EXPECT_TRUE(look(m_dir).temps.empty()) << "temporary files survive a start";
        engine::KeyValueStore store(&files);
        ASSERT_TRUE(store.hasKey(kCounterKey)) << "the store lost its keys";
        const int counter = store.getIntegerForKey(kCounterKey);
        EXPECT_LE(counter, m_counter);
        EXPECT_GE(counter, m_lastCounter) << "the store went back to an older file";
        EXPECT_TRUE(counter == m_lastCounter || counter == m_counter) << "neither the old store nor the new one";
        m_lastCounter = counter;
        // The game here goes on from the store its killed copies left, as a relaunch would.
        engine::KeyValueStore::current().reload();
    }

    std::string caught() const
    {
        std::string out;
        for (const auto& [name, count] : m_caught) out += (out.empty() ? "" : ", ") + name + " " + std::to_string(count);
        return out.empty() ? "none" : out;
    }

protected:
    fs::path m_dir;
    runner::GameAdapter m_game;
    std::unique_ptr<runner::Runner> m_runner;
    std::FILE* m_null = nullptr;
    std::mt19937 m_random{20261225};
    int m_counter = 0, m_lastCounter = 0;
    int m_kills = 0, m_midWrite = 0, m_finished = 0;
    std::map<std::string, int> m_caught;  // temporary files found after a kill, by the file written
};

// The level layer of the makeup and photo levels is squashed to 0.8 about the frame's centre and
// lowered by 100; these are the screen points of level-space ones.
std::string at(float x, float y)
{
    std::ostringstream out;
    out << x << ' ' << (512 + (y - 512) * 0.8f - 100);
    return out.str();
}

// A zigzag rub over a rectangle of level space, starting on the tool.
std::string rub(const std::string& tool, float x0, float x1, float y0, float y1)
{
    std::string s = "down " + tool + "\n";
    bool right = true;
    for (float y = y0; y <= y1; y += 18, right = !right)
        for (int k = 0; k <= 8; ++k) {
            const float t = float(k) / 8;
            s += "move " + at(right ? x0 + (x1 - x0) * t : x1 - (x1 - x0) * t, y) + "\n";
        }
    return s + "up " + at(x1, y1) + "\n";
}

TEST_F(KillDuringSave, EveryFileIsOldOrNewWholeAndNoneIsLost)
{
    // The home screen: the share picture and the store
    play("launch\nstore int kill_counter 0\nwait 4\n");
    killWhile("tap @main_share.png\nwait 0.2\nhost isAdColonyAdAvailable\ntap @main_share.png\nwait 0.2\n"
              "host AdColonyVideoShown\ntap @main_share.png\nwait 0.2\n",
              22);

    // The makeup level with lips, eye shadow and blush painted: leaving it saves their pictures
    play("tap @main_play.png\nwait 6\ntap @story_skip.png\nwait 2.5\ntap @story_skip.png\nwait 2.5\n"
         "tap @story_skip.png\nwait 7\ntap @story_skip.png\nwait 6\ntap @LevelImg03.png\nwait 6\n");
    const std::string next = "tap @Makeup_next.png\nwait 0.5\n";
    play(next + "tap @four_item_penle_second_B2.png\nwait 0.6\ntap @make_up_eye_shadow_3.png\nwait 0.3\n" +
         rub("@four_item_penle_second_B1.png", 305, 583, 508, 582) + next + next + next +
         "tap @simple_blush_1.png\nwait 0.6\ntap @right_side_panle_bluseh_3.png\nwait 0.3\n" +
         rub("@simple_blush_1.png", 165, 480, 276, 410) + next + rub("@simmple_lip_stick_2.png", 318, 424, 240, 286) +
         "tap @Setting_1_1.png\nwait 2.2\n");
    killWhile("tap @setting_next.png\nwait 0.5\n", 22);

    // The photo level: the photo, then the share picture from its popup
    play("tap @setting_next.png\nwait 6\ntap @Setting_1_1.png\nwait 2.2\ntap @setting_next.png\nwait 6\n");
    killWhile("tap @view_6_btn_4.png\nwait 1.5\ntap @view_6_four_part_mail-button.png\nwait 0.5\n", 22);

    EXPECT_GE(m_kills, 50);
    EXPECT_GE(m_midWrite, 5) << "too few kills landed in a write to prove anything";
    for (const char* name : {"Image_Save.png", "imageMackUpLipsticaaa.png", "imageMackUpeyeshadow.png",
                             "imageMackUpblush.png", "popup_save.png", "keyvalues.store"})
        EXPECT_TRUE(fs::exists(m_dir / name)) << name << " was never written";

    // The real game started on the folder: no temporary file, the store read whole
    m_runner.reset();
    const fs::path trace = m_dir.parent_path() / (m_dir.filename().string() + ".trace");
    const std::string command = std::string(MOONPETAL_EXE) + " --script - --data-dir " + m_dir.string() +
                                " --trace " + trace.string() + " <<'END'\nlaunch\nwait 1\ndump store\ndump files\nEND\n";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream lines(trace);
    nlohmann::json store, files;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event.value("what", "") == "store") store = event["data"];
        if (event.value("what", "") == "files") files = event["data"];
    }
    fs::remove(trace);
    EXPECT_EQ(store[kCounterKey]["value"], m_lastCounter);
    ASSERT_TRUE(files.is_array());
    for (const auto& file : files) EXPECT_EQ(file.dump().find(kTempMarker), std::string::npos) << file;
}

}  // namespace
