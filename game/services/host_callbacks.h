// The host's native callbacks: what the game does when the host application calls it.
//
//   "ScaleMyView"(text)       the banner's height share arrived: `ScalePixels` = n + 1, where n is
//                             the text read as a decimal integer, then the running scene is
//                             rescaled (`demoClass::ScaleMyView_Global`)
//   "saveShareCallback"       the share sheet closed: nothing to do
//   "isAdColonyAdAvailable"   a rewarded video is ready: a message box, and the stored flag set
//   "AdColonyVideoShown"      the video was watched: a message box, and the stored flag cleared
//
// Each runs to completion at once on the main thread. The device glue (JNI) and the headless
// runner both come through `app::hostCallback` (app_entry.h), which calls these.
#pragma once

#include <cstdint>
#include <string_view>

namespace host_callbacks {

// The text of "ScaleMyView" as an integer: leading blanks, then an optional sign, then decimal
// digits up to the first other character. No digits give 0; a value beyond the 32-bit range gives
// the nearest end of it. Well defined for any text.
int32_t parseScaleText(std::string_view text);

void ScaleMyView(std::string_view text);
void saveShareCallback();
void isAdColonyAdAvailable();
void AdColonyVideoShown();

// The persistent key of the rewarded-video flag.
constexpr const char* kAdAvailableKey = "isAdColonyAdAvailable";

}  // namespace host_callbacks
