// The headless scenario runner: plays a script against the game without a window, with the
// recording audio and host backends, fixed 1/60 s frames and a trace of what happened.
//
// The runner owns the engine context for the game: `launch` creates it and enters the game through
// its entry points, `relaunch` ends the game's state as a new process would and launches again
// (the store and the writable folder stay; the random source starts again from its seed). Errors
// of the script itself stop the run with a message naming the line and exit status 2.
#pragma once

#include "game_entry.h"

#include "engine/geometry.h"
#include "engine/image.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Context;
}

namespace runner {

struct RunnerOptions {
    uint32_t seed = 1;
    std::string dataDir;      // writable folder; empty: a fresh temporary folder
    std::string assetsDir;    // resource folder
    // Content scale (1..3): frames and screenshots are drawn at 768 x 1024 times this.
    float scale = 1.0f;
    // Draws every frame it steps into a frame of 768 x 1024 times the scale, as a window at that
    // content scale does (the pixels are not kept or written); the trace stays the same.
    bool drawFrames = false;
    std::FILE* trace = stdout;  // not owned
    std::FILE* errors = stderr;
    // Called after every frame the runner runs (the soak samples memory there); may be empty.
    std::function<void()> afterFrame;
};

class TraceWriter;
struct ScriptLine;

class Runner {
public:
    Runner(GameEntry& game, RunnerOptions options);
    ~Runner();

    // Runs a whole script; returns the process exit status (0 ran to its end, 2 a script error).
    int runScript(const std::string& text);
    // Frames run since the last launch.
    uint64_t frame() const { return m_frame; }

private:
    struct ScriptError {
        std::string message;
    };

    void execute(const ScriptLine& line);
    void requireLaunched(const std::string& command) const;
    void launch(int width, int height);
    void relaunch();
    void teardown();
    void runFrames(uint64_t count);
    engine::Vec2 resolvePoint(const std::vector<std::string>& words, size_t& at);
    void touch(int phase, const std::vector<std::string>& words, size_t at);
    void drag(const std::vector<std::string>& words);
    void dump(const std::vector<std::string>& words);
    void screenshot(const std::string& path);
    void storeCommand(const std::vector<std::string>& words);

    GameEntry& m_game;
    RunnerOptions m_options;
    std::string m_dataDir;
    bool m_ownsDataDir = false;   // a temporary folder of our own, removed at the end
    std::unique_ptr<TraceWriter> m_trace;
    std::unique_ptr<engine::Context> m_context;
    bool m_loaded = false;
    bool m_launched = false;
    int m_width = 768, m_height = 1024;
    uint64_t m_frame = 0;
    // The frame every stepped frame is drawn into with `drawFrames`.
    engine::Image m_drawnFrame;
    // The seed the random source last started from (`--seed` or a `seed` command): a relaunch
    // starts it there again, as a new process given that seed would.
    uint32_t m_seed = 1;
};

}  // namespace runner
