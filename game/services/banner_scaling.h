// Banner-aware view scaling: the running scene squeezed vertically so that nothing hides behind
// the host's advertising banner.
//
// The host's "ScaleMyView" callback (host_callbacks.h) stores the height share it allows, in
// percent, in `ScalePixels` and calls `demoClass::ScaleMyView_Global()`, defined here. That squeezes
// whatever scene runs at that moment (during a transition, the transition) towards the edge away
// from the banner: with the stored "Ad_Gravity_Bottom" true, the banner sits at the bottom and the
// scene shrinks towards its top centre. The vertical scale is `ScalePixels` / 100 + 0.01 (a request
// of 89 arrives as 90 and gives 0.91), reached in 0.5 s, and stored as "Scale_Ratio". A request that
// gives the scale the scene already has does nothing and stores nothing. Scenes built later start
// unscaled until the next request.
//
// A request that would give no positive scale, or one beyond `kMaxScale`, is a malformed callback:
// it is logged and ignored, so the scene never flips over, vanishes or balloons.
//
// Main thread only.
#pragma once

#include "engine/geometry.h"

#include <optional>

namespace banner_scaling {

// Seconds the scene takes to reach its new scale.
constexpr float kScaleSeconds = 0.5f;
// Tag of the scale action on the scene, so a newer request replaces one still running.
constexpr int kScaleActionTag = 0x5ca1e;
// The largest vertical scale a request may ask for (twice the full height).
constexpr float kMaxScale = 2.0f;

// What a request asks of the scene: the anchor it scales about and its new vertical scale.
struct ScaleRequest {
    engine::Vec2 anchor;
    float scaleY = 1;
};

// The anchor and scale for a height share of `scalePixels` percent with the banner at the bottom
// (`gravityBottom`) or at the top; nullopt when the scale would be 0 or less, above kMaxScale, or
// not a number.
std::optional<ScaleRequest> requestFor(float scalePixels, bool gravityBottom);

}  // namespace banner_scaling
