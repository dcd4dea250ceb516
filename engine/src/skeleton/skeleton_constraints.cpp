// The constraints of a pose: IK, transform and path constraints (see skeleton_constraint.h).
//
// Each works on the bones' world transforms as the bones below them left them and writes either
// new local values (IK, local transform constraints), recomputing the bone, or new world transforms
// (world transform constraints, path constraints). The pose then recomputes the bones below.
#include "engine/log.h"
#include "engine/skeleton_pose.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kRadToDeg = 180.0f / kPi;
// Lengths and scales at or under this are treated as zero, so the code below tests against it
// before dividing by them.
constexpr float kEpsilon = 1e-4f;

// fmod keeps the sign and leaves a value strictly between -360 and 360, so one correction is
// enough to reach [-180, 180]: 270 becomes -90 and -270 becomes 90, while 180 and -180 stay as
// they are.
float wrapDegrees(float d)
{
    d = std::fmod(d, 360.0f);
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

// Turns the linear part of a world transform by `degrees`.
void turnWorld(AffineTransform& w, float degrees)
{
    const float r = degreesToRadians(degrees), c = std::cos(r), s = std::sin(r);
    // All four numbers are copied before any is written, because the second row of results still
    // needs the old values of the first.
    const float a = w.a, b = w.b, cc = w.c, d = w.d;
    w.a = c * a - s * b;
    w.b = s * a + c * b;
    w.c = c * cc - s * d;
    w.d = s * cc + c * d;
}

float axisAngle(float x, float y)
{
    return std::atan2(y, x) * kRadToDeg;
}

} // namespace

// World transform constraints and path constraints write a bone's world transform and leave its
// local values behind, marking it in m_movedInWorld. Code about to read the local values calls
// this first: it takes the parent's transform out of the world transform and splits the rest into
// position, rotation, scale and shear. A bone that is not marked costs nothing.
void SkeletonPose::refreshApplied(int index)
{
    if (!m_movedInWorld[size_t(index)])
        return;
    // Cleared before the inherit test, so a bone that keeps its local values is not looked at
    // again until the next move in world space.
    m_movedInWorld[size_t(index)] = 0;
    const BoneData& d = m_data->bones()[size_t(index)];
    // Other ways of inheriting keep their values: their local space is not the parent's.
    if (d.inherit != BoneInherit::Normal)
        return;
    Bone& bone = m_bones[size_t(index)];
    const AffineTransform parent = d.parent < 0 ? AffineTransform{} : m_bones[size_t(d.parent)].world;
    const AffineTransform local = parent.inverse() * bone.world;
    Local& a = bone.applied;
    a.x = local.tx;
    a.y = local.ty;
    // Four matrix numbers can fix only four values, so shearX is held at zero: the x axis gives
    // rotation and scaleX, and any skew ends up in shearY.
    a.shearX = 0;
    a.scaleX = std::sqrt(local.a * local.a + local.b * local.b);
    if (a.scaleX > kEpsilon) {
        // For a local x axis of (0, 2) and y axis of (-3, 0) the determinant is 6, which gives
        // scaleX 2, scaleY 3, shearY 0 and rotation 90.
        const float det = local.a * local.d - local.b * local.c;
        a.scaleY = det / a.scaleX;
        a.shearY = -std::atan2(local.a * local.c + local.b * local.d, det) * kRadToDeg;
        a.rotation = std::atan2(local.b, local.a) * kRadToDeg;
    } else {
        // The x axis has shrunk to nothing, so it can neither be divided by nor give a direction.
        // The y axis supplies both values instead: (0, 4) gives scaleY 4 and rotation 0.
        a.scaleX = 0;
        a.scaleY = std::sqrt(local.c * local.c + local.d * local.d);
        a.shearY = 0;
        a.rotation = 90 - std::atan2(local.d, local.c) * kRadToDeg;
    }
}

// ---- IK -------------------------------------------------------------------------------------------

