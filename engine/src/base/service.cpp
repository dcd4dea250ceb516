#include "engine/service.h"

#include <cstdio>
#include <cstdlib>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace engine {

void serviceMissing(const char* service)
{
    // Written even when the log is silenced: it is the last line the process prints.
#ifdef __ANDROID__
    __android_log_print(ANDROID_LOG_FATAL, "moonpetal", "%s::current() with no engine context", service);
#endif
    std::fprintf(stderr, "[moonpetal] %s::current() with no engine context: create an engine::Context first\n",
                 service);
    std::abort();
}

} // namespace engine
