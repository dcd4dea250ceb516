/*
 * Scales the height of the running scene against its top or bottom edge, following the banner
 * gravity kept in the store. `requestFor` only calculates, turning a height share into an anchor
 * and a scale; `ScaleMyView_Global` applies the result as a timed action and stores the ratio.
 * Without a running scene or a usable scale, nothing changes.
 */
#include "services/banner_scaling.h"

#include "app/game_app.h"
#include "app/globals.h"
#include "services/host_bridge.h"

#include "engine/actions_interval.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/store.h"

#include <cmath>

namespace banner_scaling {

std::optional<ScaleRequest> requestFor(float scalePixels, bool gravityBottom)
{
    // The sums in double, then rounded once to float: 90 % gives exactly the float nearest 0.91.
    const double share = double(scalePixels) / 100.0;
    ScaleRequest request;
    if (gravityBottom) {
        // The anchor is the edge that stays put: here the top, so a scale of 0.91 frees 9 % of the
        // height at the bottom.
        request.anchor = {0.5f, 1.0f};
        request.scaleY = float(share + 0.01);
    } else {
        request.anchor = {0.5f, 0.0f};
        request.scaleY = float(std::fabs(-share - 0.01));
    }
    if (!std::isfinite(request.scaleY) || request.scaleY <= 0 || request.scaleY > kMaxScale) return std::nullopt;
    return request;
}

}  // namespace banner_scaling

void demoClass::ScaleMyView_Global()
{
    engine::Scene* scene = engine::Director::current().getRunningScene();
    if (!scene) {
        engine::log("banner: no running scene to scale");
        return;
    }
    engine::KeyValueStore& store = engine::KeyValueStore::current();
    const bool gravityBottom = store.getBoolForKey(GameApp::kAdGravityBottomKey);
    std::optional<banner_scaling::ScaleRequest> request = banner_scaling::requestFor(ScalePixels, gravityBottom);
    if (!request) {
        engine::log("banner: a height share of %g %% gives no usable scale; ignored", double(ScalePixels));
        return;
    }

    // Set even when the scale already matches, since the gravity may have changed.
    scene->setAnchorPoint(request->anchor);
    if (request->scaleY == scene->getScaleY()) return;

    // A newer request takes over from one still on its way, rather than both pulling at the scene.
    scene->stopActionByTag(banner_scaling::kScaleActionTag);
    engine::Ptr<engine::ScaleTo> squeeze = engine::ScaleTo::create(banner_scaling::kScaleSeconds, 1.0f, request->scaleY);
    squeeze->setTag(banner_scaling::kScaleActionTag);
    scene->runAction(squeeze);

    // Stores the target, not the scale reached so far; the action has only just started.
    store.setFloatForKey(GameApp::kScaleRatioKey, request->scaleY);
    store.flush();
}