void SkeletonPose::applyIk(IkConstraintData& c)
{
    // Returns before refreshApplied, so a bone moved in world space keeps its mark for the next
    // reader.
    if (c.mix == 0)
        return;
    // An earlier constraint may have moved these bones in world space; the solution below starts
    // from their local values and writes back to them.
    for (int b : c.bones)
        refreshApplied(b);
    const auto& data = m_data->bones();
    const AffineTransform& targetWorld = m_bones[size_t(c.target)].world;
    const Vec2 target{targetWorld.tx, targetWorld.ty};
    // The target in the space the first bone's local values live in.
    const int p = c.bones[0];
    const int grand = data[size_t(p)].parent;
    const AffineTransform parentSpace = grand < 0 ? AffineTransform{} : m_bones[size_t(grand)].world;
    const Vec2 t = parentSpace.inverse().apply(target);

    Local& first = m_bones[size_t(p)].applied;
    if (c.bones.size() == 1) {
        const float dx = t.x - first.x, dy = t.y - first.y;
        // The angle to the target less the angle the x axis has now. With the target at 90 and a
        // rotation of 30 the turn is 60, and a mix of 0.5 stops at 60 degrees. A negative scaleX
        // points the bone backwards, hence the extra half turn.
        float turn = axisAngle(dx, dy) - first.shearX - first.rotation;
        if (first.scaleX < 0)
            turn += 180;
        first.rotation += wrapDegrees(turn) * c.mix;
        if (c.compress || c.stretch) {
            const float length = data[size_t(p)].length * first.scaleX;
            const float distance = std::sqrt(dx * dx + dy * dy);
            // Compress acts when the target is nearer than the bone's tip and stretch when it is
            // farther. A length of 100, a distance of 150 and a mix of 0.5 give a scale factor of
            // 1.25. The length test also keeps the division from meeting zero.
            if (std::fabs(length) > kEpsilon &&
                ((c.compress && distance < std::fabs(length)) || (c.stretch && distance > std::fabs(length)))) {
                const float s = (distance / std::fabs(length) - 1) * c.mix + 1;
                first.scaleX *= s;
                if (c.uniform)
                    first.scaleY *= s;
            }
        }
        updateBone(size_t(p));
        return;
    }

    // Two bones: the parent `first` and its child `second`, solved as a triangle in the parent's
    // parent space. Scales are taken as the parent's x scale along the chain (uniform scaling).
    const int ci = c.bones[1];
    Local& second = m_bones[size_t(ci)].applied;
    const float psx = std::fabs(first.scaleX), psy = std::fabs(first.scaleY);
    const float ox = second.x * psx, oy = second.y * psy;
    const float l1 = std::sqrt(ox * ox + oy * oy);
    const float l2 = data[size_t(ci)].length * std::fabs(second.scaleX) * psx;
    // The child need not sit on the parent's x axis. This is the angle it sits off by, and it is
    // taken out again below so that the child's origin, not the x axis, lies along the solved
    // direction.
    const float theta = std::atan2(oy, ox);
    float dx = t.x - first.x, dy = t.y - first.y;
    float d = std::sqrt(dx * dx + dy * dy);
    if (l1 < kEpsilon) {
        // The child sits on the parent's origin: only the child can turn.
        IkConstraintData one = c;
        // A single bone sends the inner call into the branch above, so it goes one level deep.
        // Mix, compress and stretch travel along in the copy.
        one.bones = {ci};
        applyIk(one);
        return;
    }
    float angle1, angle2 = 0;
    // A child without length, or a target on the chain's origin, makes no triangle and would put a
    // zero into the cosine below. The chain is simply aimed, with the child straight.
    if (l2 < kEpsilon || d < kEpsilon) {
        angle1 = std::atan2(dy, dx);
    } else {
        const float reach = l1 + l2;
        if (c.softness > 0) {
            // Eases the last `softness` of reach so the chain does not snap straight.
            const float over = d - reach + c.softness;
            if (over > 0) {
                // With a reach of 100 and a softness of 10, a target at 95 gives over 5, q -0.75
                // and an eased distance of 94.375. At 110 and beyond q is 0 and the eased distance
                // is exactly 100, so full reach comes later but without a jump.
                const float q = std::min(1.0f, over / (2 * c.softness)) - 1;
                const float eased = d - (over - c.softness * (1 - q * q));
                // Both parts shrink by the same factor as d, so the direction to the target is
                // unchanged.
                dx *= eased / d;
                dy *= eased / d;
                d = eased;
            }
        }
        if (c.stretch && d > reach) {
            // A distance of 150 against a reach of 100 scales the first bone by 1.5 at full mix.
            // The cosine below then clamps to 1, which lays the chain straight.
            first.scaleX *= (d / reach - 1) * c.mix + 1;
        }
        // Law of cosines, giving the bend at the child, where 0 is straight. Two lengths of 50 and
        // a distance of 50 give -0.5, a bend of 120 degrees. The clamp covers targets out of reach
        // (straight) and too close (folded back).
        const float cosine = std::clamp((d * d - l1 * l1 - l2 * l2) / (2 * l1 * l2), -1.0f, 1.0f);
        angle2 = std::acos(cosine) * float(c.bendDirection);
        // The bent child pulls the tip off the first bone's line, so that angle is taken from the
        // direction to the target: 60 degrees in the example above. The bend's sign carries
        // through, which mirrors the solution.
        angle1 = std::atan2(dy, dx) - std::atan2(l2 * std::sin(angle2), l1 + l2 * std::cos(angle2));
    }
    const float parentRotation = (angle1 - theta) * kRadToDeg - first.shearX;
    // The solved angles are directions in the parent's parent space, so the child's has the
    // parent's direction removed. That is the fully solved direction, not the mixed one; the mix
    // is applied to each rotation afterwards.
    const float childRotation = (angle1 + angle2) * kRadToDeg - (parentRotation + first.shearX) - second.shearX;
    first.rotation += wrapDegrees(parentRotation - first.rotation) * c.mix;
    second.rotation += wrapDegrees(childRotation - second.rotation) * c.mix;
    // The parent goes first, as the child's world transform is built on it.
    updateBone(size_t(p));
    updateBone(size_t(ci));
}

