/*
 * Turns the game's named host calls into actions of the page: a share and a link go to JavaScript,
 * and the other names end as a log line. A share passes through three steps, the check of the
 * name, the read from the writable folder and the hand-over of the bytes, and stops at the first
 * that fails.
 */
#include "web/web_host_backend.h"

#include "web/web_page.h"

#include "engine/files.h"
#include "engine/log.h"

#include <emscripten.h>

namespace web {

namespace {

// The page's host side (web_page.js) is `Module.webPage`.
EM_JS(void, jsShare, (const char* name, const uint8_t* bytes, size_t size), {
    const data = HEAPU8.slice(bytes, bytes + size);
    if (Module.webPage) Module.webPage.share(UTF8ToString(name), data);
});
EM_JS(void, jsOpenLink, (const char* url), {
    if (Module.webPage) Module.webPage.openLink(UTF8ToString(url));
});

}  // namespace

bool isPlainFileName(std::string_view name)
{
    // A NUL inside the name would cut it short once it is passed on as a C string. "a.png" passes;
    // "a/b.png" and ".." do not.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

void WebHostBackend::callHost(std::string_view method, const std::optional<std::string>& arg)
{
    if (method == "SaveImageAndroidJNI") {
        share(arg);
    } else if (method == "openURL") {
        if (arg && !arg->empty()) {
            jsOpenLink(arg->c_str());
        } else {
            engine::log("host: the store page was asked for without an address; ignored");
        }
    } else if (method == "getInstance") {
        engine::log("host: the home back key: a web page does not close itself; the game stays");
    } else {
        // A string_view need not end in NUL, so its length is given to the format.
        engine::log("host: %.*s%s%s: nothing to do on a web page", int(method.size()), method.data(),
                    arg ? " " : "", arg ? arg->c_str() : "");
    }
}

void WebHostBackend::share(const std::optional<std::string>& fileName)
{
    if (!fileName || !isPlainFileName(*fileName)) {
        engine::log("host: share refused: \"%s\" is not a file name of the data folder",
                    fileName ? fileName->c_str() : "");
        return;
    }
    const auto bytes = engine::FileUtils::current().readFile(m_writable + "/" + *fileName);
    if (!bytes) {
        // A device's share sheet would open empty; the game hears that the share is over.
        engine::log("host: share: there is no picture %s", fileName->c_str());
        // Queued, so the game hears it at the next frame and not inside its own call.
        queueHostCallback("saveShareCallback", std::nullopt);
        return;
    }
    jsShare(fileName->c_str(), bytes->data(), bytes->size());
}

}  // namespace web
