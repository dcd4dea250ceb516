/*
 * Each `demoClass` operation becomes one named host call, passed through `call` to the backend
 * held in a single process-wide slot. The slot is never left empty, so a call made before
 * `setBackend` is recorded.
 */
#include "services/host_bridge.h"

#include "engine/log.h"
#include "engine/trace.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

std::unique_ptr<HostBackend>& backendSlot()
{
    // Built on first use, so it is ready even for a caller running during static initialisation.
    static std::unique_ptr<HostBackend> slot = std::make_unique<RecordingHostBackend>();
    return slot;
}

void call(std::string_view method, std::optional<std::string> arg = std::nullopt)
{
    demoClass::backend().callHost(method, arg);
}

}  // namespace

void RecordingHostBackend::callHost(std::string_view method, const std::optional<std::string>& arg)
{
    // The name is copied because the view may not outlive this call.
    m_calls.push_back(HostCall{std::string(method), arg});
    if (engine::tracing()) {
        // JSON null keeps a call without an argument distinct from one with an empty text.
        engine::trace("host", {{"method", method},
                               {"arg", arg ? nlohmann::json(*arg) : nlohmann::json(nullptr)}});
    }
}

void DesktopHostBackend::callHost(std::string_view method, const std::optional<std::string>& arg)
{
    // A string_view need not end in NUL, so the precision bounds the print.
    engine::log("host: %.*s(%s)", int(method.size()), method.data(), arg ? arg->c_str() : "");
}

HostBackend& demoClass::setBackend(std::unique_ptr<HostBackend> backend)
{
    // The assignment destroys the previous backend, so references to it obtained earlier dangle.
    backendSlot() = backend ? std::move(backend) : std::make_unique<RecordingHostBackend>();
    return *backendSlot();
}

HostBackend& demoClass::backend() { return *backendSlot(); }

void demoClass::My_LanguageCodeIs(int id) { call("call_multilang", std::to_string(id)); }

void demoClass::KELPromotion_ShowMoreButton() { call("showMore"); }

void demoClass::KELPromotion_HideMoreButton() { call("hideMore"); }

void demoClass::KELPromotion_ShowHomeScreenPopup(bool show)
{
    call(show ? "mainScreenTrue" : "mainScreenFalse");
}

void demoClass::ShowFullScreenAd() { call("showInterstitialAd"); }

void demoClass::Open_Share_Sheet() { call("SaveImageAndroidJNI", std::string("Image_Save.png")); }

void demoClass::HomeBackKey() { call("getInstance"); }

void demoClass::OpenStore() { call("openURL", std::string(kStoreUrl)); }