// ---- Transform -------------------------------------------------------------------------------------

void SkeletonPose::applyTransform(const TransformConstraintData& c)
{
    // Only the local form reads the target's local values; the world form uses its world
    // transform, which needs no refresh.
    if (c.local)
        refreshApplied(c.target);
    const Local& target = m_bones[size_t(c.target)].applied;
    const AffineTransform& tw = m_bones[size_t(c.target)].world;
    for (int index : c.bones) {
        Local& bone = m_bones[size_t(index)].applied;
        if (c.local) {
            refreshApplied(index);
            // On the local values: towards the target's (absolute) or added to them (relative).
            if (c.relative) {
                bone.rotation += (target.rotation + c.offsetRotation) * c.mixRotate;
                bone.x += (target.x + c.offsetX) * c.mixX;
                bone.y += (target.y + c.offsetY) * c.mixY;
                // Relative scaling counts from 1: a target scale of 1.5 at a mix of 0.5 multiplies
                // by 1.25, and a target at 1 with no offset changes nothing.
                bone.scaleX *= (target.scaleX - 1 + c.offsetScaleX) * c.mixScaleX + 1;
                bone.scaleY *= (target.scaleY - 1 + c.offsetScaleY) * c.mixScaleY + 1;
                bone.shearY += (target.shearY + c.offsetShearY) * c.mixShearY;
            } else {
                // The difference is wrapped before mixing so the bone takes the short way: from
                // -170 to 170 it turns by -20, not 340.
                bone.rotation += wrapDegrees(target.rotation - bone.rotation + c.offsetRotation) * c.mixRotate;
                bone.x += (target.x - bone.x + c.offsetX) * c.mixX;
                bone.y += (target.y - bone.y + c.offsetY) * c.mixY;
                // A bone scaled to zero stays collapsed; the constraint does not open it again.
                if (bone.scaleX != 0)
                    bone.scaleX += (target.scaleX - bone.scaleX + c.offsetScaleX) * c.mixScaleX;
                if (bone.scaleY != 0)
                    bone.scaleY += (target.scaleY - bone.scaleY + c.offsetScaleY) * c.mixScaleY;
                bone.shearY += wrapDegrees(target.shearY - bone.shearY + c.offsetShearY) * c.mixShearY;
            }
            // Done inside the loop, so a child later in the list is built on its parent's new
            // place.
            updateBone(size_t(index));
            continue;
        }
        // Marks the local values as out of date, so that refreshApplied works them out if a later
        // constraint reads them.
        m_movedInWorld[size_t(index)] = 1;
        AffineTransform& w = m_bones[size_t(index)].world;
        const float targetAngle = axisAngle(tw.a, tw.b);
        if (c.mixRotate != 0) {
            // With the target at 30, an offset of 10 and the bone at 100, a mix of 0.5 turns the
            // bone by -30 in the absolute form and by +20 in the relative one, which ignores the
            // bone's own angle.
            float r = c.relative ? targetAngle + c.offsetRotation
                                 : wrapDegrees(targetAngle - axisAngle(w.a, w.b) + c.offsetRotation);
            turnWorld(w, r * c.mixRotate);
        }
        if (c.mixX != 0 || c.mixY != 0) {
            // The offset is a point in the target's space, so it turns and scales with the target.
            const Vec2 at = tw.apply({c.offsetX, c.offsetY});
            if (c.relative) {
                w.tx += at.x * c.mixX;
                w.ty += at.y * c.mixY;
            } else {
                w.tx += (at.x - w.tx) * c.mixX;
                w.ty += (at.y - w.ty) * c.mixY;
            }
        }
        // Changes the length of one world axis and keeps its direction; an axis without length has
        // none and is left. For length 2, target 4 and mix 0.5 the absolute form gives 3, and the
        // relative form multiplies by 2.5 and gives 5.
        auto rescale = [&](float& x, float& y, float targetLength, float offset, float mix) {
            const float length = std::sqrt(x * x + y * y);
            if (mix == 0 || length < kEpsilon)
                return;
            const float s = c.relative ? (targetLength - 1 + offset) * mix + 1
                                       : (length + (targetLength - length + offset) * mix) / length;
            x *= s;
            y *= s;
        };
        rescale(w.a, w.b, std::sqrt(tw.a * tw.a + tw.b * tw.b), c.offsetScaleX, c.mixScaleX);
        rescale(w.c, w.d, std::sqrt(tw.c * tw.c + tw.d * tw.d), c.offsetScaleY, c.mixScaleY);
        if (c.mixShearY != 0) {
            // The angle between the y and x axes, moved towards the target's.
            const float bx = axisAngle(w.a, w.b), by = axisAngle(w.c, w.d);
            const float targetShear = axisAngle(tw.c, tw.d) - targetAngle;
            // Relative shear is the target's departure from a right angle: axes 110 degrees apart
            // add 20. The absolute form adds the difference from the bone's own angle, so a bone
            // at 95 gets 15.
            float r = c.relative ? targetShear - 90 + c.offsetShearY
                                 : wrapDegrees(targetShear - (by - bx)) + c.offsetShearY;
            const float newAngle = degreesToRadians(by + r * c.mixShearY);
            const float length = std::sqrt(w.c * w.c + w.d * w.d);
            w.c = std::cos(newAngle) * length;
            w.d = std::sin(newAngle) * length;
        }
    }
}

