// Skeleton files from outside: the JSON read, then posed and played: every animation set on a
// track and stepped, the pose updated, and the node drawn.
#include "engine/animation_state.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/skeleton.h"
#include "engine/skeleton_data.h"
#include "engine/skeleton_pose.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::setLogEnabled(false);
    std::string error;
    std::optional<engine::SkeletonData> parsed =
        engine::SkeletonData::parse(std::string_view(reinterpret_cast<const char*>(data), size), 1, &error);
    if (!parsed) return 0;
    auto skeleton = std::make_shared<const engine::SkeletonData>(std::move(*parsed));

    engine::SkeletonPose pose(skeleton);
    engine::AnimationState state(skeleton);
    int track = 0;
    for (const engine::SkeletonAnimationData& animation : skeleton->animations()) {
        // The counter picks both track and looping: the first animation loops on track 0, the
        // second plays once on track 1, and the fourth (counter 3) returns to track 0 without
        // looping.
        state.setAnimation(track % 3, animation.name, track % 2 == 0);
        // The first step is zero, so the state is applied to the pose before any time passes; the
        // four steps add up to 1.766 seconds per animation.
        for (float dt : {0.0f, 0.016f, 0.25f, 1.5f}) {
            state.update(dt);
            state.apply(pose);
            pose.updateWorldTransform();
        }
        // Stops after eight animations, which bounds the work one input listing very many can
        // cause.
        if (++track == 8) break;
    }

    engine::Ptr<engine::SkeletonAnimation> node = engine::SkeletonAnimation::createWithData(skeleton, nullptr, {}, "fuzz");
    // front() needs a non-empty list; a skeleton without animations still has its node updated and
    // drawn.
    if (!skeleton->animations().empty()) node->setAnimation(0, skeleton->animations().front().name, true);
    engine::Image canvas(32, 32);
    engine::Renderer renderer(canvas);
    for (int frame = 0; frame < 3; ++frame) {
        node->update(0.1f);
        node->draw(renderer, engine::AffineTransform::translation(16, 16));
    }
    return 0;
}
