#include "soak_play.h"

#include "headless/game_adapter.h"
#include "headless/runner.h"
#include "headless/scene_dump.h"

#include "engine/director.h"
#include "engine/layer.h"
#include "engine/render_texture.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "render/sample_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <random>
#include <sstream>

#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ASAN 1
#endif
#ifdef SOAK_ASAN
// The sanitizer runtime's count of heap bytes in use (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace soak {

namespace fs = std::filesystem;

uint64_t heapInUse()
{
#ifdef SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

uint64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

namespace {

const char* const kLevelScreens[] = {"", "Flower_Bath", "Spa_View", "Makeup_view", "Dress_up_view", "view_6_camara"};
constexpr const char* kHome = "Main_Screen";

// Texts a host might send by mistake: empty, signs, overflowing numbers, words, format
// directives, other scripts' digits, bytes that are not UTF-8, a very long one.
std::vector<std::string> oddTexts()
{
    return {"",   " ",   "0",         "-1",   "89",  "100",         "2147483647", "2147483648",
            "-2147483649", "99999999999999999999999", "1e9", "0x10", "12abc", "abc", "NaN", " -7 ",
            "ScaleMyView", "%s%s%n%x", "\xd9\xa3", "\xef\xbc\x91\xef\xbc\x92", "\xff\xfe\x80", std::string(5000, '9'),
            "Image_Save.png", "../../x"};
}

const char* const kHostCallbacks[] = {"ScaleMyView", "saveShareCallback", "isAdColonyAdAvailable", "AdColonyVideoShown"};

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::string at(engine::Vec2 p) { return number(p.x) + " " + number(p.y); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

class Robot {
public:
    Robot(const Options& options, Result& result) : m_options(options), m_result(result), m_random(options.seed)
    {
        m_dataDir = options.dataDir;
        if (m_dataDir.empty()) {
            m_dataDir = (fs::temp_directory_path() / ("moonpetal-soak-" + std::to_string(::getpid()))).string();
            m_ownsDataDir = true;
        }
        fs::create_directories(m_dataDir);
        m_null = std::fopen("/dev/null", "w");
        m_errors = std::tmpfile();
        runner::RunnerOptions runnerOptions;
        runnerOptions.seed = options.seed;
        runnerOptions.dataDir = m_dataDir;
        runnerOptions.assetsDir = options.assetsDir.empty() ? std::string(MOONPETAL_RESOURCES) : options.assetsDir;
        runnerOptions.trace = m_null;
        runnerOptions.errors = m_errors;
        runnerOptions.afterFrame = [this] { sampleFrame(); };
        m_runner = std::make_unique<runner::Runner>(m_game, runnerOptions);
        if (!options.scriptOut.empty()) m_script.open(options.scriptOut);
        if (!options.peaksOut.empty()) m_peaks.open(options.peaksOut);
    }

    ~Robot()
    {
        m_runner.reset();
        if (m_null) std::fclose(m_null);
        if (m_errors) std::fclose(m_errors);
        if (m_ownsDataDir) {
            std::error_code ec;
            fs::remove_all(m_dataDir, ec);
        }
    }

    void playAll()
    {
        for (size_t i = 0; i < m_options.levels.size() && m_result.ok; ++i) {
            const int level = m_options.levels[i];
            if (level < 1 || level > 5) return fail("no level " + std::to_string(level));
            playLevel(level, i == 0);
        }
    }

private:
    // ---- one level ------------------------------------------------------------------------------

    void playLevel(int level, bool first)
    {
        m_level = level;
        m_figures = LevelFigures{};
        m_seen.clear();
        m_floor = UINT64_MAX;
        m_loggedPeak = 0;
        m_toured = false;
        m_figures.level = level;
        m_figures.screen = kLevelScreens[level];
        line("# ---- level " + std::to_string(level) + " (" + m_figures.screen + ")");
        // Surfaces of other sizes and shapes than the design frame's, one per run.
        static const char* const kSurfaces[] = {"768 1024", "1536 2048", "640 1136", "1080 1920", "600 800"};
        step({first ? "launch " + std::string(kSurfaces[m_options.seed % 5]) : "relaunch"});
        const double goal = m_options.minutesPerLevel * 60;
        const double giveUp = goal * 3 + 600;
        double nextCheck = m_options.checkEveryMinutes * 60;
        double nextReport = 60;
        while (m_result.ok && m_figures.levelSeconds < goal) {
            if (m_figures.segmentSeconds > giveUp)
                return fail("level " + std::to_string(level) + " was reached for only " +
                            number(m_figures.levelSeconds) + " s in " + number(m_figures.segmentSeconds) + " s");
            playOneStep();
            if (m_figures.levelSeconds >= nextCheck) {
                nextCheck += m_options.checkEveryMinutes * 60;
                checkNotStuck();
            }
            if (m_options.verbose && m_figures.levelSeconds >= nextReport) {
                nextReport += 60;
                std::fprintf(stderr, "soak: level %d, %.0f s in the level, %.0f s in all, heap %.1f MB, nodes %zu\n",
                             level, m_figures.levelSeconds, m_figures.segmentSeconds, heapInUse() / 1e6,
                             m_figures.peakNodes);
            }
        }
        if (m_result.ok) checkNotStuck();
        m_result.levels.push_back(m_figures);
    }

    // ---- the runner -----------------------------------------------------------------------------

    void line(const std::string& text)
    {
        ++m_lines;
        if (m_script.is_open()) m_script << text << '\n';
    }

    // Plays lines through the runner and books the game time they took to the screen they started on.
    void step(const std::vector<std::string>& lines)
    {
        if (!m_result.ok) return;
        const std::string screen = screenClass();
        m_stepLines = &lines;
        std::string text;
        for (const std::string& l : lines) {
            line(l);
            text += l + '\n';
        }
        const uint64_t before = m_runner->frame();
        if (m_runner->runScript(text) != 0) {
            std::fflush(m_errors);
            std::rewind(m_errors);
            char buffer[512] = {};
            const size_t n = std::fread(buffer, 1, sizeof buffer - 1, m_errors);
            return fail("the runner refused a line near script line " + std::to_string(m_lines) + ": " +
                        std::string(buffer, n));
        }
        const uint64_t after = m_runner->frame();
        const double seconds = static_cast<double>(after >= before && !relaunched(lines) ? after - before : after) / 60.0;
        m_figures.segmentSeconds += seconds;
        m_figures.screenSeconds[screen] += seconds;
        if (screen == kLevelScreens[m_level]) m_figures.levelSeconds += seconds;
        m_stepLines = nullptr;
        measure();
    }

    static bool relaunched(const std::vector<std::string>& lines)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return l == "relaunch" || l.rfind("launch", 0) == 0; });
    }

    void measure()
    {
        size_t nodes = 0;
        auto* director = engine::Director::hasCurrent() ? &engine::Director::current() : nullptr;
        if (engine::Scene* scene = director ? director->getRunningScene() : nullptr)
            nodes = runner::nodesInDrawingOrder(*scene).size();
        if (nodes > m_options.nodeLimit)
            return fail(std::to_string(nodes) + " nodes on " + screenClass() + " (limit " +
                        std::to_string(m_options.nodeLimit) + ")");
        // The figures are the level's: the menus on the way in have peaks of their own.
        m_levelScene = nullptr;
        if (screenClass() != kLevelScreens[m_level]) return;
        m_levelScene = director->getActiveScene();
        m_figures.peakNodes = std::max(m_figures.peakNodes, nodes);
        m_figures.peakTextures = std::max(m_figures.peakTextures, engine::TextureCache::current().size());
        sampleHeap();
        m_figures.rssEnd = std::max(m_figures.rssEnd, residentBytes());
        if (m_figures.levelSeconds <= m_options.earlyMinutes * 60) m_figures.rssEarly = m_figures.rssEnd;
    }

    // After every frame: the heap's peaks come and go within a step (a picture made, drawn and
    // written between two touches).
    void sampleFrame()
    {
        // The scene's address, not its class name, so that the frame's check costs nothing.
        auto* director = engine::Director::hasCurrent() ? &engine::Director::current() : nullptr;
        if (m_result.ok && director && director->getActiveScene() == m_levelScene && m_levelScene) sampleHeap();
    }

    void sampleHeap()
    {
        const uint64_t heap = heapInUse();
        m_floor = std::min(m_floor, heap);
        if (heap <= m_figures.heapEnd) return;
        m_figures.heapEnd = heap;
        if (m_figures.levelSeconds <= m_options.earlyMinutes * 60) m_figures.heapEarly = heap;
        if (m_peaks.is_open() && heap > m_loggedPeak + m_loggedPeak / 100) {
            m_loggedPeak = heap;
            describePeak(heap);
        }
    }

    // One line of what was alive at a new peak: the game time, the heap, the renderer's sample
    // tables, the pictures held by the scene (the largest, and any file held twice, which means a
    // copy read again while the old one was still shown) and by the cache, and the lines of the
    // step being played.
    void describePeak(uint64_t heap)
    {
        std::map<const engine::Texture*, bool> scene;  // texture -> also in the cache
        auto* director = engine::Director::hasCurrent() ? &engine::Director::current() : nullptr;
        std::vector<const engine::Node*> stack;
        for (engine::Scene* s : {director ? director->getRunningScene() : nullptr, director ? director->getActiveScene() : nullptr})
            if (s) stack.push_back(s);
        std::set<const engine::Node*> visited;
        while (!stack.empty()) {
            const engine::Node* node = stack.back();
            stack.pop_back();
            if (!visited.insert(node).second) continue;
            const engine::Texture* texture = nullptr;
            if (auto* sprite = dynamic_cast<const engine::Sprite*>(node)) texture = sprite->getTexture();
            else if (auto* batch = dynamic_cast<const engine::SpriteBatchNode*>(node)) texture = batch->getTexture();
            else if (auto* canvas = dynamic_cast<const engine::RenderTexture*>(node)) stack.push_back(canvas->getSprite());
            if (texture) scene.emplace(texture, false);
            for (const auto& child : node->getChildren()) stack.push_back(child.get());
        }
        size_t cacheBytes = 0, cacheCount = 0;
        engine::TextureCache::current().forEach([&](const engine::Texture& t) {
            cacheBytes += t.byteSize();
            ++cacheCount;
            if (auto it = scene.find(&t); it != scene.end()) it->second = true;
        });
        size_t sceneBytes = 0, uncachedBytes = 0;
        std::map<std::string, int> copies;
        std::vector<std::pair<size_t, std::string>> largest, tabled;
        for (const auto& [texture, cached] : scene) {
            // Pictures not drawn yet hold only their files, and are not decoded for this.
            const size_t bytes = texture->byteSize();
            const engine::render::SampleTable* table = texture->decoded() ? texture->image().sampleTableSlot().get() : nullptr;
            if (table && table->built)
                tabled.emplace_back(table->entries.size() * sizeof(table->entries[0]), texture->fileName());
            sceneBytes += bytes;
            if (!cached) uncachedBytes += bytes;
            const std::string name = texture->path().empty() ? "(made)" : texture->fileName();
            if (!texture->path().empty()) ++copies[name];
            largest.emplace_back(bytes, name + (cached ? "" : "*"));
        }
        std::sort(largest.rbegin(), largest.rend());
        std::ostringstream out;
        out << "script line " << m_lines << ", " << number(m_figures.levelSeconds) << " s heap " << number(heap / 1e6) << " MB tables "
            << number(engine::render::sampleTableBytes() / 1e6) << " MB scene " << scene.size() << " pictures "
            << number(sceneBytes / 1e6) << " MB (not cached " << number(uncachedBytes / 1e6) << ") cache "
            << cacheCount << " pictures " << number(cacheBytes / 1e6) << " MB; largest:";
        for (size_t i = 0; i < largest.size() && i < 4; ++i) out << " " << largest[i].second << " " << number(largest[i].first / 1e6);
        std::sort(tabled.rbegin(), tabled.rend());
        out << "; tables of:";
        for (size_t i = 0; i < tabled.size() && i < 4; ++i) out << " " << tabled[i].second << " " << number(tabled[i].first / 1e6);
        out << "; twice:";
        for (const auto& [name, n] : copies)
            if (n > 1) out << " " << name << " x" << n;
        out << "; step:";
        if (m_stepLines)
            for (size_t i = 0; i < m_stepLines->size() && i < 3; ++i) out << " | " << (*m_stepLines)[i];
        if (m_stepLines && m_stepLines->size() > 3) out << " (+" << m_stepLines->size() - 3 << " lines)";
        m_peaks << out.str() << std::endl;
    }

    void fail(const std::string& message)
    {
        if (!m_result.ok) return;
        m_result.ok = false;
        m_result.failure = "seed " + std::to_string(m_options.seed) + ", level " + std::to_string(m_level) + ", " +
                           number(m_figures.segmentSeconds) + " s into its segment, script line " +
                           std::to_string(m_lines) + ": " + message;
        if (m_script.is_open()) m_script.flush();
    }

    // ---- what is on screen ----------------------------------------------------------------------

    static std::string screenClass()
    {
        auto* director = engine::Director::hasCurrent() ? &engine::Director::current() : nullptr;
        engine::Scene* scene = director ? director->getActiveScene() : nullptr;
        return scene ? scene->screenClassName() : std::string();
    }

    static engine::Layer* screenLayer()
    {
        auto* director = engine::Director::hasCurrent() ? &engine::Director::current() : nullptr;
        engine::Scene* scene = director ? director->getActiveScene() : nullptr;
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<engine::Layer*>(scene->getChildren().front().get());
    }

    static bool inTransition()
    {
        auto* director = engine::Director::hasCurrent() ? &engine::Director::current() : nullptr;
        return director && director->isInTransition();
    }

    std::vector<runner::PictureOnScreen> pictures() const
    {
        auto* director = engine::Director::hasCurrent() ? &engine::Director::current() : nullptr;
        engine::Scene* scene = director ? director->getActiveScene() : nullptr;
        return scene ? runner::picturesOnScreen(*scene) : std::vector<runner::PictureOnScreen>{};
    }

    // The centre of the first picture of that name on screen, if there is one.
    static bool find(const std::vector<runner::PictureOnScreen>& shown, const std::string& name, engine::Vec2& point)
    {
        for (const auto& p : shown)
            if (p.name == name) {
                point = p.box.center();
                return true;
            }
        return false;
    }

    // ---- random numbers -------------------------------------------------------------------------

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_random); }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
    bool chance(double p) { return uniform(0, 1) < p; }

    engine::Vec2 anywhere() { return {float(uniform(0, engine::kDesignWidth)), float(uniform(0, engine::kDesignHeight))}; }

    // A point on one of the pictures shown (jittered inside its box), or anywhere when none is.
    engine::Vec2 onPicture(const std::vector<runner::PictureOnScreen>& shown, std::string* name = nullptr)
    {
        if (shown.empty() || chance(0.1)) return anywhere();
        const auto& p = shown[size_t(integer(0, int(shown.size()) - 1))];
        if (name) *name = p.name + "#" + std::to_string(p.index);
        const engine::Rect& box = p.box;
        engine::Vec2 point{float(box.getMidX() + uniform(-0.35, 0.35) * box.size.width),
                           float(box.getMidY() + uniform(-0.35, 0.35) * box.size.height)};
        point.x = std::clamp(point.x, 0.0f, engine::kDesignWidth);
        point.y = std::clamp(point.y, 0.0f, engine::kDesignHeight);
        return point;
    }

    engine::Vec2 near(engine::Vec2 p, double reach)
    {
        return {std::clamp(float(p.x + uniform(-reach, reach)), 0.0f, engine::kDesignWidth),
                std::clamp(float(p.y + uniform(-reach, reach)), 0.0f, engine::kDesignHeight)};
    }

    std::string fingerWords(int finger) { return finger == 0 ? std::string() : " finger " + std::to_string(finger); }

    // ---- one step ---------------------------------------------------------------------------------

    void playOneStep()
    {
        ++m_figures.steps;
        const std::string screen = screenClass();
        if (screen == kLevelScreens[m_level]) {
            m_wasInLevel = true;
        } else if (m_wasInLevel) {
            m_wasInLevel = false;
            ++m_figures.leftLevel;
        }
        const auto shown = pictures();
        if (screen == kLevelScreens[m_level]) {
            for (const auto& p : shown) m_seen.insert(p.name);
            m_figures.picturesSeen = m_seen.size();
        }
        if (inTransition() || screen == "LoadinScreen") {
            // Input is off while scenes change; the odd touch still goes in to prove it harmless.
            if (chance(0.2)) return gesture(shown);
            return step({"wait " + number(uniform(0.1, 0.6))});
        }
        if (screen == kLevelScreens[m_level] && !m_toured) return tour();
        if (screen != kLevelScreens[m_level] && chance(screen == kHome || screen == "Story_View" ||
                                                       screen == "Level_Screen" ? 0.6 : 0.9))
            return route(screen, shown);
        gesture(shown);
    }

    // The level's heaviest moments, played once when the robot first reaches the level, so that the
    // early memory figure holds them and the late one measures what play adds. Random play reaches
    // them too, but some only after many minutes: a share from the settings panel (the screen drawn
    // into a whole-screen canvas and written), and in the photo level each background, companion
    // and effect in a photo shared four times in a row as a child does (the renderer then makes
    // its tables of the pictures drawn again and again; the rabbit's large atlas is the level's
    // heaviest picture).
    void tour()
    {
        m_toured = true;
        line("# tour of the level's heavy moments");
        step({"wait 2.1", "tap @\"Setting_1_1.png\"", "wait 2.1", "tap @\"Setting_5_1.png\"", "wait 2.5",
              "tap @\"Setting_1_1.png\"", "wait 1.2"});
        if (m_level != 5) return;
        for (int k = 1; k <= 3 && m_result.ok && screenClass() == kLevelScreens[m_level]; ++k) {
            const std::string n = std::to_string(k);
            std::vector<std::string> lines{"tap @\"view_6_btn_3.png\"", "wait 0.7", "tap @\"view_6_" + n + ".png\"", "wait 2.7",
                     "tap @\"view_6_btn_2.png\"", "wait 0.7", "tap @\"view_6_char_selection_" + n + ".png\"", "wait 0.5",
                     "tap @\"view_6_btn_1.png\"", "wait 0.5", "tap @\"view_6_part_" + n + ".png\"", "wait 0.5",
                     "tap @\"view_6_btn_4.png\"", "wait 1"};
            for (int i = 0; i < 4; ++i) lines.insert(lines.end(), {"tap @\"view_6_four_part_mail-button.png\"", "wait 0.3"});
            lines.insert(lines.end(), {"back", "wait 0.5"});
            step(lines);
        }
    }

    // One move towards the level being played.
    void route(const std::string& screen, const std::vector<runner::PictureOnScreen>& shown)
    {
        engine::Vec2 p;
        const std::string levelPicture = "LevelImg0" + std::to_string(m_level) + ".png";
        if (screen == kHome && find(shown, "main_play.png", p)) return step({"tap " + at(p) + " # main_play.png", "wait 1"});
        if (screen == "Story_View" && find(shown, "story_skip.png", p))
            return step({"tap " + at(p) + " # story_skip.png", "wait " + number(uniform(0.5, 3))});
        if (screen == "Level_Screen" && find(shown, levelPicture, p))
            return step({"tap " + at(p) + " # " + levelPicture, "wait 1"});
        if (screen == "Level_Screen" || screen == "Story_View" || screen == kHome) return step({"wait 0.5"});
        // Another level: its back key leads to the level screen.
        step({"back", "wait 1.5"});
    }

    void gesture(const std::vector<runner::PictureOnScreen>& shown)
    {
        ++m_figures.gestures;
        std::string name;
        const double roll = uniform(0, 100);
        if (roll < 30) {  // a tap on a picture
            const engine::Vec2 p = onPicture(shown, &name);
            return step({"tap " + at(p) + (name.empty() ? "" : " # " + name), "wait " + number(uniform(0, 1.2))});
        }
        if (roll < 34) return step({"tap " + at(anywhere())});
        if (roll < 56) {  // a drag from a picture to a picture or anywhere
            const engine::Vec2 from = onPicture(shown, &name);
            const engine::Vec2 to = chance(0.6) ? onPicture(shown) : anywhere();
            return step({"drag " + at(from) + " " + at(to) + " " + std::to_string(integer(1, 25)) + " " +
                             number(uniform(0, 1.5)) + (name.empty() ? "" : " # " + name),
                         "wait " + number(uniform(0, 0.8))});
        }
        if (roll < 68) return rub(shown);
        if (roll < 77) return severalFingers(shown);
        if (roll < 88) return step({"wait " + number(uniform(0.2, 4))});
        if (roll < 90) return step({"back", "wait " + number(uniform(0, 2))});
        if (roll < 91.5) return step({"background", "wait " + number(uniform(0, 3)), "foreground", "wait 0.5"});
        if (roll < 92.5) return step({"render", "wait 0.2"});
        if (roll < 95) {
            const auto texts = oddTexts();
            const char* callback = kHostCallbacks[integer(0, 3)];
            std::vector<std::string> lines;
            if (chance(0.2))
                lines.push_back(std::string("host ") + callback);
            else
                lines.push_back(std::string("host ") + callback + " " + quoted(texts[size_t(integer(0, int(texts.size()) - 1))]));
            lines.push_back("wait " + number(uniform(0, 1)));
            return step(lines);
        }
        if (roll < 95.15) {
            ++m_figures.relaunches;
            return step({"relaunch", "wait 1"});
        }
        // A tap, a drag or a wait again, so the rare events stay rare.
        if (roll < 98) return step({"tap " + at(onPicture(shown))});
        step({"wait " + number(uniform(0.1, 1))});
    }

    // Down on a picture, many small moves about it, up: painting, soaping, sweeping.
    void rub(const std::vector<runner::PictureOnScreen>& shown)
    {
        std::string name;
        engine::Vec2 p = onPicture(shown, &name);
        std::vector<std::string> lines{"down " + at(p) + (name.empty() ? "" : " # " + name)};
        const engine::Vec2 target = chance(0.7) ? onPicture(shown) : anywhere();
        const int moves = integer(3, 60);
        for (int i = 0; i < moves; ++i) {
            // Wander towards the target, then about it.
            p = i < moves / 3 ? engine::Vec2{p.x + (target.x - p.x) / 3, p.y + (target.y - p.y) / 3} : near(target, 60);
            lines.push_back("move " + at(p));
            if (chance(0.3)) lines.push_back("frames " + std::to_string(integer(1, 6)));
        }
        lines.push_back("up " + at(p));
        step(lines);
    }

    // One finger held on a picture while others tap, drag, or the back key or the background
    // comes; released in any order.
    void severalFingers(const std::vector<runner::PictureOnScreen>& shown)
    {
        std::string name;
        engine::Vec2 held = onPicture(shown, &name);
        std::vector<std::string> lines{"down " + at(held) + (name.empty() ? "" : " # " + name)};
        for (int i = 0; i < integer(0, 4); ++i) lines.push_back("move " + at(held = near(held, 40)));
        const int others = integer(1, 3);
        std::vector<std::pair<engine::Vec2, int>> extra;
        for (int f = 1; f <= others; ++f) {
            const engine::Vec2 q = onPicture(shown, &name);
            const double what = uniform(0, 10);
            if (what < 5) {
                lines.push_back("tap " + at(q) + fingerWords(f) + (name.empty() ? "" : " # " + name));
            } else if (what < 8) {
                // Held too, released later, after the first finger when it comes to that.
                lines.push_back("down " + at(q) + fingerWords(f));
                lines.push_back("move " + at(near(q, 50)) + fingerWords(f));
                extra.emplace_back(q, f);
            } else if (what < 9) {
                lines.push_back("back");
            } else {
                lines.push_back("background");
                lines.push_back("wait " + number(uniform(0, 1)));
                lines.push_back("foreground");
            }
            lines.push_back("move " + at(held = near(held, 40)));
            if (chance(0.5)) lines.push_back("wait " + number(uniform(0, 1.5)));
        }
        const bool firstLast = chance(0.5);
        if (!firstLast) lines.push_back("up " + at(held));
        for (const auto& [q, f] : extra) lines.push_back("up " + at(q) + fingerWords(f));
        if (firstLast) lines.push_back("up " + at(held));
        lines.push_back("wait " + number(uniform(0, 1)));
        step(lines);
    }

    // ---- stuck states -----------------------------------------------------------------------------

    // After a calm pause the screen takes touches again, and the back key leads home.
    void checkNotStuck()
    {
        if (!m_result.ok) return;
        ++m_figures.checks;
        line("# check: calm, touches on, back key home");
        bool touchOn = false;
        for (int second = 0; second < 30 && !touchOn; ++second) {
            step({"wait 1"});
            engine::Layer* layer = screenLayer();
            touchOn = !inTransition() && screenClass() != "LoadinScreen" && layer && layer->isTouchEnabled();
        }
        if (!touchOn) return fail("stuck: touches stay off on " + screenClass() + " after a calm pause of 30 s");
        for (int press = 0; press < 12 && screenClass() != kHome; ++press) {
            if (inTransition() || screenClass() == "LoadinScreen")
                step({"wait 1"});
            else
                step({"back", "wait 3.5"});
        }
        if (screenClass() != kHome) return fail("stuck: the back key does not lead home from " + screenClass());
        step({"wait 2"});
        m_figures.heapPeakAtChecks.push_back(m_figures.heapEnd);
        if (m_floor != UINT64_MAX) m_figures.heapFloorAtChecks.push_back(m_floor);
        m_floor = UINT64_MAX;
        m_figures.heapHomeAtChecks.push_back(heapInUse());
        // Back on the home screen, the robot sets off again for its level.
    }

    const Options& m_options;
    Result& m_result;
    std::mt19937 m_random;
    runner::GameAdapter m_game;
    std::unique_ptr<runner::Runner> m_runner;
    std::string m_dataDir;
    bool m_ownsDataDir = false;
    std::FILE* m_null = nullptr;
    std::FILE* m_errors = nullptr;
    std::ofstream m_script, m_peaks;
    uint64_t m_lines = 0;
    uint64_t m_loggedPeak = 0;
    const std::vector<std::string>* m_stepLines = nullptr;  // the step being played
    int m_level = 1;
    bool m_wasInLevel = false;
    bool m_toured = false;  // the level's tour was played in this segment
    const engine::Scene* m_levelScene = nullptr;  // the level's scene when the last step ended in it
    LevelFigures m_figures;
    std::set<std::string> m_seen;
    uint64_t m_floor = UINT64_MAX;
};

}  // namespace

Result play(const Options& options)
{
    Result result;
    Robot robot(options, result);
    robot.playAll();
    return result;
}

}  // namespace soak
