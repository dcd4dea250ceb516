#include "services/host_callbacks.h"

#include "app/globals.h"
#include "services/host_bridge.h"

#include "engine/log.h"
#include "engine/message_box.h"
#include "engine/store.h"

#include <limits>

namespace host_callbacks {

int32_t parseScaleText(std::string_view text)
{
    size_t at = 0;
    // Blanks as the C library counts them, independent of the locale.
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (at < text.size() && isBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

    // Accumulate as a magnitude in 64 bits and stop growing once past the 32-bit range, so no
    // length of digits can overflow.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[at] - '0');
    }
    if (negative) return magnitude >= kLimit ? std::numeric_limits<int32_t>::min() : int32_t(-magnitude);
    return magnitude >= kLimit ? std::numeric_limits<int32_t>::max() : int32_t(magnitude);
}

void ScaleMyView(std::string_view text)
{
    // n + 1 in double: INT32_MAX + 1 must not overflow.
    ScalePixels = float(double(parseScaleText(text)) + 1.0);
    demoClass::ScaleMyView_Global();
}

void saveShareCallback()
{
    // The share finished; the game has nothing to do.
}

void isAdColonyAdAvailable()
{
    engine::messageBox("AdColony ad Available", "AdColony ad Available");
    engine::KeyValueStore& store = engine::KeyValueStore::current();
    store.setBoolForKey(kAdAvailableKey, true);
    store.flush();
}

void AdColonyVideoShown()
{
    engine::messageBox("AdColony Video Compelte", "AdColony Video Compelte");
    engine::KeyValueStore& store = engine::KeyValueStore::current();
    store.setBoolForKey(kAdAvailableKey, false);
    store.flush();
}

}  // namespace host_callbacks

// The banner-scaling source defines the real one; this stand-in keeps the callback safe in a build
// without it (a weak definition gives way to it at link time).
__attribute__((weak)) void demoClass::ScaleMyView_Global()
{
    engine::log("host: banner scaling is not part of this build; \"ScaleMyView\" ignored");
}
