// A posed skeleton: the current local transform of every bone, its world transform, the colour,
// attachment and mesh deform of every slot, the draw order, and the constraints' current values.
//
// A pose belongs to one `SkeletonData` (shared, immutable) and is what animations write into.
// `setToSetupPose` restores the data's setup values; `updateWorldTransform` then composes each
// bone's local transform with its parent's, parents first, and applies the constraints in the
// skeleton's order (skeleton_constraints.cpp), each followed by the bones below the ones it moved. World space is the space of the node
// that shows the skeleton: y up, rotations counter-clockwise in degrees.
#pragma once

#include "engine/geometry.h"
#include "engine/skeleton_data.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class SkeletonPose {
public:
    // A bone's local values: as animated, and as constraints left them (`applied`, which the
    // world transform is made from; copied from the animated values when the pose is updated).
    struct Local {
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    };
    struct Bone : Local {
        Local applied;
        // Bone space to skeleton space; the bone's origin is (world.tx, world.ty).
        AffineTransform world;
    };

    struct Slot {
        Color4F color;
        Color4F dark; // the two-colour tint's dark colour (alpha unused)
        // The key of the attachment shown, owned by the data (nullptr: nothing shown).
        const std::string* attachmentName = nullptr;
        // The region attachment of that key in the active skin or the default skin, if any.
        const SkeletonAttachment* attachment = nullptr;
        // Offsets of the attachment's vertices set by a deform timeline, for the geometry
        // `deformId` (-1: none, the setup vertices are shown).
        std::vector<float> deform;
        int deformId = -1;
        // The picture of a sequence attachment shown (-1: the sequence's setup picture).
        int sequenceIndex = -1;
    };

    explicit SkeletonPose(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *m_data; }

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    void updateWorldTransform();

    // Chooses the skin searched first for attachments; false (and no change) for an unknown name.
    bool setSkin(const std::string& name);
    // Shows the attachment of that key on a slot (nullptr shows nothing). The string must live as
    // long as the data (keys from the data's slots and timelines).
    void setAttachment(int slot, const std::string* key);

    std::vector<Bone>& bones() { return m_bones; }
    const std::vector<Bone>& bones() const { return m_bones; }
    std::vector<Slot>& slots() { return m_slots; }
    const std::vector<Slot>& slots() const { return m_slots; }

    // Slot indices in the order they are drawn.
    std::vector<int>& drawOrder() { return m_drawOrder; }
    const std::vector<int>& drawOrder() const { return m_drawOrder; }
    // The constraints' values as timelines set them (initially the data's).
    std::vector<IkConstraintData>& ikConstraints() { return m_ik; }
    std::vector<TransformConstraintData>& transformConstraints() { return m_transform; }
    std::vector<PathConstraintData>& pathConstraints() { return m_path; }

    // Positions of a geometry attachment's vertices shown on a slot, in skeleton space (two floats
    // per vertex into `out`, `a.vertexCount` vertices), with the slot's deform when it is for `a`.
    void computeWorldVertices(int slot, const SkeletonAttachment& a, float* out) const;

    // A bone by name, or nullptr.
    const Bone* findBone(const std::string& name) const;

private:
    void updateBone(size_t index);
    // Recomputes the bones below `moved` that are not themselves in it (parents first).
    void updateBelow(const std::vector<int>& moved);
    // Sets the applied local values of a bone that a constraint moved in world space from its
    // world transform, so that constraints working on local values start from where it is.
    void refreshApplied(int bone);
    void applyIk(IkConstraintData& c);
    void applyTransform(const TransformConstraintData& c);
    void applyPath(PathConstraintData& c, size_t index);

    std::shared_ptr<const SkeletonData> m_data;
    const SkeletonSkin* m_skin = nullptr;
    std::vector<Bone> m_bones;
    std::vector<Slot> m_slots;
    std::vector<int> m_drawOrder;
    std::vector<IkConstraintData> m_ik;
    std::vector<TransformConstraintData> m_transform;
    std::vector<PathConstraintData> m_path;
    std::vector<uint8_t> m_marks;       // scratch of updateBelow
    std::vector<uint8_t> m_movedInWorld; // per bone: a constraint set its world transform
    std::vector<float> m_scratch;       // scratch of path constraints
    std::vector<bool> m_pathReported;   // path constraints logged once for a slot without a path
};

} // namespace engine
