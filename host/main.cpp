// build/moonpetal: the game in a window, or headless from a script.
//
//   moonpetal [--window WxH] [--fullscreen] [--mute] [--data-dir DIR] [--assets DIR]
//   moonpetal --script FILE [--seed N] [--data-dir DIR] [--assets DIR] [--trace FILE] [--scale S] [--draw-frames]
#include "engine/director.h"
#include "headless/game_adapter.h"
#include "headless/runner.h"
#include "headless/script.h"

#ifdef MOONPETAL_HAS_DESKTOP
#include "desktop/desktop_shell.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The generated resources sit beside the executable.
std::string defaultAssets(const char* argv0)
{
    std::error_code ec;
    // The link names the running executable on Linux, whatever the current folder is. If it can't
    // be read, argv[0] is resolved against the current folder instead. The error_code forms keep
    // either failure from throwing.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return (exe.parent_path() / "resources").string();
}

// Returns the exit status 2 so that a bad option can be reported and main left in one statement;
// --help ignores the result and returns 0. A null message prints the usage alone.
int usage(const char* message)
{
    if (message) std::fprintf(stderr, "moonpetal: %s\n", message);
    std::fprintf(stderr,
                 "usage: moonpetal [--window WxH] [--fullscreen] [--mute] [--data-dir DIR] [--assets DIR]\n"
                 "       moonpetal --script FILE [--seed N] [--data-dir DIR] [--assets DIR] [--trace FILE] [--scale S]\n"
                 "                 [--draw-frames]\n");
    return 2;
}

bool readAll(const std::string& path, std::string& out)
{
    // "-" reads standard input up to its end and counts as read even when nothing arrives.
    if (path == "-") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        out = text.str();
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    // Only a failed open is reported; an empty file gives empty text and true.
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string script, dataDir, assets, tracePath, window;
    bool fullscreen = false, mute = false, haveSeed = false;
    unsigned long long seed = 1;
    float scale = 1.0f;
    bool drawFrames = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the option's value and moves `i` onto it, so the loop's own
        // ++i then steps past it. At the end of the arguments it returns null and leaves `i`
        // alone. The value is taken as it stands, even if it begins with "--".
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        const char* v = nullptr;
        if (arg == "--script") {
            if (!(v = value("--script"))) return usage("--script needs a file");
            script = v;
        } else if (arg == "--seed") {
            if (!(v = value("--seed"))) return usage("--seed needs a number");
            auto n = runner::parseCount(v);
            // The limit makes the later cast to uint32_t exact: 4294967295 is the largest seed
            // accepted.
            if (!n || *n > 0xffffffffull) return usage("--seed needs a whole number below 2^32");
            seed = *n;
            haveSeed = true;
        } else if (arg == "--data-dir") {
            if (!(v = value("--data-dir"))) return usage("--data-dir needs a folder");
            dataDir = v;
        } else if (arg == "--assets") {
            if (!(v = value("--assets"))) return usage("--assets needs a folder");
            assets = v;
        } else if (arg == "--trace") {
            if (!(v = value("--trace"))) return usage("--trace needs a file");
            tracePath = v;
        } else if (arg == "--scale") {
            if (!(v = value("--scale"))) return usage("--scale needs a number");
            char* end = nullptr;
            const float s = std::strtof(v, &end);
            // `end == v` catches an empty value and `*end` trailing text such as "2x". The range
            // test is written as a negation so that NaN, which fails both comparisons, is refused
            // too.
            if (end == v || *end != '\0' || !(s >= engine::Director::kMinContentScale && s <= engine::Director::kMaxContentScale))
                return usage("--scale needs a number from 1 to 3 (pixels per design unit)");
            scale = s;
        } else if (arg == "--draw-frames") {
            drawFrames = true;
        } else if (arg == "--window") {
            if (!(v = value("--window"))) return usage("--window needs WxH");
            window = v;
        } else if (arg == "--fullscreen") {
            fullscreen = true;
        } else if (arg == "--mute") {
            mute = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(nullptr);
            return 0;
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    // Filled in after the loop, so the executable's folder is looked up only when no folder was
    // given.
    if (assets.empty()) assets = defaultAssets(argv[0]);

    // A script name selects the headless run, in which --window, --fullscreen and --mute are
    // accepted but have no effect.
    if (!script.empty()) {
        std::string text;
        // The script is read before the trace is opened, because opening with "w" empties an
        // existing file: an unreadable script leaves an earlier trace as it was.
        if (!readAll(script, text)) {
            std::fprintf(stderr, "moonpetal: cannot read the script %s\n", script.c_str());
            return 2;
        }
        std::FILE* trace = stdout;
        if (!tracePath.empty()) {
            trace = std::fopen(tracePath.c_str(), "w");
            if (!trace) {
                std::fprintf(stderr, "moonpetal: cannot write the trace %s\n", tracePath.c_str());
                return 2;
            }
        }
        runner::RunnerOptions options;
        options.seed = static_cast<uint32_t>(seed);
        options.dataDir = dataDir;
        options.assetsDir = assets;
        options.scale = scale;
        options.drawFrames = drawFrames;
        options.trace = trace;
        int status;
        {
            // The runner keeps a reference to the game, so the game is declared first and
            // destroyed last. The inner block ends both before the trace is closed, since the
            // runner's trace writer flushes that file when it is destroyed.
            runner::GameAdapter game;
            runner::Runner run(game, std::move(options));
            status = run.runScript(text);
        }
        // Only a file opened here is closed; stdout stays open for the rest of the process.
        if (trace != stdout) std::fclose(trace);
        return status;
    }

    (void)haveSeed;
#ifdef MOONPETAL_HAS_DESKTOP
    // The window size is passed on as the text given, with no check here; the seed, scale and
    // trace options are not passed on.
    desktop::ShellOptions options;
    options.dataDir = dataDir;
    options.assetsDir = assets;
    options.window = window;
    options.fullscreen = fullscreen;
    options.mute = mute;
    return desktop::run(options);
#else
    (void)fullscreen;
    (void)mute;
    // Without the desktop shell, a start without a script ends with the same status as a usage
    // error.
    std::fprintf(stderr, "moonpetal: this build has no window; run a script headless with --script FILE\n");
    return 2;
#endif
}
