#include "engine/skeleton_pose.h"

#include <cmath>

namespace engine {

namespace {

// The bone's local transform: rotation and shear give the directions of its x and y axes, scale
// their lengths; the position is in the parent's space.
AffineTransform localTransform(const SkeletonPose::Bone& b)
{
    float rx = degreesToRadians(b.rotation + b.shearX);
    float ry = degreesToRadians(b.rotation + 90 + b.shearY);
    return {std::cos(rx) * b.scaleX,
            std::sin(rx) * b.scaleX,
            std::cos(ry) * b.scaleY,
            std::sin(ry) * b.scaleY,
            b.x,
            b.y};
}

AffineTransform rotation(float radians)
{
    float c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

} // namespace

SkeletonPose::SkeletonPose(std::shared_ptr<const SkeletonData> data)
    : m_data(std::move(data)), m_bones(m_data->bones().size()), m_slots(m_data->slots().size())
{
    m_skin = m_data->defaultSkin();
    setToSetupPose();
    updateWorldTransform();
}

void SkeletonPose::setToSetupPose()
{
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void SkeletonPose::setBonesToSetupPose()
{
    const auto& bones = m_data->bones();
    for (size_t i = 0; i < bones.size(); ++i) {
        const BoneData& d = bones[i];
        Bone& b = m_bones[i];
        b.x = d.x;
        b.y = d.y;
        b.rotation = d.rotation;
        b.scaleX = d.scaleX;
        b.scaleY = d.scaleY;
        b.shearX = d.shearX;
        b.shearY = d.shearY;
    }
}

void SkeletonPose::setSlotsToSetupPose()
{
    const auto& slots = m_data->slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        m_slots[i].color = slots[i].color;
        setAttachment(int(i), slots[i].attachment ? &*slots[i].attachment : nullptr);
    }
}

void SkeletonPose::updateWorldTransform()
{
    const auto& bones = m_data->bones();
    for (size_t i = 0; i < bones.size(); ++i) {
        Bone& b = m_bones[i];
        AffineTransform local = localTransform(b);
        if (bones[i].parent < 0) {
            b.world = local;
            continue;
        }
        // Parents come first in the data, so the parent's world transform is already current.
        const AffineTransform& p = m_bones[size_t(bones[i].parent)].world;
        Vec2 origin = p.apply({b.x, b.y});
        AffineTransform linear = local;
        linear.tx = linear.ty = 0;
        AffineTransform parentLinear = p;
        parentLinear.tx = parentLinear.ty = 0;

        switch (bones[i].inherit) {
        case BoneInherit::Normal:
            b.world = parentLinear * linear;
            break;
        case BoneInherit::OnlyTranslation:
            b.world = linear;
            break;
        case BoneInherit::NoRotationOrReflection: {
            // Keeps the lengths of the parent's axes, drops their direction.
            float sx = std::sqrt(p.a * p.a + p.b * p.b);
            float sy = sx > 0 ? std::fabs(p.determinant()) / sx : std::sqrt(p.c * p.c + p.d * p.d);
            b.world = AffineTransform::scaling(sx, sy) * linear;
            break;
        }
        case BoneInherit::NoScale:
        case BoneInherit::NoScaleOrReflection: {
            // Keeps the direction of the parent's x axis, drops its lengths.
            AffineTransform turn = rotation(std::atan2(p.b, p.a));
            if (bones[i].inherit == BoneInherit::NoScale && p.determinant() < 0)
                turn = turn * AffineTransform::scaling(1, -1);
            b.world = turn * linear;
            break;
        }
        }
        b.world.tx = origin.x;
        b.world.ty = origin.y;
    }
}

bool SkeletonPose::setSkin(const std::string& name)
{
    const SkeletonSkin* skin = m_data->findSkin(name);
    if (!skin)
        return false;
    m_skin = skin;
    // Re-resolves what every slot shows under the new skin.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const std::string* key = m_slots[i].attachmentName;
        m_slots[i].attachmentName = nullptr;
        setAttachment(int(i), key);
    }
    return true;
}

void SkeletonPose::setAttachment(int slot, const std::string* key)
{
    if (slot < 0 || size_t(slot) >= m_slots.size())
        return;
    Slot& s = m_slots[size_t(slot)];
    if (s.attachmentName == key || (s.attachmentName && key && *s.attachmentName == *key)) {
        s.attachmentName = key;
        return;
    }
    s.attachmentName = key;
    s.attachment = nullptr;
    if (!key)
        return;
    if (m_skin)
        s.attachment = m_skin->find(slot, *key);
    if (!s.attachment)
        if (const SkeletonSkin* fallback = m_data->defaultSkin())
            s.attachment = fallback->find(slot, *key);
}

const SkeletonPose::Bone* SkeletonPose::findBone(const std::string& name) const
{
    int i = m_data->findBone(name);
    return i < 0 ? nullptr : &m_bones[size_t(i)];
}

} // namespace engine
