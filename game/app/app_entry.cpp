/*
 * Passes the host's plain calls on to one application object, made on demand. Whether that object
 * exists decides if a renderer initialisation launches the game or only restores the graphics, and
 * it makes background and foreground calls do nothing before launch. Host callbacks are matched by
 * name and forwarded. The dumps take their values from the globals and from the director's running
 * scene, and `resetForRelaunch` drops the object so that the next initialisation launches again.
 */
#include "app/app_entry.h"

#include "app/game_app.h"
#include "app/globals.h"
#include "app/screen_state.h"
#include "services/host_callbacks.h"

#include "engine/director.h"
#include "engine/log.h"

#include <memory>

namespace app {

namespace {

// The process's one application object, made by the first renderer initialisation.
std::unique_ptr<GameApp>& application()
{
    // Built on the first call, so its construction does not depend on the order of static objects
    // in other files.
    static std::unique_ptr<GameApp> app;
    return app;
}

void* g_virtualMachine = nullptr;

}  // namespace

int libraryLoad(void* vm)
{
    g_virtualMachine = vm;
    return kNativeInterfaceVersion;
}

void* hostVirtualMachine() { return g_virtualMachine; }

void rendererInitialised(int width, int height)
{
    // The host creates the engine context before the renderer starts (current() stops otherwise).
    engine::Director& director = engine::Director::current();
    if (!application()) {
        director.setSurfaceSize(width, height);
        // Stored before the launch sequence runs, so `isLaunched` is already true while the home
        // screen is being built.
        application() = std::make_unique<GameApp>();
        application()->applicationDidFinishLaunching();
        return;
    }
    // The graphics context was re-created. A new surface of another size must still map touches
    // right; everything else of the game stays as it is.
    const engine::Size surface = director.getSurfaceSize();
    // A zero or negative size keeps the old one. With 768 x 1024 set, a call with 1024 x 768
    // updates the surface, while a repeated 768 x 1024 goes straight to the renderer reset.
    if (width > 0 && height > 0 && (float(width) != surface.width || float(height) != surface.height)) {
        director.setSurfaceSize(width, height);
    }
    director.rendererReinitialised();
}

void enteredBackground()
{
    if (application()) application()->applicationDidEnterBackground();
}

void willEnterForeground()
{
    if (application()) application()->applicationWillEnterForeground();
}

bool hostCallback(std::string_view name, const std::optional<std::string>& text)
{
    if (name == "ScaleMyView") {
        // The result says that the name is known, not that anything ran, so a missing text still
        // gives true. An empty string counts as a text and is forwarded.
        if (!text) {
            engine::log("host: \"ScaleMyView\" came without its text; ignored");
            return true;
        }
        host_callbacks::ScaleMyView(*text);
    } else if (name == "saveShareCallback") {
        host_callbacks::saveShareCallback();
    } else if (name == "isAdColonyAdAvailable") {
        host_callbacks::isAdColonyAdAvailable();
    } else if (name == "AdColonyVideoShown") {
        host_callbacks::AdColonyVideoShown();
    } else {
        // A `string_view` need not end in a zero byte, so its length is passed too.
        engine::log("host: unknown callback \"%.*s\" ignored", int(name.size()), name.data());
        return false;
    }
    return true;
}

void resetForRelaunch()
{
    // The virtual machine pointer is not reset and outlives a relaunch.
    application().reset();
    resetGlobalsToInitial();
}

bool isLaunched() { return bool(application()); }

nlohmann::json dumpGlobals()
{
    // Keeps array order, entry 0 included, so a JSON index equals the index in `tool_com12`.
    nlohmann::json toolCom = nlohmann::json::array();
    for (bool done : tool_com12) toolCom.push_back(int(done));
    // Flags are one byte of 0 or 1, and are reported as such.
    return {
        {"Which_Level", Which_Level},
        {"Which_Story", Which_Story},
        {"load_mainScreen", int(load_mainScreen)},
        {"load_sory4", int(load_sory4)},
        {"load_levelScreen", int(load_levelScreen)},
        {"load_playArea", int(load_playArea)},
        {"load_NextPrevios", int(load_NextPrevios)},
        {"music", music},
        {"effects", effects},
        {"LanguageID", LanguageID},
        {"ScalePixels", ScalePixels},
        {"My_ScreenSize", {My_ScreenSize.width, My_ScreenSize.height}},
        {"isIphone5", int(isIphone5)},
        {"I5_Height", I5_Height},
        {"isMainScreen", int(isMainScreen)},
        {"eye_boll_char_make_up", eye_boll_char_make_up},
        {"eye_liner_char_make_up", eye_liner_char_make_up},
        {"eye_broew_char_make_up", eye_broew_char_make_up},
        {"eye_tatoo_shadow_char_make_up", eye_tatoo_shadow_char_make_up},
        {"manageBlushesTattoo", manageBlushesTattoo},
        {"choise_eye_lesh", choise_eye_lesh},
        {"manageEyeLances", manageEyeLances},
        {"lip_stick_draw", lip_stick_draw},
        {"eye_shadow_draw", eye_shadow_draw},
        {"blashes_draw", blashes_draw},
        {"issave_lipstick", issave_lipstick},
        {"issave_eye", issave_eye},
        {"issave_blush", issave_blush},
        {"HairFlag", HairFlag},
        {"HairBandFlag", HairBandFlag},
        {"EaringFlag", EaringFlag},
        {"NecklessFlag", NecklessFlag},
        {"DressFlag", DressFlag},
        {"TopFlag", TopFlag},
        {"SkirtFlag", SkirtFlag},
        {"LegisFlag", LegisFlag},
        {"SandleFlag", SandleFlag},
        {"WandFlag", WandFlag},
        {"bgchoise", bgchoise},
        {"choise_fream", choise_fream},
        {"tool_com12", toolCom},
        {"viewCom12", int(viewCom12)},
    };
}

nlohmann::json dumpScreen()
{
    engine::Scene* scene = engine::Director::current().getActiveScene();
    if (!scene) return nullptr;
    for (const engine::Ptr<engine::Node>& child : scene->getChildren()) {
        // A cross cast: screens inherit `ScreenState` beside their layer, so other children give
        // null. Only the scene's direct children are tried, and the first match is reported.
        if (const auto* screen = dynamic_cast<const ScreenState*>(child.get())) return screen->dumpState();
    }
    return nullptr;
}

}  // namespace app
