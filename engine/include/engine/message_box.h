// The message box: a short text with a title that the host shows to the user.
//
// The engine does not draw it: the host installs a handler (the desktop shell opens a native
// dialog). Every message box is also a `message_box` trace event, which is all the headless
// runner needs. Without a handler and without a trace the text goes to the log, so it is never
// lost silently.
#pragma once

#include <functional>
#include <string>

namespace engine {

using MessageBoxHandler = std::function<void(const std::string& text, const std::string& title)>;

// Installs the host's handler; an empty one removes it.
void setMessageBoxHandler(MessageBoxHandler handler);
// Shows `text` under `title` through the handler. Returns at once; the game never waits for it.
void messageBox(const std::string& text, const std::string& title);

}  // namespace engine
