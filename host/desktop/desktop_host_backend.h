// The host around the game on a computer: what the game's host calls do in the desktop window.
//
// There is no advert network, store app or promotion service on a computer, so those calls are
// logged. The share sheet is real in a small way: it says where the shared picture is and keeps a
// dated copy of it in the "Shared" folder (the writable folder's picture is overwritten by every
// share), then answers with the host's "saveShareCallback" as a device's share sheet does when it
// closes. The home screen's back key ("getInstance") asks whether to leave the game.
//
// Nothing here blocks or calls back into the game while the game is calling: answers and dialogs
// are queued in `ShellRequests`, and the shell carries them out between frames.
#pragma once

#include "services/host_bridge.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// Work the host backend and the message-box handler leave for the shell's next pause between
// frames.
struct ShellRequests {
    struct Message {
        std::string title;
        std::string text;
    };
    struct Callback {
        std::string name;
        std::optional<std::string> text;
    };
    std::vector<Message> messages;
    std::vector<Callback> callbacks;
    // The home screen's back key: ask whether to leave.
    bool askToLeave = false;

    bool empty() const { return messages.empty() && callbacks.empty() && !askToLeave; }
};

class ShellHostBackend : public HostBackend {
public:
    // `writableFolder` is the engine's writable folder; shared copies go to `sharedFolder`.
    ShellHostBackend(std::filesystem::path writableFolder, std::filesystem::path sharedFolder,
                     ShellRequests& requests);

    void callHost(std::string_view method, const std::optional<std::string>& arg) override;

    // The copy the last share made (empty when none succeeded yet).
    const std::filesystem::path& lastSharedCopy() const { return m_lastCopy; }

private:
    void share(const std::optional<std::string>& fileName);

    std::filesystem::path m_writable;
    std::filesystem::path m_shared;
    ShellRequests& m_requests;
    std::filesystem::path m_lastCopy;
};

}  // namespace desktop
