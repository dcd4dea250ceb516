#include "desktop/desktop_host_backend.h"

#include "desktop/desktop_setup.h"

#include "engine/files.h"
#include "engine/log.h"

#include <ctime>
#include <system_error>

namespace desktop {

namespace {

std::string describe(std::string_view method, const std::optional<std::string>& arg)
{
    std::string text(method);
    if (arg) text += " \"" + *arg + "\"";
    return text;
}

}  // namespace

ShellHostBackend::ShellHostBackend(std::filesystem::path writableFolder,
                                   std::filesystem::path sharedFolder, ShellRequests& requests)
    : m_writable(std::move(writableFolder)), m_shared(std::move(sharedFolder)), m_requests(requests)
{
    // Copies a killed process was making are no copies.
    engine::FileUtils::removeLeftoverTemporaryFiles(m_shared.string());
}

void ShellHostBackend::callHost(std::string_view method, const std::optional<std::string>& arg)
{
    if (method == "SaveImageAndroidJNI") {
        share(arg);
    } else if (method == "openURL") {
        engine::log("host: the store page is not opened on a computer: %s", arg ? arg->c_str() : "(no address)");
    } else if (method == "getInstance") {
        m_requests.askToLeave = true;
    } else if (method == "showInterstitialAd") {
        engine::log("host: a full-screen advert would show now");
    } else if (method == "showMore" || method == "hideMore") {
        engine::log("host: the promotion button would %s", method == "showMore" ? "show" : "hide");
    } else if (method == "mainScreenTrue" || method == "mainScreenFalse") {
        engine::log("host: the home-screen promotion popup would %s",
                    method == "mainScreenTrue" ? "show" : "be withdrawn");
    } else if (method == "call_multilang") {
        engine::log("host: the game's language column is %s", arg ? arg->c_str() : "(none)");
    } else {
        engine::log("host: %s is not a host method here; ignored", describe(method, arg).c_str());
    }
}

void ShellHostBackend::share(const std::optional<std::string>& fileName)
{
    // The name comes from the game, but it is still a path request: only a file of the writable
    // folder itself may be shared, never one found by climbing out of it.
    if (!fileName || !isPlainFileName(*fileName)) {
        engine::log("host: share refused: \"%s\" is not a file name of the data folder",
                    fileName ? fileName->c_str() : "");
        return;
    }
    const std::filesystem::path picture = m_writable / *fileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(picture, ec)) {
        // A device's share sheet would open empty; the game is told the share is over either way.
        engine::log("host: share: there is no picture at %s", picture.string().c_str());
        m_requests.callbacks.push_back({"saveShareCallback", std::nullopt});
        return;
    }
    std::filesystem::create_directories(m_shared, ec);
    std::string stem = std::filesystem::path(*fileName).stem().string();
    std::filesystem::path copy = m_shared / freshTimestampedName(m_shared, stem, std::time(nullptr));
    // Written whole or not at all, as the game's own files are: a copy cut short by the end of
    // the process would look like a broken picture in the folder.
    const std::optional<std::vector<uint8_t>> bytes = engine::FileUtils::readFile(picture.string());
    if (!bytes || !engine::FileUtils::writeFileAtomically(copy.string(), *bytes)) {
        engine::log("host: shared picture at %s (could not keep a copy in %s)", picture.string().c_str(),
                    m_shared.string().c_str());
    } else {
        m_lastCopy = copy;
        engine::log("host: shared picture at %s, copy kept as %s", picture.string().c_str(), copy.string().c_str());
    }
    m_requests.callbacks.push_back({"saveShareCallback", std::nullopt});
}

}  // namespace desktop
