// The host's native callbacks from outside: each of "ScaleMyView", "saveShareCallback",
// "isAdColonyAdAvailable" and "AdColonyVideoShown" (and an unknown name) with any text, on a
// launched game whose frames keep running.
#include "app/app_entry.h"

#include "engine/context.h"
#include "engine/director.h"
#include "engine/log.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

engine::Context& launchedGame()
{
    static engine::Context* context = [] {
        engine::setLogEnabled(false);
        engine::ContextSettings settings;
        settings.writablePath =
            (std::filesystem::temp_directory_path() / ("moonpetal-fuzz-host-" + std::to_string(::getpid()))).string();
        auto* c = new engine::Context(std::move(settings));
        app::rendererInitialised(768, 1024);
        return c;
    }();
    return *context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::Context& context = launchedGame();
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const char* const kNames[] = {"ScaleMyView", "saveShareCallback", "isAdColonyAdAvailable", "AdColonyVideoShown",
                                         "NoSuchCallback"};
    for (const char* name : kNames) {
        app::hostCallback(name, text);
        app::hostCallback(name, std::nullopt);
    }
    for (int frame = 0; frame < 2; ++frame) context.director().runFrame(engine::kFixedFrameStep);
    return 0;
}
