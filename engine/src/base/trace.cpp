/*
 * Passes named events with JSON fields to the installed sink and drops them when there is none.
 * traceMissing reports a name once, using a locked set that setTraceSink empties when the sink
 * changes.
 */
#include "engine/trace.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <unordered_set>

namespace engine {

namespace {
TraceSink* g_sink = nullptr;

struct MissingNames {
    std::mutex mutex;
    std::unordered_set<std::string> reported;
};
MissingNames& missingNames()
{
    static MissingNames names;
    return names;
}
}  // namespace

void setTraceSink(TraceSink* sink)
{
    // Installing the same sink again keeps the names already reported.
    if (sink != g_sink) {
        MissingNames& names = missingNames();
        std::lock_guard lock(names.mutex);
        names.reported.clear();
    }
    g_sink = sink;
}
bool tracing() { return g_sink != nullptr; }

void trace(std::string_view ev, const nlohmann::json& fields)
{
    if (g_sink) g_sink->event(ev, fields);
}

bool traceMissing(const std::string& name)
{
    {
        // The lock ends with this block, before the sink is called, so a sink may call
        // traceMissing itself without a deadlock.
        MissingNames& names = missingNames();
        std::lock_guard lock(names.mutex);
        // The name is remembered even when no sink is installed.
        if (!names.reported.insert(name).second) return false;
    }
    trace("missing", {{"name", name}});
    return true;
}

}  // namespace engine
