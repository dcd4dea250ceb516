// The game on a web page: the module's entry and the functions the page calls.
//
// The page (index.html with web_page.js and web_audio.js) loads the module after it has mounted the
// browser's storage at kWritableFolder and read it back; `main` then makes the engine context and
// launches the game, and every animation frame of the browser is one real-time step of the
// director, drawn into the frame image the page copies to its canvas. Touches, the back key, the
// page being hidden or shown and the host's answers come in through the `web_*` functions, which
// the page calls from its event handlers, between frames.
//
// Storage: the store's flushes and the saved pictures are written to the browser's storage after
// the frame in which they happened, so a reload finds them.
#pragma once

#include <optional>
#include <string>

namespace web {

// Where the page mounts the browser's storage, and where the packed content is.
constexpr const char* kWritableFolder = "/data";
constexpr const char* kResourceFolder = "/resources";

// A host answer (such as "saveShareCallback") for the game, delivered at the start of the next
// frame so that it never reaches the game in the middle of a call of its own.
void queueHostCallback(std::string name, std::optional<std::string> text);

}  // namespace web