// ---- Path -------------------------------------------------------------------------------------------

namespace {

constexpr int kSegments = 16; // straight pieces per curve when measuring lengths

// One cubic Bezier curve: the first and last pairs are its ends, the middle two its handles.
struct Cubic {
    float x0, y0, x1, y1, x2, y2, x3, y3;
    Vec2 at(float t) const
    {
        const float u = 1 - t;
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return {a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3};
    }
    // The derivative, whose length is not 1; callers use its angle or divide by its length.
    Vec2 tangent(float t) const
    {
        const float u = 1 - t;
        const float a = 3 * u * u, b = 6 * u * t, c = 3 * t * t;
        Vec2 v{a * (x1 - x0) + b * (x2 - x1) + c * (x3 - x2), a * (y1 - y0) + b * (y2 - y1) + c * (y3 - y2)};
        // A handle on its point leaves no direction there: the chord gives it.
        if (v.x * v.x + v.y * v.y < 1e-12f)
            v = {x3 - x0, y3 - y0};
        return v;
    }
};

// A path in skeleton space, measured for walking by length.
class PathWalker {
public:
    // The length table lives in the caller's vector, which is overwritten, must outlive the walker
    // and must not be used for anything else meanwhile. A path has three vertices per point; four
    // points make three curves when open and four when closed, the last leading back to the first
    // point.
    PathWalker(const SkeletonAttachment& path, const float* world, std::vector<float>& scratch)
        : m_closed(path.closed), m_lengths(scratch)
    {
        const int points = path.vertexCount / 3;
        const int curves = m_closed ? points : points - 1;
        m_curves.reserve(size_t(curves));
        for (int i = 0; i < curves; ++i) {
            const int j = (i + 1) % points;
            const float* p = world + 6 * i;
            const float* q = world + 6 * j;
            // Vertex triples are in handle, point, out handle.
            m_curves.push_back({p[2], p[3], p[4], p[5], q[0], q[1], q[2], q[3]});
        }
        // Cumulative lengths at each segment end, curve after curve.
        m_lengths.assign(size_t(curves) * kSegments, 0.0f);
        float total = 0;
        for (int i = 0; i < curves; ++i) {
            Vec2 prev = m_curves[size_t(i)].at(0);
            for (int s = 1; s <= kSegments; ++s) {
                const Vec2 next = m_curves[size_t(i)].at(float(s) / kSegments);
                total += std::sqrt((next.x - prev.x) * (next.x - prev.x) + (next.y - prev.y) * (next.y - prev.y));
                // The running total never falls, which the binary search in at needs. Sixteen
                // entries belong to each curve, so the first piece of curve 2 is entry 32.
                m_lengths[size_t(i) * kSegments + size_t(s - 1)] = total;
                prev = next;
            }
        }
        m_total = total;
    }

