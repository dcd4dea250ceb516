#include "desktop/desktop_shell.h"

#include "desktop/desktop_host_backend.h"
#include "desktop/desktop_input.h"
#include "desktop/desktop_setup.h"
#include "desktop/frame_pacer.h"

#include "app/app_entry.h"
#include "services/host_bridge.h"

#include "engine/audio_sdl.h"
#include "engine/context.h"
#include "engine/director.h"
#include "engine/worker_pool.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/message_box.h"

#include <SDL.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace desktop {

namespace {

constexpr const char* kWindowTitle = "Moonpetal Salon";
// Set in the environment of a run under xvfb-run, so it never starts another one.
constexpr const char* kXvfbChildVariable = "MOONPETAL_XVFB_CHILD";
// The largest frame the CPU renderer draws; bigger windows get it scaled up by the GPU.
constexpr long kMaxFramePixels = 1536L * 2048L;
// How often frame statistics are logged while they are on.
constexpr double kStatsPeriod = 5.0;

bool envTrue(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

const char* homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid())) return entry->pw_dir;
    return nullptr;
}

std::string findInPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            std::string candidate = folder + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Runs this program again under xvfb-run with the same options. Returns only when that failed.
void reexecUnderXvfb(const std::string& xvfbRun, const ShellOptions& options)
{
    std::error_code ec;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec || self.empty()) return;
    std::vector<std::string> args = {xvfbRun, "-a", "-s", "-screen 0 1280x1280x24", self};
    if (!options.window.empty()) args.insert(args.end(), {"--window", options.window});
    if (options.fullscreen) args.push_back("--fullscreen");
    if (options.mute) args.push_back("--mute");
    if (!options.dataDir.empty()) args.insert(args.end(), {"--data-dir", options.dataDir});
    if (!options.assetsDir.empty()) args.insert(args.end(), {"--assets", options.assetsDir});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::setenv(kXvfbChildVariable, "1", 1);
    std::fprintf(stderr, "moonpetal: no display; running on a virtual display with xvfb-run\n");
    std::fflush(stderr);
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "moonpetal: could not start xvfb-run: %s\n", std::strerror(errno));
}

double clockSeconds()
{
    static const double frequency = double(SDL_GetPerformanceFrequency());
    return double(SDL_GetPerformanceCounter()) / frequency;
}

class Shell final : public InputSink {
public:
    Shell(const ShellOptions& options, std::filesystem::path dataFolder, WindowSize windowSize)
        : m_options(options), m_data(std::move(dataFolder)), m_windowSize(windowSize)
    {
    }
    ~Shell() override { close(); }

    int run();

    // InputSink
    void touchBegan(int id, engine::Vec2 at) override { director().touchBegan(id, at); }
    void touchMoved(int id, engine::Vec2 at) override { director().touchMoved(id, at); }
    void touchEnded(int id, engine::Vec2 at) override { director().touchEnded(id, at); }
    void touchCancelled(int id) override { director().touchCancelled(id); }
    void backKey() override { director().backKeyPressed(); }
    void hostCallback(const std::string& name, const std::optional<std::string>& text) override
    {
        engine::log("desktop: host callback %s%s%s", name.c_str(), text ? " " : "", text ? text->c_str() : "");
        app::hostCallback(name, text);
    }
    void screenshot() override { m_screenshotWanted = true; }
    void toggleFullscreen() override;
    void toggleFrameStats() override;
    void quit() override { m_running = false; }

private:
    engine::Director& director() { return m_context->director(); }
    bool openWindow();
    bool resizeFrame();
    // The content scale of the frame's own pixels, up to 2.
    void drawAtFrameDensity();
    void startGame();
    void handleEvent(const SDL_Event& event);
    void handleWindowEvent(const SDL_WindowEvent& event);
    void setBackground(bool background);
    // Uploads and presents the frame the director drew; returns the clock just before the present.
    double presentFrame();
    void saveScreenshot();
    void serviceRequests();
    void logStats(const char* when);
    void close();

    ShellOptions m_options;
    std::filesystem::path m_data;
    WindowSize m_windowSize;

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    bool m_vsync = false;
    engine::Image m_frame;
    int m_windowWidth = 0, m_windowHeight = 0;

