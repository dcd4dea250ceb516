// The runner's trace: one JSON object a line with the virtual time `t` (seconds since `launch`,
// three decimals), the frame number `f` and the event name `ev`, followed by the event's own
// fields. Installed as the engine's trace sink while a script runs.
#pragma once

#include "engine/trace.h"

#include <cstdint>
#include <cstdio>
#include <functional>

namespace runner {

class TraceWriter : public engine::TraceSink {
public:
    // Writes to `out` (not owned, not closed). `clock` gives the current frame since launch.
    TraceWriter(std::FILE* out, std::function<uint64_t()> clock);
    ~TraceWriter() override;

    void event(std::string_view ev, const nlohmann::json& fields) override;

private:
    std::FILE* m_out;
    std::function<uint64_t()> m_clock;
};

}  // namespace runner
