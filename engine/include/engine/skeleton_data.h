// Skeleton data: the setup pose, skins and animations read from a skeleton JSON file.
//
// The file is the common JSON export of skeletal animation editors, versions 3.x and 4.x; the
// dialect is chosen by the major number of `skeleton.spine` (3 when absent). Bones come parents
// first; slots give the setup draw order; skins map (slot, key) to attachments of every kind
// (skeleton_attachment.h); IK, transform and path constraints come in the skeleton's order
// (skeleton_constraint.h). Animations keep their bone, slot, deform, draw order, constraint and
// sequence timelines and their events (skeleton_timeline.h).
//
// Parts the reader cannot use (an attachment or constraint of an unknown kind, a mesh index out of
// range, a weight naming a missing bone, a path constraint whose slot shows no path, a constraint
// whose target depends on its own bones) are left out with a line in `warnings()`; the rest of the
// file stands. Physics constraints are read past (they are not simulated) with one warning.
//
// `scale` multiplies every length read from the file (bone positions and lengths, attachment
// offsets and sizes, translation keys), as the skeleton scale of the node that shows it.
//
// The data is immutable after parsing and meant to be shared (`std::shared_ptr<const
// SkeletonData>`) by the poses and animation states that use it. `parse` never throws: malformed
// text or a value of the wrong type gives nullopt and a one-line reason naming where it went wrong.
#pragma once

#include "engine/geometry.h"
#include "engine/skeleton_attachment.h"
#include "engine/skeleton_constraint.h"
#include "engine/skeleton_timeline.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// How a bone takes over its parent's transform.
enum class BoneInherit : uint8_t {
    Normal,
    OnlyTranslation,
    NoRotationOrReflection,
    NoScale,
    NoScaleOrReflection
};

// How a slot's attachment is composed onto what is below it.
enum class SlotBlend : uint8_t { Normal, Additive, Multiply, Screen };

struct BoneData {
    std::string name;
    int parent = -1; // index of an earlier bone, -1 for a root
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    BoneInherit inherit = BoneInherit::Normal;
};

struct SlotData {
    std::string name;
    int bone = 0;
    Color4F color;
    std::optional<std::string> attachment; // setup attachment key
    SlotBlend blend = SlotBlend::Normal;
    bool twoColor = false; // a dark colour is given (drawn with the light colour only)
};

struct SkeletonSkin {
    std::string name;
    // Per slot index: attachments by key.
    std::vector<std::unordered_map<std::string, SkeletonAttachment>> slots;

    const SkeletonAttachment* find(int slot, const std::string& key) const;
};

class SkeletonData {
public:
    static std::optional<SkeletonData> parse(std::string_view json, float scale = 1,
                                             std::string* error = nullptr);

    const std::string& version() const { return m_version; }
    int dialect() const { return m_dialect; } // major version: 3 or 4

    const std::vector<BoneData>& bones() const { return m_bones; }
    const std::vector<SlotData>& slots() const { return m_slots; }
    const std::vector<SkeletonSkin>& skins() const { return m_skins; }
    const std::vector<SkeletonAnimationData>& animations() const { return m_animations; }
    // Pictures attachments show (see SkeletonAttachment::index); the name is the older one.
    int regionAttachmentCount() const { return m_regionCount; }
    int pictureCount() const { return m_regionCount; }
    // Geometry attachments (see SkeletonAttachment::deformId).
    int deformCount() const { return m_deformCount; }

    const std::vector<IkConstraintData>& ikConstraints() const { return m_ik; }
    const std::vector<TransformConstraintData>& transformConstraints() const { return m_transform; }
    const std::vector<PathConstraintData>& pathConstraints() const { return m_path; }
    // Every constraint, in the order the skeleton applies them.
    const std::vector<ConstraintRef>& constraintOrder() const { return m_order; }
    // Problems that left a part of the file out (unknown kinds, bad indices, missing bones), one
    // line each, for the node to log once.
    const std::vector<std::string>& warnings() const { return m_warnings; }

    // Index by name, or -1.
    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const SkeletonSkin* findSkin(const std::string& name) const;
    // The skin named "default", or nullptr.
    const SkeletonSkin* defaultSkin() const { return findSkin("default"); }
    const SkeletonAnimationData* findAnimation(const std::string& name) const;

private:
    friend class SkeletonJsonReader;

    std::string m_version;
    int m_dialect = 3;
    std::vector<BoneData> m_bones;
    std::vector<SlotData> m_slots;
    std::vector<SkeletonSkin> m_skins;
    std::vector<SkeletonAnimationData> m_animations;
    int m_regionCount = 0;
    int m_deformCount = 0;
    std::vector<IkConstraintData> m_ik;
    std::vector<TransformConstraintData> m_transform;
    std::vector<PathConstraintData> m_path;
    std::vector<ConstraintRef> m_order;
    std::vector<std::string> m_warnings;
};

} // namespace engine
