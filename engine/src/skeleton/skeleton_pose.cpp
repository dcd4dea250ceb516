/*
 * Keeps one changeable pose over shared skeleton data: local bone values, slots with their
 * attachments, and copies of the constraint settings. A world update turns local values into world
 * transforms, then runs the constraints in data order, refreshing the bones below those they
 * moved. Vertex computation reads these world transforms, so it must come after the update
 * whenever local values have changed. Skin and attachment changes take effect on the slots at once
 * and need no bone update.
 */
#include "engine/skeleton_pose.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The bone's local transform: rotation and shear give the directions of its x and y axes, scale
// their lengths; the position is in the parent's space.
AffineTransform localTransform(const SkeletonPose::Local& b)
{
    float rx = degreesToRadians(b.rotation + b.shearX);
    float ry = degreesToRadians(b.rotation + 90 + b.shearY);
    // With rotation 90, no shear and scaleX 2, the x axis becomes (0, 2); with scaleY 1 the y axis
    // becomes (-1, 0).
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

// The parameter is moved from first, so the sizes are read through m_data, which must therefore be
// declared ahead of the members that use it. The skin is chosen before the setup pose because
// resolving attachments looks it up.
SkeletonPose::SkeletonPose(std::shared_ptr<const SkeletonData> data)
    : m_data(std::move(data)), m_bones(m_data->bones().size()), m_slots(m_data->slots().size()),
      m_pathReported(m_data->pathConstraints().size(), false)
{
    m_skin = m_data->defaultSkin();
    setToSetupPose();
    updateWorldTransform();
}

// Changes local values only; world transforms stay as they were until updateWorldTransform runs.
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
    m_drawOrder.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        m_drawOrder[i] = int(i);
        m_slots[i].color = slots[i].color;
        // Reset here as well because setAttachment returns early when the slot already shows the
        // setup attachment, which would leave an old deform or sequence frame in place.
        m_slots[i].deformId = -1;
        m_slots[i].sequenceIndex = -1;
        setAttachment(int(i), slots[i].attachment ? &*slots[i].attachment : nullptr);
    }
    // Constraint values are part of the setup too: timelines set them like slot colours.
    m_ik = m_data->ikConstraints();
    m_transform = m_data->transformConstraints();
    m_path = m_data->pathConstraints();
}

void SkeletonPose::updateWorldTransform()
{
    m_movedInWorld.assign(m_bones.size(), 0);
    for (size_t i = 0; i < m_bones.size(); ++i) {
        // Starts again from the pose's local values, so what an earlier update left in applied
        // does not accumulate.
        m_bones[i].applied = m_bones[i];
        updateBone(i);
    }
    // Order matters: a constraint sees the bones as the previous ones left them, including the
    // descendants refreshed by updateBelow.
    const std::vector<ConstraintRef>& order = m_data->constraintOrder();
    for (const ConstraintRef& ref : order) {
        switch (ref.kind) {
        case ConstraintKind::Ik:
            applyIk(m_ik[size_t(ref.index)]);
            updateBelow(m_ik[size_t(ref.index)].bones);
            break;
        case ConstraintKind::Transform:
            applyTransform(m_transform[size_t(ref.index)]);
            updateBelow(m_transform[size_t(ref.index)].bones);
            break;
        case ConstraintKind::Path:
            applyPath(m_path[size_t(ref.index)], size_t(ref.index));
            updateBelow(m_path[size_t(ref.index)].bones);
            break;
        }
    }
}

// Carries a constraint's result down the hierarchy without overwriting the moved bones themselves.
// In a chain 0-1-2-3 with bone 1 moved, 2 is recomputed from 1 and 3 from 2, while 0 is untouched.
// One forward pass is enough because parents precede their children.
void SkeletonPose::updateBelow(const std::vector<int>& moved)
{
    if (moved.empty())
        return;
    const auto& bones = m_data->bones();
    // 1: moved by the constraint (kept), 2: below a moved bone (recomputed).
    m_marks.assign(bones.size(), 0);
    int first = int(bones.size());
    for (int b : moved) {
        m_marks[size_t(b)] = 1;
        first = std::min(first, b);
    }
    for (size_t i = size_t(first) + 1; i < bones.size(); ++i) {
        if (m_marks[i] == 1 || bones[i].parent < 0 || m_marks[size_t(bones[i].parent)] == 0)
            continue;
        m_marks[i] = 2;
        updateBone(i);
    }
}

