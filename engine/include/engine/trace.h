// The trace: machine-readable events of what the game did (sounds, host calls, scenes, files ...).
//
// Engine parts call `trace(ev, fields)` at the moments runner.md lists. Nothing is recorded unless
// a sink is installed (the headless runner installs one that adds the time and frame and writes
// JSON Lines), so the calls cost one branch in the window and on a device.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    // `fields` is a JSON object of the event's own fields (no `ev`, `t` or `f`).
    virtual void event(std::string_view ev, const nlohmann::json& fields) = 0;
};

// Installs the sink (nullptr removes it). The sink is not owned.
void setTraceSink(TraceSink* sink);
bool tracing();
// Sends one event to the sink, if any.
void trace(std::string_view ev, const nlohmann::json& fields);
// Reports a resource that could not be loaded, whether it was not found or found and unreadable:
// a `missing` event the first time `name` is reported since the sink was installed (screens ask
// for some resources every frame). True for that first report, so the caller logs the miss once
// too. Safe from any thread.
bool traceMissing(const std::string& name);

}  // namespace engine
