// The host around the game in a browser: what the game's host calls do on a web page.
//
// The share ("SaveImageAndroidJNI") hands the named picture of the writable folder to the page,
// which offers it through the Web Share API or as a download; the store page ("openURL") is opened
// by the page in a new tab. Both go through the page's parental gate first (web_page.js). The page
// copies the picture's bytes at the call, so a later share that overwrites the file changes nothing
// of this one. Adverts, promotions and the language report have nothing to show on a page and are
// logged; the home screen's back key ("getInstance") cannot close a browser tab, so the game stays.
#pragma once

#include "services/host_bridge.h"

#include <string>

namespace web {

class WebHostBackend : public HostBackend {
public:
    // `writableFolder`: the engine's writable folder, where the shared pictures are.
    explicit WebHostBackend(std::string writableFolder) : m_writable(std::move(writableFolder)) {}

    void callHost(std::string_view method, const std::optional<std::string>& arg) override;

private:
    void share(const std::optional<std::string>& fileName);

    std::string m_writable;
};

// Whether `name` names a file of the writable folder itself: not empty, no '/', not "." or "..".
bool isPlainFileName(std::string_view name);

}  // namespace web
