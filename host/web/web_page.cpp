#include "web/web_page.h"

#include "web/web_audio_backend.h"
#include "web/web_host_backend.h"
#include "web/web_pictures.h"

#include "app/app_entry.h"
#include "headless/scene_dump.h"

#include "engine/context.h"
#include "engine/director.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/message_box.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "engine/trace.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace web {

namespace {

// Copies the frame to the canvas (with the time the frame's work began, which the page measures
// its drawing by); saves the writable folder to the browser's storage; passes an
// event of the game to the page (which the browser test reads).
EM_JS(void, jsPresent, (const uint8_t* pixels, int width, int height, double startedMs), {
    Module.webPage.present(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, startedMs);
});
EM_JS(void, jsSaveStorage, (), {
    Module.webPage.saveStorage();
});
EM_JS(void, jsGameEvent, (const char* ev, const char* fields), {
    if (Module.webPage.onGameEvent) Module.webPage.onGameEvent(UTF8ToString(ev), UTF8ToString(fields));
});
EM_JS(void, jsGameStarted, (), {
    Module.webPage.gameStarted();
});
EM_JS(void, jsMessageBox, (const char* title, const char* text), {
    Module.webPage.messageBox(UTF8ToString(title), UTF8ToString(text));
});

// Watches the game's events for writes that must reach the browser's storage, and hands every
// event to the page.
class PageEvents final : public engine::TraceSink {
public:
    void event(std::string_view ev, const nlohmann::json& fields) override
    {
        if ((ev == "store" && fields.value("op", "") == "flush") || ev == "file") storageChanged = true;
        const std::string name(ev);
        jsGameEvent(name.c_str(), fields.dump().c_str());
    }
    bool storageChanged = false;
};

struct Page {
    std::unique_ptr<engine::Context> context;
    engine::Image frame;
    PageEvents events;
    struct Callback {
        std::string name;
        std::optional<std::string> text;
    };
    std::vector<Callback> callbacks;
    std::string answer;  // the text the last web_dump returned
};

Page* g_page = nullptr;

engine::Director& director() { return g_page->context->director(); }

EM_BOOL frame(double timeMs, void*)
{
    const double startedMs = emscripten_get_now();
    std::vector<Page::Callback> callbacks;
    std::swap(callbacks, g_page->callbacks);
    for (const Page::Callback& callback : callbacks) app::hostCallback(callback.name, callback.text);

    director().runFrameAt(timeMs / 1000.0);

    if (g_page->events.storageChanged) {
        g_page->events.storageChanged = false;
        jsSaveStorage();
    }
    jsPresent(g_page->frame.data(), g_page->frame.width(), g_page->frame.height(), startedMs);
    return EM_TRUE;
}

}  // namespace

void queueHostCallback(std::string name, std::optional<std::string> text)
{
    if (g_page) g_page->callbacks.push_back({std::move(name), std::move(text)});
}

}  // namespace web

using web::g_page;

