#include "engine/trace.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {
TraceSink* g_sink = nullptr;
}

void setTraceSink(TraceSink* sink) { g_sink = sink; }
bool tracing() { return g_sink != nullptr; }

void trace(std::string_view ev, const nlohmann::json& fields)
{
    if (g_sink) g_sink->event(ev, fields);
}

}  // namespace engine
