/*
 * Executes a text script against the game: each line is split into words, checked, and turned into
 * touches, host events, stored values or dumps, while time moves only by counted fixed-step
 * frames. Launching builds an engine context around a data folder and starts the game inside it;
 * tearing down resets the game first and then drops the context, and a relaunch does both on the
 * same folder with the same seed. Bad input is thrown as a plain string by the helpers, rewrapped
 * as a script error and stops the run at that line with status 2.
 */
#include "runner.h"

#include "scene_dump.h"
#include "script.h"
#include "trace_writer.h"

#include "engine/context.h"
#include "engine/director.h"
#include "engine/image.h"
#include "engine/random.h"
#include "engine/scene.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace runner {

namespace fs = std::filesystem;

namespace {

// Passed to `touch` as a plain int; there, a value other than kDown or kMove counts as a release.
enum TouchPhase { kDown, kMove, kUp };

std::string quoteWord(const std::string& word) { return "\"" + word + "\""; }

// The process id keeps runs side by side apart, and `create_directory` returns false for a folder
// that already exists, so a leftover from an earlier process with the same id is skipped and the
// next number is tried.
std::string makeTempFolder()
{
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = ".";
    for (uint32_t attempt = 0; attempt < 1000; ++attempt) {
        fs::path candidate = base / ("moonpetal-run-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
        if (fs::create_directory(candidate, ec)) return candidate.string();
    }
    return (base / "moonpetal-run").string();
}

}  // namespace

// An empty data folder option means a temporary one that this object owns and deletes at the end.
// Seeding happens here rather than in `launch`, so a `seed` command given before the launch stays
// in force. The trace writer gets a callback instead of a number because the frame counter keeps
// changing.
Runner::Runner(GameEntry& game, RunnerOptions options) : m_game(game), m_options(std::move(options))
{
    m_ownsDataDir = m_options.dataDir.empty();
    m_dataDir = m_ownsDataDir ? makeTempFolder() : m_options.dataDir;
    std::error_code ec;
    fs::create_directories(m_dataDir, ec);
    m_seed = m_options.seed;
    engine::seedRandom(m_seed);
    m_trace = std::make_unique<TraceWriter>(m_options.trace, [this] { return m_frame; });
}

// The game and the context go first, since the context was given this folder as its writable path.
// A folder named by the caller is left on disk.
Runner::~Runner()
{
    teardown();
    if (m_ownsDataDir) {
        std::error_code ec;
        fs::remove_all(m_dataDir, ec);
    }
}

// Stops at the first failing line, so later commands never run on a state the script did not
// expect. Returns 0 when the lines ran through and 2 after an error.
int Runner::runScript(const std::string& text)
{
    for (const ScriptLine& line : parseScript(text)) {
        if (line.words.empty()) continue;
        try {
            execute(line);
        } catch (const ScriptError& error) {
            // Flushed before the error is printed, so the trace up to the failing line is already
            // out when the message appears.
            std::fflush(m_options.trace);
            std::fprintf(m_options.errors, "script line %d: %s\n", line.number, error.message.c_str());
            return 2;
        }
    }
    std::fflush(m_options.trace);
    return 0;
}

// Throws a finished ScriptError, not a string, so it passes the string handler in `execute`
// untouched and reaches `runScript` directly.
void Runner::requireLaunched(const std::string& command) const
{
    if (!m_launched) throw ScriptError{"'" + command + "' needs the game launched first (launch)"};
}

namespace {

// Like the helpers below, throws a std::string, which `execute` catches by that type. A bare
// literal would be thrown as a char pointer and slip past that handler, hence the explicit
// std::string around fixed messages.
double number(const std::vector<std::string>& words, size_t at, const char* what)
{
    if (at >= words.size()) throw std::string("missing ") + what;
    auto value = parseNumber(words[at]);
    if (!value) throw std::string("bad number for ") + what + ": " + quoteWord(words[at]);
    return *value;
}

unsigned long long count(const std::vector<std::string>& words, size_t at, const char* what)
{
    if (at >= words.size()) throw std::string("missing ") + what;
    auto value = parseCount(words[at]);
    if (!value) throw std::string("bad count for ") + what + ": " + quoteWord(words[at]);
    return *value;
}

// The optional `finger N` after a touch's point: which finger (0 to 9) it is, 0 when not given.
// Fingers are independent touches, so a script can hold one down while another taps.
int finger(const std::vector<std::string>& words, size_t at)
{
    // `at` is the first word after the point. For `tap 10 20 finger 3` it is 3 of 5 words, so 3 +
    // 2 matches the size and finger 3 is used; a further word breaks the match and is refused.
    if (at == words.size()) return 0;
    if (words[at] != "finger" || at + 2 != words.size())
        throw std::string("unexpected words after the point (only 'finger N' may follow)");
    const auto n = parseCount(words[at + 1]);
    if (!n || *n > 9) throw "bad finger " + quoteWord(words[at + 1]) + " (0 to 9)";
    return static_cast<int>(*n);
}

// Both limits count the command word itself, while the message counts arguments only: limits of 2
// and 2 for `wait` read as "takes 1 argument(s)".
void expectWords(const std::vector<std::string>& words, size_t min, size_t max)
{
    if (words.size() < min || words.size() > max)
        throw "'" + words[0] + "' takes " +
            (min == max ? std::to_string(min - 1) : std::to_string(min - 1) + " to " + std::to_string(max - 1)) +
            " argument(s), got " + std::to_string(words.size() - 1);
}

}  // namespace

// Picks the command by its first word and checks its arguments before acting on them. `seed`,
// `store`, `dump globals` and `dump files` work without a launched game; the other known commands
// need one, apart from `launch`, which refuses a second start.
void Runner::execute(const ScriptLine& line)
{
    const auto& w = line.words;
    const std::string& command = w[0];
    try {
        if (command == "launch") {
            expectWords(w, 1, 3);
            // The range of 1 to 3 words would let a lone width through, so that case is refused
            // separately.
            if (w.size() == 2) throw std::string("'launch' takes no size or both W and H");
            int width = 768, height = 1024;
            if (w.size() == 3) {
                auto cw = count(w, 1, "width"), ch = count(w, 2, "height");
                if (cw == 0 || ch == 0 || cw > 8192 || ch > 8192)
                    throw std::string("surface size must be 1 to 8192 pixels a side");
                width = static_cast<int>(cw);
                height = static_cast<int>(ch);
            }
            if (m_launched) throw std::string("the game is already launched (use relaunch)");
            launch(width, height);
        } else if (command == "relaunch") {
            expectWords(w, 1, 1);
            requireLaunched(command);
            relaunch();
        } else if (command == "wait") {
            expectWords(w, 2, 2);
            requireLaunched(command);
            double seconds = number(w, 1, "seconds");
            if (seconds < 0 || seconds > 86400) throw std::string("seconds must be 0 to 86400");
            // Seconds become frames at 60 per second, rounded to the nearest: 0.5 gives 30 frames,
            // while 0.008 gives 0.48 and so runs none.
            runFrames(static_cast<uint64_t>(std::llround(seconds * 60.0)));
        } else if (command == "frames") {
            expectWords(w, 2, 2);
            requireLaunched(command);
            auto n = count(w, 1, "frames");
            // The same ceiling as `wait`: 86400 seconds at 60 frames each, 5184000 frames.
            if (n > 86400ull * 60) throw std::string("too many frames");
            runFrames(n);
        } else if (command == "tap") {
            requireLaunched(command);
            size_t at = 1;
            engine::Vec2 point = resolvePoint(w, at);
            const int id = finger(w, at);
            auto& director = engine::Director::current();
            // Converted once, so press and release land on the same pixel even if the named
            // picture moves during the frame between them. That frame lets the game see the finger
            // down before it lifts; a tap takes two frames in all.
            engine::Vec2 pixels = director.convertToUI(point);
            director.touchBegan(id, pixels);
            runFrames(1);
            director.touchEnded(id, pixels);
            runFrames(1);
        } else if (command == "down" || command == "move" || command == "up") {
            requireLaunched(command);
            touch(command == "down" ? kDown : command == "move" ? kMove : kUp, w, 1);
        } else if (command == "drag") {
            requireLaunched(command);
            drag(w);
        } else if (command == "back") {
            expectWords(w, 1, 1);
            requireLaunched(command);
            engine::Director::current().backKeyPressed();
            runFrames(1);
        } else if (command == "background") {
            expectWords(w, 1, 1);
            requireLaunched(command);
            m_game.enterBackground();
        } else if (command == "foreground") {
            expectWords(w, 1, 1);
            requireLaunched(command);
            m_game.enterForeground();
        } else if (command == "render") {
            expectWords(w, 1, 1);
            requireLaunched(command);
            // Repeats the call made at launch with the same size, which the game takes as a
            // re-created graphics context, not as a new start.
            m_game.initRenderer(m_width, m_height);
        } else if (command == "host") {
            expectWords(w, 2, 3);
            requireLaunched(command);
            std::optional<std::string> text;
            if (w.size() == 3) text = w[2];
            m_game.hostCallback(w[1], text);
        } else if (command == "store") {
            storeCommand(w);
        } else if (command == "seed") {
            expectWords(w, 2, 2);
            auto n = count(w, 1, "seed");
            if (n > 0xffffffffull) throw std::string("seed must fit in 32 bits");
            // Remembered as well as applied, because `relaunch` seeds again from this value.
            m_seed = static_cast<uint32_t>(n);
            engine::seedRandom(m_seed);
        } else if (command == "dump") {
            dump(w);
        } else if (command == "screenshot") {
            expectWords(w, 2, 2);
            requireLaunched(command);
            screenshot(w[1]);
        } else {
            throw "unknown command " + quoteWord(command);
        }
    } catch (const std::string& message) {
        // Turns the helpers' plain messages into the error type that `runScript` reports with the
        // line number.
        throw ScriptError{message};
    }
}

// The order matters: the context has to exist before the current director is used, and the render
// target and scene observer are set before the game starts, so that its first scene is already
// drawn and traced. The frame counter starts again at 0 on each launch, relaunches included.
void Runner::launch(int width, int height)
{
    m_width = width;
    m_height = height;
    m_frame = 0;
    engine::ContextSettings settings;
    if (!m_options.assetsDir.empty()) settings.resourcePaths.push_back(m_options.assetsDir);
    settings.writablePath = m_dataDir;
    m_context = std::make_unique<engine::Context>(std::move(settings));
    engine::Director::current().setContentScale(m_options.scale);
    if (m_options.drawFrames) {
        // The frame a window at this content scale draws, whatever the surface size launched with.
        const engine::PixelSize frame = engine::Director::current().getFramePixelSize();
        m_drawnFrame = engine::Image(frame.width, frame.height);
        engine::Director::current().setRenderTarget(&m_drawnFrame);
    }
    engine::Director::current().setSceneObserver([](engine::Scene& scene, float seconds) {
        engine::trace("scene", {{"class", scene.screenClassName()}, {"transition", seconds}});
    });
    // Stays set across relaunches, so the library load runs once per runner, while the renderer
    // initialisation below runs on every launch.
    if (!m_loaded) {
        m_game.load();
        m_loaded = true;
    }
    engine::trace("launch", {{"w", width}, {"h", height}});
    m_game.initRenderer(width, height);
    m_launched = true;
}

// The data folder is kept, so what the game saved there is found again, as after a restart on a
// device. Size and seed are also those last used.
void Runner::relaunch()
{
    teardown();
    // The random source is process state too: the new launch draws the same numbers a fresh
    // process with this seed would.
    engine::seedRandom(m_seed);
    launch(m_width, m_height);
}

// Does nothing when the game is not launched, so the destructor can call it at any time. The game
// is reset while its context still exists, and the director lets go of `m_drawnFrame` before that
// image is replaced.
void Runner::teardown()
{
    if (!m_launched) return;
    m_game.reset();
    m_context->director().setRenderTarget(nullptr);
    m_context.reset();
    m_drawnFrame = engine::Image();
    m_launched = false;
}

// The counter goes up before the step, so whatever is traced during the first frame after a launch
// carries number 1. The step is fixed, so a script gives the same game time however fast the
// machine is.
void Runner::runFrames(uint64_t count)
{
    engine::Director& director = engine::Director::current();
    for (uint64_t i = 0; i < count; ++i) {
        ++m_frame;
        director.runFrame(engine::kFixedFrameStep);
        if (m_options.afterFrame) m_options.afterFrame();
    }
}

// Turns the words at `at` into a point in design units and moves `at` past them, so the caller can
// go on with the next argument. A named picture gives the centre of its node plus the offset: a
// centre of 100,200 with +5,-10 becomes 105,190.
engine::Vec2 Runner::resolvePoint(const std::vector<std::string>& words, size_t& at)
{
    size_t start = at;
    auto point = parsePoint(words, at);
    if (!point) {
        if (start >= words.size()) throw std::string("missing point");
        throw "bad point " + quoteWord(words[start]) + " (X Y, @NAME, @NAME#K, then +DX,DY)";
    }
    if (!point->badOffset.empty())
        throw "bad offset " + quoteWord(point->badOffset) + " after @" + point->name + " (+DX,DY: two numbers)";
    if (!point->byName) return {static_cast<float>(point->x), static_cast<float>(point->y)};
    engine::Scene* scene = engine::Director::current().getActiveScene();
    if (!scene) throw std::string("no scene is running");
    auto nodes = nodesWithPicture(*scene, point->name);
    if (nodes.empty()) {
        std::string message = "node not found: no node shows the picture " + quoteWord(point->name);
        const auto nearest = nearestPictureNames(*scene, point->name, 3);
        for (size_t k = 0; k < nearest.size(); ++k)
            message += (k == 0 ? "; pictures shown nearest to it: " : ", ") + quoteWord(nearest[k]);
        throw message;
    }
    // Indexes count from 1, so with two nodes showing the picture #2 is the last valid one and #3
    // is refused.
    if (static_cast<size_t>(point->index) > nodes.size())
        throw "node not found: " + quoteWord(point->name) + "#" + std::to_string(point->index) + " (only " +
            std::to_string(nodes.size()) + " shown)";
    engine::Vec2 centre = worldBox(*nodes[point->index - 1]).center();
    return {centre.x + static_cast<float>(point->x), centre.y + static_cast<float>(point->y)};
}

// Runs one frame after the event, so a `down` followed by an `up` is spread over two frames. The
// finger stays down between commands until its own `up`.
void Runner::touch(int phase, const std::vector<std::string>& words, size_t at)
{
    engine::Vec2 point = resolvePoint(words, at);
    const int id = finger(words, at);
    auto& director = engine::Director::current();
    engine::Vec2 pixels = director.convertToUI(point);
    if (phase == kDown) director.touchBegan(id, pixels);
    else if (phase == kMove) director.touchMoved(id, pixels);
    else director.touchEnded(id, pixels);
    runFrames(1);
}

// Moves finger 0 in a straight line. Both ends are resolved before the first frame runs, so a
// target that moves during the drag is not followed, and the optional numbers are checked before
// the finger goes down, so a bad one leaves no touch behind.
void Runner::drag(const std::vector<std::string>& words)
{
    size_t at = 1;
    engine::Vec2 from = resolvePoint(words, at);
    engine::Vec2 to = resolvePoint(words, at);
    unsigned long long steps = 20;
    double seconds = 0.5;
    if (at < words.size()) steps = count(words, at++, "steps");
    if (at < words.size()) seconds = number(words, at++, "seconds");
    if (at != words.size()) throw std::string("unexpected words after the drag");
    if (steps == 0 || steps > 10000) throw std::string("steps must be 1 to 10000");
    if (seconds < 0 || seconds > 3600) throw std::string("seconds must be 0 to 3600");

    auto& director = engine::Director::current();
    // The moves are spread over the time given, one frame after each event at least.
    const uint64_t totalFrames = std::max<uint64_t>(steps, static_cast<uint64_t>(std::llround(seconds * 60.0)));
    uint64_t framesRun = 0;
    director.touchBegan(0, director.convertToUI(from));
    runFrames(1);
    for (unsigned long long i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        engine::Vec2 p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        director.touchMoved(0, director.convertToUI(p));
        // Whole-number division spreads uneven counts without drift. With the default 20 steps and
        // 30 frames the targets are 1, 3, 4, 6 and so on up to 30, which gives 1, 2, 1, 2 frames
        // per step. The press and the release add one frame each, 32 in all.
        uint64_t target = totalFrames * i / steps;
        uint64_t n = std::max<uint64_t>(1, target > framesRun ? target - framesRun : 0);
        runFrames(n);
        framesRun += n;
    }
    director.touchEnded(0, director.convertToUI(to));
    runFrames(1);
}

// Writes the requested state as one "dump" trace entry and runs no frames. Without an active
// scene, `scene` gives null, while `node` and `pictures` give an empty list.
void Runner::dump(const std::vector<std::string>& words)
{
    if (words.size() < 2) throw std::string("'dump' needs what to dump");
    const std::string& what = words[1];
    nlohmann::json data;
    if (what == "node") {
        expectWords(words, 3, 3);
        requireLaunched("dump node");
        data = nlohmann::json::array();
        if (auto* scene = engine::Director::current().getActiveScene())
            for (const engine::Node* node : nodesWithPicture(*scene, words[2])) data.push_back(describeNode(*node, false));
        // Traced separately because this entry also carries the picture name. A name that no node
        // shows gives an empty list, not an error as it would for a touch.
        engine::trace("dump", {{"what", "node"}, {"name", words[2]}, {"data", data}});
        return;
    }
    expectWords(words, 2, 2);
    if (what == "scene") {
        requireLaunched("dump scene");
        auto* scene = engine::Director::current().getActiveScene();
        data = scene ? describeNode(*scene, true) : nlohmann::json(nullptr);
    } else if (what == "globals") {
        data = m_game.dumpGlobals();
    } else if (what == "screen") {
        requireLaunched("dump screen");
        data = m_game.dumpScreen();
    } else if (what == "pictures") {
        requireLaunched("dump pictures");
        auto* scene = engine::Director::current().getActiveScene();
        data = scene ? describePictures(*scene) : nlohmann::json::array();
    } else if (what == "store" || what == "audio" || what == "files") {
        // The files are read from the data folder by path, so they can be listed before a launch;
        // store and audio are asked for without a folder and need the running context.
        if (!m_context) {
            if (what != "files") requireLaunched("dump " + what);
        }
        data = what == "store" ? engine::Context::dumpStore()
             : what == "audio" ? engine::Context::dumpAudio()
                               : engine::Context::dumpFiles(m_dataDir);
    } else {
        throw "unknown dump target " + quoteWord(what) +
            " (scene, node NAME, globals, store, screen, audio, files, pictures)";
    }
    engine::trace("dump", {{"what", what}, {"data", data}});
}

// Draws the current scene into an image of its own without advancing a frame, so taking a
// screenshot does not shift the game's timing.
void Runner::screenshot(const std::string& path)
{
    auto& director = engine::Director::current();
    // The frame a window at the content scale draws, 768 S x 1024 S, whatever surface the script
    // launched with; every figure in the trace stays in design units.
    const engine::PixelSize size = director.getFramePixelSize();
    engine::Image frame(size.width, size.height);
    director.drawScene(frame);
    if (!frame.saveToFile(path, false)) throw "could not write the screenshot " + quoteWord(path);
}

// Writes one typed value into the data folder. It needs no launch, so a script can prepare saved
// values before the game starts.
void Runner::storeCommand(const std::vector<std::string>& words)
{
    expectWords(words, 4, 4);
    const std::string& type = words[1];
    if (type != "bool" && type != "int" && type != "float" && type != "string")
        throw "unknown store type " + quoteWord(type) + " (bool, int, float, string)";
    nlohmann::json value;
    const std::string& text = words[3];
    if (type == "bool") {
        if (text == "true" || text == "1") value = true;
        else if (text == "false" || text == "0") value = false;
        else throw "bad bool " + quoteWord(text) + " (true, false, 1, 0)";
    } else if (type == "int") {
        auto n = parseNumber(text);
        // Accepts only whole numbers within plus or minus 2147483647, so the cast below cannot
        // overflow: 2.5 fails the floor test and 2147483648 the range test.
        if (!n || *n != std::floor(*n) || std::fabs(*n) > 2147483647.0) throw "bad int " + quoteWord(text);
        value = static_cast<int>(*n);
    } else if (type == "float") {
        auto n = parseNumber(text);
        if (!n) throw "bad float " + quoteWord(text);
        value = *n;
    } else {
        value = text;
    }
    engine::Context::storeValue(m_dataDir, type, words[2], value);
}

}  // namespace runner