extern "C" {

// The canvas's drawing size changed (pixels): the frame is drawn at that size from now on, at the
// content scale of that size (the page asks for a frame above the design size only once the 2x
// pictures are in the file system). When the picture set changes, the pictures on screen move to
// the new set at once (the texture cache moves every picture held).
EMSCRIPTEN_KEEPALIVE void web_resize(int width, int height)
{
    if (!g_page || width <= 0 || height <= 0) return;
    if (g_page->frame.width() == width && g_page->frame.height() == height) return;
    engine::Director& director = web::director();
    director.setContentScale(engine::Director::contentScaleFor(width, height));
    web::PictureSetCount count;
    if (engine::Scene* scene = director.getActiveScene()) count = web::countPictureSets(*scene);
    g_page->frame = engine::Image(width, height);
    director.setRenderTarget(&g_page->frame);
    director.setSurfaceSize(width, height);
    director.drawScene(g_page->frame);
    engine::log("web: frame %d x %d, content scale %g (pictures on screen: %d of the set in use, %d of the other)",
                width, height, double(director.getContentScale()), count.current, count.other);
}

// A touch of one finger (pointer id) at canvas pixels: phase 0 down, 1 move, 2 up, 3 cancelled.
EMSCRIPTEN_KEEPALIVE void web_touch(int phase, int id, double x, double y)
{
    if (!g_page) return;
    const engine::Vec2 at{float(x), float(y)};
    switch (phase) {
    case 0: web::director().touchBegan(id, at); break;
    case 1: web::director().touchMoved(id, at); break;
    case 2: web::director().touchEnded(id, at); break;
    default: web::director().touchCancelled(id); break;
    }
}

EMSCRIPTEN_KEEPALIVE void web_back()
{
    if (g_page) web::director().backKeyPressed();
}

// The page was hidden (1) or shown again (0): the app goes to the background or comes back.
EMSCRIPTEN_KEEPALIVE void web_visibility(int hidden)
{
    if (!g_page) return;
    if (hidden) {
        app::enteredBackground();
    } else {
        app::willEnterForeground();
    }
}

// A host answer by name, with its text or null.
EMSCRIPTEN_KEEPALIVE void web_host_callback(const char* name, const char* text)
{
    if (!name) return;
    web::queueHostCallback(name, text ? std::optional<std::string>(text) : std::nullopt);
}

// What the runner's dumps report, as JSON text: "globals", "screen", "store", "audio", "files",
// "pictures" (the pictures drawn now with their centres in design units), and "display" (the
// content scale, the picture set, the frame's size, the sprites on screen by picture set and the
// game's seconds so far).
EMSCRIPTEN_KEEPALIVE const char* web_dump(const char* what)
{
    if (!g_page || !what) return "null";
    const std::string name = what;
    nlohmann::json out;
    if (name == "globals") out = app::dumpGlobals();
    else if (name == "screen") out = app::dumpScreen();
    else if (name == "store") out = engine::Context::dumpStore();
    else if (name == "audio") out = engine::Context::dumpAudio();
    else if (name == "files") out = engine::Context::dumpFiles(web::kWritableFolder);
    else if (name == "pictures") {
        if (engine::Scene* scene = web::director().getActiveScene()) out = runner::describePictures(*scene);
    } else if (name == "display") {
        web::PictureSetCount count;
        if (engine::Scene* scene = web::director().getActiveScene()) count = web::countPictureSets(*scene);
        out = {{"content_scale", web::director().getContentScale()},
               {"picture_set", engine::TextureCache::current().pictureSetScale()},
               {"frame", {g_page->frame.width(), g_page->frame.height()}},
               {"pictures_of_set", count.current},
               {"pictures_of_other_set", count.other},
               {"seconds", web::director().getTotalTime()}};
    }
    g_page->answer = out.dump();
    return g_page->answer.c_str();
}

}  // extern "C"

int main()
{
    static web::Page page;
    g_page = &page;
    engine::setTraceSink(&page.events);

    engine::ContextSettings settings;
    settings.resourcePaths.push_back(web::kResourceFolder);
    settings.writablePath = web::kWritableFolder;
    settings.audioBackend = web::createWebAudioBackend();
    page.context = std::make_unique<engine::Context>(std::move(settings));
    // Scene changes reach the page as the runner's trace names them.
    page.context->director().setSceneObserver([](engine::Scene& scene, float seconds) {
        engine::trace("scene", {{"class", scene.screenClassName()}, {"transition", seconds}});
    });
    demoClass::setBackend(std::make_unique<web::WebHostBackend>(web::kWritableFolder));
    engine::setMessageBoxHandler([](const std::string& text, const std::string& title) {
        web::jsMessageBox(title.c_str(), text.c_str());
    });

    // The frame's first size; the page sends the canvas's own size before the first frame.
    page.frame = engine::Image(int(engine::kDesignWidth), int(engine::kDesignHeight));
    page.context->director().setRenderTarget(&page.frame);
    app::libraryLoad(nullptr);
    app::rendererInitialised(page.frame.width(), page.frame.height());

    emscripten_request_animation_frame_loop(web::frame, nullptr);
    web::jsGameStarted();
    engine::log("web: the game runs; data in the browser's storage at %s", web::kWritableFolder);
    return 0;
}
