/*
 * Writes engine events as JSON lines, registering itself as the engine's trace sink for exactly
 * its own lifetime. The clock is called on every event, so whatever it reads must outlive the
 * writer.
 */
#include "trace_writer.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace runner {

TraceWriter::TraceWriter(std::FILE* out, std::function<uint64_t()> clock)
    : m_out(out), m_clock(std::move(clock))
{
    engine::setTraceSink(this);
}

TraceWriter::~TraceWriter()
{
    engine::setTraceSink(nullptr);
    std::fflush(m_out);
}

void TraceWriter::event(std::string_view ev, const nlohmann::json& fields)
{
    const uint64_t frame = m_clock();
    // The frame count is exact; the time is derived from it so that it never drifts.
    const double seconds = std::round(static_cast<double>(frame) * 1000.0 / 60.0) / 1000.0;
    // The ordered type keeps t, f and ev in front of the event's fields.
    nlohmann::ordered_json line;
    line["t"] = seconds;
    line["f"] = frame;
    line["ev"] = ev;
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    // Invalid UTF-8 is replaced here; the default handler would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), m_out);
}

}  // namespace runner
