// The platform log: one line per call, to standard error (or the host's log). Debug output only:
// nothing the game does depends on it.
#pragma once

namespace engine {

// printf-style; a newline is added.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Silences the log (benchmarks, tests that provoke many errors on purpose): the `log` switch of
// process_switches.h.
void setLogEnabled(bool enabled);

}  // namespace engine