// Rebuilds world from applied and the parent's world transform. The inherit mode affects only the
// axes; a root ignores it.
void SkeletonPose::updateBone(size_t i)
{
    const auto& bones = m_data->bones();
    {
        Bone& b = m_bones[i];
        AffineTransform local = localTransform(b.applied);
        if (bones[i].parent < 0) {
            b.world = local;
            return;
        }
        // Parents come first in the data, so the parent's world transform is already current.
        const AffineTransform& p = m_bones[size_t(bones[i].parent)].world;
        // The full parent transform places the origin, so even a bone that inherits no rotation or
        // scale still follows its parent's position.
        Vec2 origin = p.apply({b.applied.x, b.applied.y});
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
            // Area divided by the x length gives the height across the x axis, so shear does not
            // count as scale: axes (2, 0) and (1, 3) give 6 / 2 = 3. A zero-length x axis would
            // divide by zero, so the y axis length is used instead.
            float sy = sx > 0 ? std::fabs(p.determinant()) / sx : std::sqrt(p.c * p.c + p.d * p.d);
            b.world = AffineTransform::scaling(sx, sy) * linear;
            break;
        }
        case BoneInherit::NoScale:
        case BoneInherit::NoScaleOrReflection: {
            // Keeps the direction of the parent's x axis, drops its lengths.
            AffineTransform turn = rotation(std::atan2(p.b, p.a));
            // The angle alone cannot express a mirrored parent. For a parent with scaleX -1 the
            // angle is 180 degrees, and flipping y restores its axes (-1, 0) and (0, 1).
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

// Writes two floats per vertex, so out must hold 2 * vertexCount.
void SkeletonPose::computeWorldVertices(int slot, const SkeletonAttachment& a, float* out) const
{
    const Slot& s = m_slots[size_t(slot)];
    // A deform counts only if its id and length both match this attachment; otherwise the plain
    // vertices are used.
    const float* deform =
        s.deformId >= 0 && s.deformId == a.deformId && int(s.deform.size()) == a.deformLength()
            ? s.deform.data()
            : nullptr;
    const std::vector<float>& v = a.vertices;
    if (!a.weighted()) {
        const AffineTransform& w = m_bones[size_t(m_data->slots()[size_t(slot)].bone)].world;
        for (int i = 0; i < a.vertexCount; ++i) {
            float x = v[size_t(2 * i)], y = v[size_t(2 * i + 1)];
            if (deform)
                x += deform[2 * i], y += deform[2 * i + 1];
            out[2 * i] = w.a * x + w.c * y + w.tx;
            out[2 * i + 1] = w.b * x + w.d * y + w.ty;
        }
        return;
    }
    // The bones list holds, per vertex, a count followed by that many bone indices, while entry
    // runs over the x, y, weight triples. With bones {2, 4, 7, 1, 4}, vertex 0 blends bones 4 and
    // 7 and vertex 1 uses bone 4, taking three triples and six deform floats. Weights are not
    // normalised here, so they need to sum to 1.
    size_t bone = 0, entry = 0;
    for (int i = 0; i < a.vertexCount; ++i) {
        const int n = a.bones[bone++];
        float wx = 0, wy = 0;
        for (int k = 0; k < n; ++k, ++entry) {
            const AffineTransform& w = m_bones[size_t(a.bones[bone++])].world;
            float x = v[entry * 3], y = v[entry * 3 + 1], weight = v[entry * 3 + 2];
            if (deform)
                x += deform[entry * 2], y += deform[entry * 2 + 1];
            wx += (w.a * x + w.c * y + w.tx) * weight;
            wy += (w.b * x + w.d * y + w.ty) * weight;
        }
        out[2 * i] = wx;
        out[2 * i + 1] = wy;
    }
}

// An unknown name returns false and leaves the pose unchanged.
bool SkeletonPose::setSkin(const std::string& name)
{
    const SkeletonSkin* skin = m_data->findSkin(name);
    if (!skin)
        return false;
    m_skin = skin;
    // Re-resolves what every slot shows under the new skin.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const std::string* key = m_slots[i].attachmentName;
        // Clearing the name gets past the same-name early return in setAttachment. The old
        // attachment pointer stays, so a deform survives if the new skin's attachment shares its
        // deformId.
        m_slots[i].attachmentName = nullptr;
        setAttachment(int(i), key);
    }
    return true;
}

// A null key empties the slot, and an out-of-range slot is ignored. Only the pointer is stored, so
// the string must outlive its use in the slot.
void SkeletonPose::setAttachment(int slot, const std::string* key)
{
    if (slot < 0 || size_t(slot) >= m_slots.size())
        return;
    Slot& s = m_slots[size_t(slot)];
    if (s.attachmentName == key || (s.attachmentName && key && *s.attachmentName == *key)) {
        s.attachmentName = key;
        return;
    }
    // The name is kept even if no skin has it, so a later setSkin can still resolve it.
    s.attachmentName = key;
    const int oldDeform = s.attachment ? s.attachment->deformId : -1;
    s.attachment = nullptr;
    if (key) {
        // The current skin wins; the default skin fills in what it lacks.
        if (m_skin)
            s.attachment = m_skin->find(slot, *key);
        if (!s.attachment)
            if (const SkeletonSkin* fallback = m_data->defaultSkin())
                s.attachment = fallback->find(slot, *key);
    }
    // A deform belongs to the geometry it was made for; a sequence restarts with a new picture.
    if (!s.attachment || s.attachment->deformId != oldDeform)
        s.deformId = -1;
    s.sequenceIndex = -1;
}

// Returns null for an unknown name. The pointer refers to the pose's own bone, whose world
// transform dates from the last update.
const SkeletonPose::Bone* SkeletonPose::findBone(const std::string& name) const
{
    int i = m_data->findBone(name);
    return i < 0 ? nullptr : &m_bones[size_t(i)];
}

} // namespace engine
