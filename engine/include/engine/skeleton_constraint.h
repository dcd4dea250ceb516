// Constraints of a skeleton as read from its file: inverse kinematics, transform and path
// constraints, applied to the pose in the skeleton's order after the bones' own transforms.
//
// - IK turns one bone (or a parent and its child) so the chain's tip reaches a target bone;
//   `bendDirection` chooses the side a two-bone chain bends to, `softness` eases the chain's
//   straightening near full reach, `compress` and `stretch` let a one-bone chain scale to the
//   target's distance (`uniform` scales both axes).
// - Transform constraints pull bones towards a target bone's rotation, position, scale and shear,
//   plus offsets, each by its own mix; in world space or the bones' local spaces, and absolute or
//   relative to the bones' own values.
// - Path constraints place bones along the path attachment shown by a slot: the first at
//   `position` (a length or a fraction of the path), the next ones `spacing` apart (a length, a
//   fixed length, a fraction of the path, or proportional to the bones' lengths), turned along the
//   path's tangent, chained tip to tip, or chained and scaled to the spacing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct IkConstraintData {
    std::string name;
    int order = 0;
    std::vector<int> bones; // one bone, or a parent and its child
    int target = 0;
    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false, uniform = false;
};

struct TransformConstraintData {
    std::string name;
    int order = 0;
    std::vector<int> bones;
    int target = 0;
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0,
          offsetShearY = 0;
    bool relative = false, local = false;
};

enum class PathPositionMode : uint8_t { Fixed, Percent };
enum class PathSpacingMode : uint8_t { Length, Fixed, Percent, Proportional };
enum class PathRotateMode : uint8_t { Tangent, Chain, ChainScale };

struct PathConstraintData {
    std::string name;
    int order = 0;
    std::vector<int> bones;
    int targetSlot = 0;
    PathPositionMode positionMode = PathPositionMode::Percent;
    PathSpacingMode spacingMode = PathSpacingMode::Length;
    PathRotateMode rotateMode = PathRotateMode::Tangent;
    float offsetRotation = 0, position = 0, spacing = 0, mixRotate = 1, mixX = 1, mixY = 1;
};

enum class ConstraintKind : uint8_t { Ik, Transform, Path };

// One entry of the skeleton's constraint order.
struct ConstraintRef {
    ConstraintKind kind;
    int index; // into the data's list of that kind
};

} // namespace engine
