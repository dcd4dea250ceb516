// Skeleton timelines are read relative to the setup pose: a bone whose setup pose is turned,
// moved, scaled and sheared takes each keyed value on top of its own (angles, offsets and shears
// added, scales multiplied), in both file dialects and with one timeline per axis. Kept apart
// from the other skeleton tests so that it stays small and names only what every dialect shares.
#include "engine/skeleton_data.h"
#include "engine/skeleton_pose.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace engine;

namespace {

// The arm's setup pose is nowhere near the identity; its timelines go from 0 to a value in 1 s.
constexpr const char* kSetupBones =
    R"("bones": [{"name": "root"},
                 {"name": "arm", "parent": "root", "x": 10, "y": -5, "rotation": 30,
                  "scaleX": 1.5, "scaleY": 0.5, "shearX": 5, "shearY": -8, "length": 20}],)";

constexpr const char* kOld = R"("skeleton": {"spine": "3.8.99"},)";
constexpr const char* kOldAnimation = R"("animations": {"move": {"bones": {"arm": {
    "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 40}],
    "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 8, "y": 12}],
    "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 3, "y": 5}],
    "shear": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 20, "y": 16}]}}}})";

constexpr const char* kNew = R"("skeleton": {"spine": "4.1.17"},)";
constexpr const char* kNewAnimation = R"("animations": {"move": {"bones": {"arm": {
    "rotate": [{"value": 0}, {"time": 1, "value": 40}],
    "translate": [{"x": 0, "y": 0}, {"time": 1, "x": 8, "y": 12}],
    "scale": [{"x": 1, "y": 1}, {"time": 1, "x": 3, "y": 5}],
    "shear": [{"x": 0, "y": 0}, {"time": 1, "x": 20, "y": 16}]}}}})";

// The newer dialect may key each axis on its own timeline.
constexpr const char* kNewSplitAnimation = R"("animations": {"move": {"bones": {"arm": {
    "rotate": [{"value": 0}, {"time": 1, "value": 40}],
    "translatex": [{"value": 0}, {"time": 1, "value": 8}],
    "translatey": [{"value": 0}, {"time": 1, "value": 12}],
    "scalex": [{"value": 1}, {"time": 1, "value": 3}],
    "scaley": [{"value": 1}, {"time": 1, "value": 5}],
    "shearx": [{"value": 0}, {"time": 1, "value": 20}],
    "sheary": [{"value": 0}, {"time": 1, "value": 16}]}}}})";

TEST(SkeletonSetupPose, TimelinesApplyOnTopOfTheBonesSetupPose)
{
    struct Dialect {
        const char* name;
        std::string json;
    };
    const Dialect dialects[] = {
        {"3.8", std::string("{") + kOld + kSetupBones + kOldAnimation + "}"},
        {"4.1", std::string("{") + kNew + kSetupBones + kNewAnimation + "}"},
        {"4.1, one timeline per axis", std::string("{") + kNew + kSetupBones + kNewSplitAnimation + "}"},
    };
    for (const Dialect& d : dialects) {
        SCOPED_TRACE(d.name);
        std::string error;
        std::optional<SkeletonData> parsed = SkeletonData::parse(d.json, 1, &error);
        ASSERT_TRUE(parsed) << error;
        const auto data = std::make_shared<const SkeletonData>(std::move(*parsed));
        for (float t : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE("at " + std::to_string(t));
            SkeletonPose pose(data);
            data->findAnimation("move")->apply(pose, t);
            const SkeletonPose::Bone* arm = pose.findBone("arm");
            ASSERT_NE(arm, nullptr);
            EXPECT_NEAR(arm->rotation, 30 + 40 * t, 1e-3);
            EXPECT_NEAR(arm->x, 10 + 8 * t, 1e-3);
            EXPECT_NEAR(arm->y, -5 + 12 * t, 1e-3);
            EXPECT_NEAR(arm->scaleX, 1.5f * (1 + 2 * t), 1e-3);
            EXPECT_NEAR(arm->scaleY, 0.5f * (1 + 4 * t), 1e-3);
            EXPECT_NEAR(arm->shearX, 5 + 20 * t, 1e-3);
            EXPECT_NEAR(arm->shearY, -8 + 16 * t, 1e-3);
        }
    }
}

} // namespace
