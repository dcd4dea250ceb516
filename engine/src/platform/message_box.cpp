/*
 * Traces every message box, then hands it to the installed handler or, with none set and tracing
 * off, logs it.
 */
#include "engine/message_box.h"

#include "engine/log.h"
#include "engine/trace.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {
MessageBoxHandler& handler()
{
    // Constructed on first use, so a handler can be set even during static initialisation
    // elsewhere.
    static MessageBoxHandler installed;
    return installed;
}
}  // namespace

void setMessageBoxHandler(MessageBoxHandler newHandler) { handler() = std::move(newHandler); }

void messageBox(const std::string& text, const std::string& title)
{
    trace("message_box", {{"title", title}, {"text", text}});
    if (handler())
        handler()(text, title);
    else if (!tracing())
        log("message box \"%s\": %s", title.c_str(), text.c_str());
}

}  // namespace engine