    float total() const { return m_total; }
    // To be checked before calling at, which divides by the total on closed paths and reads the
    // first and last curve on open ones. The negated comparison also catches a total that is not a
    // number.
    bool empty() const { return m_curves.empty() || !(m_total > kEpsilon); }

    // The point `distance` along the path and the direction there (degrees). Open paths go on
    // straight past their ends; closed ones wrap.
    Vec2 at(float distance, float& degrees) const
    {
        if (m_closed) {
            distance = std::fmod(distance, m_total);
            if (distance < 0)
                distance += m_total;
        } else if (distance < 0 || distance > m_total) {
            const bool before = distance < 0;
            const Cubic& c = before ? m_curves.front() : m_curves.back();
            const Vec2 end = c.at(before ? 0.0f : 1.0f), dir = c.tangent(before ? 0.0f : 1.0f);
            const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
            // Negative before the start, so stepping along the start direction goes backwards: a
            // distance of -5 lands 5 units behind the first point.
            const float over = before ? distance : distance - m_total;
            degrees = axisAngle(dir.x, dir.y);
            return len > 0 ? Vec2{end.x + dir.x / len * over, end.y + dir.y / len * over} : end;
        }
        auto it = std::lower_bound(m_lengths.begin(), m_lengths.end(), distance);
        // Entry 37 is piece 5 of curve 2; halfway through it t is 5.5 / 16. The cap keeps the
        // index inside the table, and a piece without length counts as its own start.
        size_t k = std::min(size_t(it - m_lengths.begin()), m_lengths.size() - 1);
        const float end = m_lengths[k], start = k == 0 ? 0 : m_lengths[k - 1];
        const float frac = end > start ? (distance - start) / (end - start) : 0;
        const Cubic& c = m_curves[k / kSegments];
        const float t = (float(k % kSegments) + std::clamp(frac, 0.0f, 1.0f)) / kSegments;
        const Vec2 dir = c.tangent(t);
        degrees = axisAngle(dir.x, dir.y);
        return c.at(t);
    }

private:
    bool m_closed;
    std::vector<Cubic> m_curves;
    std::vector<float>& m_lengths;
    float m_total = 0;
};

} // namespace