    std::unique_ptr<engine::Context> m_context;
    ShellRequests m_requests;
    InputRouter m_input{*this};
    std::unique_ptr<FramePacer> m_pacer;
    FrameStats m_stats, m_totalStats;
    bool m_statsOn = false;
    bool m_pacerReported = false;
    double m_statsSince = 0;

    bool m_running = true;
    bool m_background = false;
    bool m_hidden = false;
    bool m_screenshotWanted = false;
};

bool Shell::openWindow()
{
    // Smooth scaling of the frame when the window is larger than the frame the CPU draws.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "moonpetal: cannot open a window: %s\n%s", SDL_GetError(), noDisplayAdvice(!findInPath("xvfb-run").empty()).c_str());
        return false;
    }
    if (m_options.window.empty()) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            m_windowSize = fitDefaultWindow({usable.w, usable.h});
        }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (m_options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_windowSize.width,
                                m_windowSize.height, flags);
    if (!m_window) {
        std::fprintf(stderr, "moonpetal: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(m_window, kMinWindowSide, kMinWindowSide);
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!m_renderer) {
        engine::log("desktop: no accelerated renderer (%s); drawing in software", SDL_GetError());
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_renderer) {
        std::fprintf(stderr, "moonpetal: cannot draw into the window: %s\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_DisplayMode mode{};
    int refresh = SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0;
    m_pacer = std::make_unique<FramePacer>(refresh, m_vsync);
    SDL_GetWindowSize(m_window, &m_windowWidth, &m_windowHeight);
    engine::log("desktop: window %d x %d, %s renderer%s, display %d Hz", m_windowWidth, m_windowHeight,
                info.name ? info.name : "?", m_vsync ? " with vsync" : "", refresh);
    return resizeFrame();
}

bool Shell::resizeFrame()
{
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
        width = std::max(m_windowWidth, 1);
        height = std::max(m_windowHeight, 1);
    }
    long pixels = long(width) * long(height);
    if (pixels > kMaxFramePixels) {
        double shrink = std::sqrt(double(kMaxFramePixels) / double(pixels));
        width = std::max(1, int(width * shrink));
        height = std::max(1, int(height * shrink));
    }
    if (m_texture && m_frame.width() == width && m_frame.height() == height) return true;
    if (m_texture) SDL_DestroyTexture(m_texture);
    // The engine's pixels are bytes r, g, b, a in memory: SDL's RGBA32 on any byte order. The
    // frame is opaque and premultiplied, so it is copied as it is, without blending.
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_texture) {
        std::fprintf(stderr, "moonpetal: cannot make the frame texture: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
    m_frame = engine::Image(width, height);
    // Pictures and text at the frame's own density (a high-density display, a fullscreen window).
    if (m_context) drawAtFrameDensity();
    return true;
}

void Shell::drawAtFrameDensity()
{
    // A change of picture set moves the pictures on screen to it as well (the texture cache).
    director().setContentScale(engine::Director::contentScaleFor(m_frame.width(), m_frame.height()));
    engine::log("desktop: frame %d x %d, content scale %g", m_frame.width(), m_frame.height(),
                double(director().getContentScale()));
}

void Shell::startGame()
{
    engine::ContextSettings settings;
    if (!m_options.assetsDir.empty()) settings.resourcePaths.push_back(m_options.assetsDir);
    settings.writablePath = m_data.string();
    if (!m_options.mute) settings.audioBackend = engine::createSdlAudioBackend();
    m_context = std::make_unique<engine::Context>(std::move(settings));
    // The window draws its frames in bands on every core up to four: the pixels are those of one
    // thread, and a large window keeps its frame rate.
    director().setDrawThreads(engine::WorkerPool::defaultThreadCount());
    drawAtFrameDensity();

    demoClass::setBackend(std::make_unique<ShellHostBackend>(m_data, sharedFolder(m_data), m_requests));
    // The game never waits for a message box, so it is shown between frames.
    engine::setMessageBoxHandler([this](const std::string& text, const std::string& title) {
        m_requests.messages.push_back({title, text});
    });

    engine::log("desktop: data folder %s%s", m_data.string().c_str(), m_options.mute ? ", sound off (--mute)" : "");
    // A line for each screen once it is fully shown (its fade over), for bug reports and for the
    // window test, which waits for these lines instead of guessing how long a screen takes.
    director().setSceneObserver([](engine::Scene& scene, float fadeSeconds) {
        const std::string name = scene.screenClassName();
        auto shown = [name](float) { engine::log("desktop: screen %s shown", name.c_str()); };
        if (fadeSeconds <= 0) shown(0);
        else scene.scheduleOnce(shown, "desktop: screen shown", fadeSeconds);
    });
    app::libraryLoad(nullptr);
    app::rendererInitialised(m_windowWidth, m_windowHeight);
}

int Shell::run()
{
    if (!openWindow()) return 1;
    startGame();
    m_statsOn = envTrue("MOONPETAL_FRAME_STATS");

    double lastPresent = clockSeconds();
    m_statsSince = lastPresent;
    while (m_running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handleEvent(event);
        if (!m_running) break;

        // The director steps by the clock (clamping a stalled frame) and draws into the frame
        // image; a window nobody sees gets no drawing.
        director().setRenderTarget(m_hidden ? nullptr : &m_frame);
        double start = clockSeconds();
        director().runFrameAt(start);

        if (m_hidden) {
            // Nobody sees the window: keep the game going, slowly, and draw nothing.
            SDL_Delay(50);
            m_pacer->restart();
            lastPresent = clockSeconds();
        } else {
            // The work of a frame is the game's step, its drawing and the upload; the present
            // that waits for the display is not work.
            double work = presentFrame() - start;
            double now = clockSeconds();
            m_stats.record(work, now - lastPresent);
            m_totalStats.record(work, now - lastPresent);
            lastPresent = now;
            if (m_screenshotWanted) saveScreenshot();
            if (double wait = m_pacer->afterPresent(now); wait > 0) SDL_Delay(Uint32(wait * 1000.0));
            if (m_pacer->limiting() && !m_pacerReported) {
                m_pacerReported = true;
                engine::log("desktop: the display does not pace the frames; keeping %.0f Hz by the clock",
                            1.0 / m_pacer->frameInterval());
            }
            if (m_statsOn && now - m_statsSince >= kStatsPeriod) logStats("last");
        }

        if (!m_requests.empty()) {
            serviceRequests();
            // A dialog may have stopped the loop for a while: the game resumes where it was.
            director().restartClock();
            lastPresent = clockSeconds();
            m_pacer->restart();
        }
    }
    if (m_statsOn) logStats("whole run");
    close();
    return 0;
}

double Shell::presentFrame()
{
    SDL_UpdateTexture(m_texture, nullptr, m_frame.data(), m_frame.width() * 4);
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    double ready = clockSeconds();
    SDL_RenderPresent(m_renderer);
    return ready;
}

void Shell::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        m_running = false;
        return;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        return;
    case SDL_APP_WILLENTERBACKGROUND:
        setBackground(true);
        return;
    case SDL_APP_DIDENTERFOREGROUND:
        setBackground(false);
        return;
    case SDL_RENDER_DEVICE_RESET:
        // The graphics context was re-created: the texture must be made again, and the game
        // hears it as a new renderer initialisation.
        if (m_texture) SDL_DestroyTexture(m_texture);
        m_texture = nullptr;
        if (!resizeFrame()) m_running = false;
        app::rendererInitialised(m_windowWidth, m_windowHeight);
        return;
    default:
        m_input.handle(event, m_windowWidth, m_windowHeight);
        return;
    }
}

