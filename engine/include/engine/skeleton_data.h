// Skeleton data: the setup pose, skins and animations read from a skeleton JSON file.
//
// The file is the common JSON export of skeletal animation editors, versions 3.x and 4.x; the
// dialect is chosen by the major number of `skeleton.spine` (3 when absent). Bones come parents
// first; slots give the setup draw order; skins map (slot, key) to attachments, of which region
// attachments are kept (meshes, paths, clipping and the other kinds are skipped and draw nothing).
// Animations keep bone rotate / translate / scale / shear and slot attachment / colour timelines;
// the other timelines (events, draw order, constraints, deforms) are skipped but still count in
// the animation's duration.
//
// `scale` multiplies every length read from the file (bone positions and lengths, attachment
// offsets and sizes, translation keys), as the skeleton scale of the node that shows it.
//
// The data is immutable after parsing and meant to be shared (`std::shared_ptr<const
// SkeletonData>`) by the poses and animation states that use it. `parse` never throws: malformed
// text or a value of the wrong type gives nullopt and a one-line reason naming where it went wrong.
#pragma once

#include "engine/geometry.h"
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
};

// A picture from the atlas shown as a quad: (width x scaleX) by (height x scaleY), centred on
// (x, y) and turned by `rotation` degrees counter-clockwise, in the bone's space.
struct RegionAttachment {
    std::string name; // the skin key
    std::string path; // the atlas region; defaults to the key
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    Color4F color;
    int index = 0; // unique among the data's region attachments (0 .. regionAttachmentCount - 1)
};

struct SkeletonSkin {
    std::string name;
    // Per slot index: attachments by key.
    std::vector<std::unordered_map<std::string, RegionAttachment>> slots;

    const RegionAttachment* find(int slot, const std::string& key) const;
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
    int regionAttachmentCount() const { return m_regionCount; }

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
};

} // namespace engine