void SkeletonPose::applyPath(PathConstraintData& c, size_t index)
{
    if (c.mixRotate == 0 && c.mixX == 0 && c.mixY == 0)
        return;
    const Slot& slot = m_slots[size_t(c.targetSlot)];
    if (!slot.attachment || slot.attachment->kind != AttachmentKind::Path) {
        // One mark per constraint, so the message is logged once and not on each call.
        if (!m_pathReported[index]) {
            m_pathReported[index] = true;
            log("skeleton path constraint \"%s\": its slot shows no path; the bones keep their pose",
                c.name.c_str());
        }
        return;
    }
    const SkeletonAttachment& path = *slot.attachment;
    std::vector<float> world(size_t(path.vertexCount) * 2);
    computeWorldVertices(c.targetSlot, path, world.data());
    PathWalker walker(path, world.data(), m_scratch);
    if (walker.empty())
        return;
    const float total = walker.total();
    const auto& data = m_data->bones();

    // The bones' lengths along their x axes, for spacing and chain scaling.
    const size_t n = c.bones.size();
    // The bones' current world lengths, taken before the loop below moves or scales any of them.
    std::vector<float> lengths(n);
    float lengthSum = 0;
    for (size_t i = 0; i < n; ++i) {
        const AffineTransform& w = m_bones[size_t(c.bones[i])].world;
        lengths[i] = data[size_t(c.bones[i])].length * std::sqrt(w.a * w.a + w.b * w.b);
        lengthSum += lengths[i];
    }
    // One more than there are bones: the last entry is the point the last bone aims at in the
    // chain modes.
    std::vector<float> positions(n + 1);
    positions[0] = c.positionMode == PathPositionMode::Percent ? c.position * total : c.position;
    for (size_t i = 0; i < n; ++i) {
        float space = 0;
        // For bones of 30 and 10 on a path of 200, Length with a spacing of 5 steps by 35 and 15,
        // while Proportional with 0.5 shares out 100 as 75 and 25.
        switch (c.spacingMode) {
        case PathSpacingMode::Length:
            space = lengths[i] + c.spacing;
            break;
        case PathSpacingMode::Fixed:
            space = c.spacing;
            break;
        case PathSpacingMode::Percent:
            space = c.spacing * total;
            break;
        case PathSpacingMode::Proportional:
            space = lengthSum > kEpsilon ? c.spacing * total * lengths[i] / lengthSum : 0;
            break;
        }
        positions[i + 1] = positions[i] + space;
    }
    float degrees = 0, nextDegrees = 0;
    // Writes world transforms alone: a bone moved here does not carry the next one in the list
    // along, which is placed from its own transform.
    for (size_t i = 0; i < n; ++i) {
        m_movedInWorld[size_t(c.bones[i])] = 1;
        AffineTransform& w = m_bones[size_t(c.bones[i])].world;
        const Vec2 at = walker.at(positions[i], degrees);
        w.tx += (at.x - w.tx) * c.mixX;
        w.ty += (at.y - w.ty) * c.mixY;
        float direction = degrees;
        if (c.rotateMode != PathRotateMode::Tangent) {
            // The chord runs between two points of the path, not from the bone's mixed position,
            // so the direction does not depend on mixX and mixY. When the points coincide the
            // path's own direction stands.
            const Vec2 next = walker.at(positions[i + 1], nextDegrees);
            const float dx = next.x - at.x, dy = next.y - at.y;
            if (dx * dx + dy * dy > kEpsilon * kEpsilon)
                direction = axisAngle(dx, dy);
            if (c.rotateMode == PathRotateMode::ChainScale && lengths[i] > kEpsilon) {
                // A chord of 60 for a bone of 40 at a mix of 0.5 scales the x axis by 1.25; the y
                // axis keeps its length.
                const float s = (std::sqrt(dx * dx + dy * dy) / lengths[i] - 1) * c.mixRotate + 1;
                w.a *= s;
                w.b *= s;
            }
        }
        if (c.mixRotate != 0)
            turnWorld(w, wrapDegrees(direction - axisAngle(w.a, w.b) + c.offsetRotation) * c.mixRotate);
    }
}

} // namespace engine
