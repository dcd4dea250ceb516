// The bridge to the host application: `demoClass`.
//
// The host shows adverts, the share sheet, the promotion button and popup, and opens the store. The
// game reaches it only through the static operations of `demoClass`, each a fire-and-forget call of
// a host method by name with an optional text argument; nothing comes back and the game never
// waits. Where the call goes is a `HostBackend`: the recording one (the default; it writes a `host`
// trace event and keeps the calls for tests), the desktop one (logs) or the device's JNI glue.
// A host that lacks a method simply ignores the call.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where host calls go. Implementations must not fail loudly: an unknown method does nothing.
class HostBackend {
public:
    virtual ~HostBackend() = default;
    // Calls the host's static method `method` with `arg` (no argument when nullopt).
    virtual void callHost(std::string_view method, const std::optional<std::string>& arg) = 0;
};

// One call into the host as the recording backend keeps it.
struct HostCall {
    std::string method;
    std::optional<std::string> arg;
    bool operator==(const HostCall&) const = default;
};

// Headless: every call becomes a `host` trace event {method, arg} and is kept in order.
class RecordingHostBackend : public HostBackend {
public:
    void callHost(std::string_view method, const std::optional<std::string>& arg) override;
    const std::vector<HostCall>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    std::vector<HostCall> m_calls;
};

// Desktop: no host around the game; calls are logged (the window shell may extend this).
class DesktopHostBackend : public HostBackend {
public:
    void callHost(std::string_view method, const std::optional<std::string>& arg) override;
};

class demoClass {
public:
    demoClass() = delete;

    // Installs the backend that receives every later call (nullptr: back to a fresh recording
    // backend). Returns the backend now in use, owned by the bridge.
    static HostBackend& setBackend(std::unique_ptr<HostBackend> backend);
    static HostBackend& backend();

    // "call_multilang" with the column as decimal text; at launch.
    static void My_LanguageCodeIs(int id);
    // "showMore" / "hideMore": the promotion button.
    static void KELPromotion_ShowMoreButton();
    static void KELPromotion_HideMoreButton();
    // "mainScreenTrue" / "mainScreenFalse": the home-screen popup.
    static void KELPromotion_ShowHomeScreenPopup(bool show);
    // "showInterstitialAd": a full-screen advert.
    static void ShowFullScreenAd();
    // "SaveImageAndroidJNI" with "Image_Save.png": share the picture just saved.
    static void Open_Share_Sheet();
    // "getInstance": the back key on the home screen; the host decides what follows.
    static void HomeBackKey();
    // "openURL" with the store's search page for the publisher's apps.
    static void OpenStore();

    // Applies `ScalePixels` to the running scene (banner-aware scaling). Defined by the banner
    // scaling source; a build without it keeps a stand-in that logs and changes nothing.
    static void ScaleMyView_Global();

    // The store page `OpenStore` asks for.
    static constexpr const char* kStoreUrl = "market://search?q=pub:Moonpetal+Games";
};
