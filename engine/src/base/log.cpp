#include "engine/log.h"

#include "engine/process_switches.h"

#include <cstdarg>
#include <cstdio>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace engine {

void setLogEnabled(bool enabled) { processSwitches().log = enabled; }

void log(const char* format, ...)
{
    if (!processSwitches().log) return;
    std::va_list args;
    va_start(args, format);
#ifdef __ANDROID__
    // Standard error goes nowhere on a device: the platform log is where developers look.
    __android_log_vprint(ANDROID_LOG_INFO, "moonpetal", format, args);
#else
    std::fputs("[moonpetal] ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
#endif
    va_end(args);
}

}  // namespace engine