void Shell::handleWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        SDL_GetWindowSize(m_window, &m_windowWidth, &m_windowHeight);
        director().setSurfaceSize(m_windowWidth, m_windowHeight);
        if (!resizeFrame()) m_running = false;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        setBackground(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        setBackground(false);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        m_hidden = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        m_hidden = false;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        m_running = false;
        break;
    default:
        break;
    }
}

void Shell::setBackground(bool background)
{
    if (background == m_background) return;
    m_background = background;
    if (background) {
        // A finger held while the window lost its focus never gets its release.
        m_input.cancelAll();
        app::enteredBackground();
    } else {
        app::willEnterForeground();
    }
}

void Shell::saveScreenshot()
{
    m_screenshotWanted = false;
    std::filesystem::path path = m_data / freshTimestampedName(m_data, "Screenshot", std::time(nullptr));
    if (m_frame.saveToFile(path.string(), false)) {
        engine::log("desktop: screenshot saved as %s", path.string().c_str());
    } else {
        engine::log("desktop: the screenshot could not be saved as %s", path.string().c_str());
    }
}

void Shell::serviceRequests()
{
    // Take the work out first: what it does may queue more, which waits for the next frame.
    ShellRequests work;
    std::swap(work, m_requests);
    for (const ShellRequests::Callback& callback : work.callbacks) app::hostCallback(callback.name, callback.text);
    if (!work.messages.empty() || work.askToLeave) m_input.cancelAll();
    for (const ShellRequests::Message& message : work.messages) {
        engine::log("desktop: message box \"%s\": %s", message.title.c_str(), message.text.c_str());
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, message.title.c_str(), message.text.c_str(), m_window) != 0) {
            engine::log("desktop: the message box could not be shown: %s", SDL_GetError());
        }
    }
    if (work.askToLeave) {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Keep playing"},
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Leave"},
        };
        SDL_MessageBoxData box{};
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.window = m_window;
        box.title = kWindowTitle;
        box.message = "Leave Moonpetal Salon?";
        box.numbuttons = 2;
        box.buttons = buttons;
        int chosen = 0;
        if (SDL_ShowMessageBox(&box, &chosen) != 0) {
            engine::log("desktop: the leave question could not be shown: %s", SDL_GetError());
        } else if (chosen == 1) {
            m_running = false;
        }
    }
}

