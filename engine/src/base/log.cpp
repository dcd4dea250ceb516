#include "engine/log.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

namespace {
bool g_logEnabled = true;
}

void setLogEnabled(bool enabled) { g_logEnabled = enabled; }

void log(const char* format, ...)
{
    if (!g_logEnabled) return;
    std::va_list args;
    va_start(args, format);
    std::fputs("[moonpetal] ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

}  // namespace engine
