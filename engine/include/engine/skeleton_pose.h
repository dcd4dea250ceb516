// A posed skeleton: the current local transform of every bone, its world transform, and the
// colour and attachment of every slot.
//
// A pose belongs to one `SkeletonData` (shared, immutable) and is what animations write into.
// `setToSetupPose` restores the data's setup values; `updateWorldTransform` then composes each
// bone's local transform with its parent's, parents first. World space is the space of the node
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
    struct Bone {
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
        // Bone space to skeleton space; the bone's origin is (world.tx, world.ty).
        AffineTransform world;
    };

    struct Slot {
        Color4F color;
        // The key of the attachment shown, owned by the data (nullptr: nothing shown).
        const std::string* attachmentName = nullptr;
        // The region attachment of that key in the active skin or the default skin, if any.
        const RegionAttachment* attachment = nullptr;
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

    // A bone by name, or nullptr.
    const Bone* findBone(const std::string& name) const;

private:
    std::shared_ptr<const SkeletonData> m_data;
    const SkeletonSkin* m_skin = nullptr;
    std::vector<Bone> m_bones;
    std::vector<Slot> m_slots;
};

} // namespace engine