void Shell::toggleFullscreen()
{
    bool full = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        engine::log("desktop: fullscreen could not be %s: %s", full ? "left" : "entered", SDL_GetError());
    }
}

void Shell::toggleFrameStats()
{
    // Switching off reports the frames since the last report, so a stretch of play can be measured.
    if (m_statsOn && m_stats.frames() > 0) logStats("last");
    m_statsOn = !m_statsOn;
    m_stats.clear();
    m_statsSince = clockSeconds();
    engine::log("desktop: frame statistics %s", m_statsOn ? "on" : "off");
}

void Shell::logStats(const char* when)
{
    const FrameStats& stats = std::strcmp(when, "last") == 0 ? m_stats : m_totalStats;
    engine::log("desktop: frames (%s, %d x %d): %s", when, m_frame.width(), m_frame.height(), stats.describe().c_str());
    m_stats.clear();
    m_statsSince = clockSeconds();
}

void Shell::close()
{
    if (m_context) {
        director().setRenderTarget(nullptr);
        engine::setMessageBoxHandler({});
        demoClass::setBackend(nullptr);
        app::resetForRelaunch();
        m_context.reset();
    }
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    m_texture = nullptr;
    m_renderer = nullptr;
    m_window = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Quit();
}

}  // namespace

int run(const ShellOptions& options)
{
    WindowSize size = kDefaultWindowSize;
    if (!options.window.empty()) {
        auto parsed = parseWindowSize(options.window);
        if (!parsed) {
            std::fprintf(stderr, "moonpetal: --window takes WIDTHxHEIGHT with each side %d to %d, for example 600x800\n",
                         kMinWindowSide, kMaxWindowSide);
            return 2;
        }
        size = *parsed;
    }

    if (!haveDisplay(std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
        std::string xvfbRun = findInPath("xvfb-run");
        if (!xvfbRun.empty() && envTrue("MOONPETAL_XVFB") && !envTrue(kXvfbChildVariable)) {
            reexecUnderXvfb(xvfbRun, options);
        }
        std::fputs(noDisplayAdvice(!xvfbRun.empty()).c_str(), stderr);
        return 1;
    }

    std::string data = options.dataDir.empty() ? defaultDataFolder(std::getenv("XDG_DATA_HOME"), homeFolder())
                                               : options.dataDir;
    if (data.empty()) {
        std::fprintf(stderr, "moonpetal: cannot tell where your data folder is: set HOME or pass --data-dir DIR\n");
        return 1;
    }
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(data, ec);
    if (ec) folder = data;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "moonpetal: cannot use the data folder %s\n", folder.string().c_str());
        return 1;
    }

    Shell shell(options, folder, size);
    return shell.run();
}

}  // namespace desktop
