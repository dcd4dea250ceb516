/*
 * Poses a skeleton for a given time from lists of keyed values. The entry point walks the
 * timelines in stored order, asks each for its key or interpolated channels, and writes the result
 * into the pose, so of two timelines driving the same value the later one wins. Bone values are
 * rebuilt from the setup data each time, which keeps repeated calls from accumulating. A timeline
 * whose first key lies after the time leaves the pose as it was. Key times must be in ascending
 * order, because keys are found by binary search.
 */
#include "engine/skeleton_timeline.h"

#include "engine/skeleton_pose.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Bernstein form of a one-dimensional cubic: s = 0 gives p0 and s = 1 gives p3. The solver below
// uses it for both the x and the y of a curve.
float cubic(float p0, float p1, float p2, float p3, float s)
{
    float u = 1 - s;
    return u * u * u * p0 + 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s * p3;
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The picture a sequence key shows `elapsed` seconds after the key.
int sequenceFrame(SequenceMode mode, int index, float delay, float elapsed, int count)
{
    // The modes below divide by the count, so an empty sequence leaves here.
    if (count <= 0)
        return -1;
    // Counted in doubles and bounded: a tiny delay must not overflow the frame number.
    double steps = 0;
    // The small nudge keeps a quotient that rounds to just under a whole number from showing the
    // previous picture. With delay 0.1 and 0.25 seconds elapsed, the quotient 2.5 gives 2 steps.
    if (mode != SequenceMode::Hold && delay > 0)
        steps = std::min(1e6, std::floor(double(elapsed) / delay + 1e-4));
    // Both parts are at most a million, so the sum fits an int.
    int frame = std::clamp(index, 0, 1000000) + int(steps);
    // Length of one there-and-back cycle, with the end pictures shown once: 4 pictures give 6
    // steps, 0 1 2 3 2 1. A single picture gives 0, which must not reach the modulo.
    const int bounce = count * 2 - 2;
    switch (mode) {
    case SequenceMode::Hold:
        break;
    case SequenceMode::Once:
        frame = std::min(frame, count - 1);
        break;
    case SequenceMode::Loop:
        frame %= count;
        break;
    case SequenceMode::Pingpong:
        // Positions past the last picture are mirrored: with 4 pictures, step 5 becomes 6 - 5 = 1.
        frame = bounce == 0 ? 0 : frame % bounce;
        if (frame >= count)
            frame = bounce - frame;
        break;
    case SequenceMode::OnceReverse:
        // The key's index counts back from the last picture here: with 4 pictures, frame 0 shows
        // picture 3, and playback stops at picture 0.
        frame = std::max(count - 1 - frame, 0);
        break;
    case SequenceMode::LoopReverse:
        frame = count - 1 - frame % count;
        break;
    case SequenceMode::PingpongReverse:
        // Starting count - 1 steps into the cycle puts frame 0 on the last picture. With 4
        // pictures, frames 0 to 3 show 3, 2, 1, 0.
        frame = bounce == 0 ? 0 : (frame + count - 1) % bounce;
        if (frame >= count)
            frame = bounce - frame;
        break;
    }
    // Hold passes the key's index through unchanged, so it can still exceed the count at this
    // point.
    return std::clamp(frame, 0, count - 1);
}

// Deform, sequence, draw order and constraint timelines.
void applyOther(const SkeletonTimeline& t, SkeletonPose& pose, float time)
{
    // Room for the six channels of a transform constraint, the widest kind read here. Sampling
    // writes as many floats as the timeline has channels, so that number must not exceed six.
    float v[6];
    if (t.kind == SkeletonTimelineKind::DrawOrder) {
        int key = t.keyAt(time);
        if (key < 0)
            return;
        const std::vector<int>& order = t.drawOrders[size_t(key)];
        auto& drawOrder = pose.drawOrder();
        // A key whose list does not match the slot count, such as an empty one, restores the order
        // 0, 1, 2 and so on.
        if (order.size() == drawOrder.size())
            drawOrder = order;
        else
            for (size_t i = 0; i < drawOrder.size(); ++i)
                drawOrder[i] = int(i);
        return;
    }
    if (t.kind == SkeletonTimelineKind::Sequence) {
        const int key = t.keyAt(time);
        SkeletonPose::Slot& s = pose.slots()[size_t(t.target)];
        // The picture count comes from the attachment the slot holds at this moment, so a timeline
        // that changes the attachment has to run earlier in the list to count.
        if (key < 0 || !s.attachment || s.attachment->sequence.count <= 0)
            return;
        // Three numbers per key: mode, first picture, delay. They are read from the key directly,
        // since blending two modes would mean nothing.
        const float* k = &t.values[size_t(key) * 3];
        s.sequenceIndex = sequenceFrame(SequenceMode(int(k[0])), int(k[1]), k[2], time - t.times[size_t(key)],
                                        s.attachment->sequence.count);
        return;
    }
    if (!t.sample(time, v))
        return;
    switch (t.kind) {
    case SkeletonTimelineKind::Deform: {
        SkeletonPose::Slot& s = pose.slots()[size_t(t.target)];
        // The vertices fit only the attachment they were keyed for; while the slot shows another
        // one, its deform stays untouched.
        if (!s.attachment || s.attachment->deformId != t.deformId)
            return;
        const size_t keys = t.times.size(), length = size_t(t.deformLength);
        // The single channel is a fractional key position, which lets the curves shape the blend:
        // 2.25 mixes three quarters of key 2 with one quarter of key 3. A Bezier may overshoot,
        // hence the clamp.
        const float position = std::clamp(v[0], 0.0f, float(keys - 1));
        const size_t k = std::min(size_t(position), keys - 1);
        const float f = position - float(k);
        const float* a = &t.deforms[k * length];
        // The last key has no successor, so it blends with itself instead of reading past the
        // array.
        const float* b = k + 1 < keys ? a + length : a;
        s.deform.resize(length);
        for (size_t i = 0; i < length; ++i)
            s.deform[i] = a[i] + (b[i] - a[i]) * f;
        s.deformId = t.deformId;
        return;
    }
    case SkeletonTimelineKind::Ik: {
        IkConstraintData& c = pose.ikConstraints()[size_t(t.target)];
        // Only mix and softness are interpolated. The bend direction and the two flags hold the
        // current key's value until the next key. The key index is valid because sampling has
        // succeeded.
        const float* k = &t.values[size_t(t.keyAt(time)) * 5];
        c.mix = v[0];
        c.softness = std::max(0.0f, v[1]);
        c.bendDirection = k[2] < 0 ? -1 : 1;
        c.compress = k[3] != 0;
        c.stretch = k[4] != 0;
        return;
    }
    case SkeletonTimelineKind::Transform: {
        TransformConstraintData& c = pose.transformConstraints()[size_t(t.target)];
        c.mixRotate = v[0], c.mixX = v[1], c.mixY = v[2];
        c.mixScaleX = v[3], c.mixScaleY = v[4], c.mixShearY = v[5];
        return;
    }
    case SkeletonTimelineKind::PathPosition:
        pose.pathConstraints()[size_t(t.target)].position = v[0];
        return;
    case SkeletonTimelineKind::PathSpacing:
        pose.pathConstraints()[size_t(t.target)].spacing = v[0];
        return;
    case SkeletonTimelineKind::PathMix: {
        PathConstraintData& c = pose.pathConstraints()[size_t(t.target)];
        c.mixRotate = v[0], c.mixX = v[1], c.mixY = v[2];
        return;
    }
    default:
        return;
    }
}

} // namespace

// Value at x of a cubic Bezier segment running from (x0, y0) to (x3, y3). It first solves for the
// parameter s whose curve x equals x, then evaluates y there. Outside the segment the nearer end
// value is returned.
float bezierValueAt(float x, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                    float y3)
{
    // A segment without length takes its end value; this also keeps the division for the first
    // guess from dividing by zero.
    if (x3 <= x0)
        return y3;
    if (x <= x0)
        return y0;
    if (x >= x3)
        return y3;
    x1 = std::clamp(x1, x0, x3);
    x2 = std::clamp(x2, x0, x3);
    // With the control x values inside [x0, x3] the curve's x never decreases with s, so the s
    // of `x` is bracketed by [lo, hi]. Newton steps from the linear guess converge in two or three
    // steps on the curves editors write; a step that leaves the bracket (flat spots) bisects.
    const float tolerance = (x3 - x0) * 1e-6f;
    float lo = 0, hi = 1, s = (x - x0) / (x3 - x0);
    for (int i = 0; i < 32; ++i) {
        float error = cubic(x0, x1, x2, x3, s) - x;
        if (std::fabs(error) <= tolerance)
            break;
        // Since x rises with s, a negative error means s is too small and becomes the new lower
        // bound.
        if (error < 0)
            lo = s;
        else
            hi = s;
        float u = 1 - s;
        float slope = 3 * (u * u * (x1 - x0) + 2 * u * s * (x2 - x1) + s * s * (x3 - x2));
        // Without a usable slope the step is put outside the bracket on purpose, which makes the
        // next line bisect.
        float next = slope > 0 ? s - error / slope : lo - 1;
        s = next > lo && next < hi ? next : 0.5f * (lo + hi);
        if (hi - lo <= 1e-7f)
            break;
    }
    return cubic(y0, y1, y2, y3, s);
}

// Index of the last key at or before the time, or -1 before the first key. With keys at 0, 1 and
// 2, time 1 gives key 1. Of several keys at the same time, the last is chosen.
int SkeletonTimeline::keyAt(float time) const
{
    if (times.empty() || time < times.front())
        return -1;
    auto next = std::upper_bound(times.begin(), times.end(), time);
    return int(next - times.begin()) - 1;
}

// Writes one float per channel to the output, or returns false and leaves it untouched when no key
// has been reached.
bool SkeletonTimeline::sample(float time, float* out) const
{
    int i = keyAt(time);
    if (i < 0)
        return false;
    const size_t ch = size_t(channels);
    const float* v0 = &values[size_t(i) * ch];
    // The last key holds its value. It is tested first, so its curve entry is not read.
    if (size_t(i) + 1 >= times.size() || curves[size_t(i)] == SkeletonCurve::Stepped) {
        std::copy(v0, v0 + ch, out);
        return true;
    }
    const float* v1 = v0 + ch;
    float t0 = times[size_t(i)], t1 = times[size_t(i) + 1];
    if (curves[size_t(i)] == SkeletonCurve::Linear) {
        float f = t1 > t0 ? (time - t0) / (t1 - t0) : 1;
        for (size_t c = 0; c < ch; ++c)
            out[c] = v0[c] + (v1[c] - v0[c]) * f;
        return true;
    }
    for (size_t c = 0; c < ch; ++c) {
        // Each channel of each segment has four numbers, two control points as x, y, x, y. Other
        // curve kinds take up the same space: with 2 channels, segment 3, channel 1 starts at (3 *
        // 2 + 1) * 4 = 28.
        const float* b = &bezier[(size_t(i) * ch + c) * 4];
        out[c] = bezierValueAt(time, t0, v0[c], b[0], b[1], b[2], b[3], t1, v1[c]);
    }
    return true;
}

void SkeletonAnimationData::apply(SkeletonPose& pose, float time) const
{
    const SkeletonData& data = pose.data();
    auto& bones = pose.bones();
    auto& slots = pose.slots();
    float v[6];
    for (const SkeletonTimeline& t : timelines) {
        // Depends on the enumeration order: kinds from Deform onwards are handled by the helper
        // above, so a new bone or slot kind belongs before it.
        if (t.kind >= SkeletonTimelineKind::Deform) {
            applyOther(t, pose, time);
            continue;
        }
        if (t.kind == SkeletonTimelineKind::Attachment) {
            int key = t.keyAt(time);
            if (key < 0)
                continue;
            const auto& name = t.names[size_t(key)];
            pose.setAttachment(t.target, name ? &*name : nullptr);
            continue;
        }
        if (!t.sample(time, v))
            continue;
        if (t.isSlotTimeline()) {
            SkeletonPose::Slot& s = slots[size_t(t.target)];
            switch (t.kind) {
            case SkeletonTimelineKind::Rgba:
                // Curves may overshoot their keys, so colours are brought back into 0 to 1.
                s.color = {clamp01(v[0]), clamp01(v[1]), clamp01(v[2]), clamp01(v[3])};
                break;
            case SkeletonTimelineKind::Rgb:
                s.color.r = clamp01(v[0]);
                s.color.g = clamp01(v[1]);
                s.color.b = clamp01(v[2]);
                break;
            default:
                s.color.a = clamp01(v[0]);
                break;
            }
            continue;
        }
        const BoneData& d = data.bones()[size_t(t.target)];
        SkeletonPose::Bone& b = bones[size_t(t.target)];
        switch (t.kind) {
        case SkeletonTimelineKind::Rotate:
            // Keys are relative to the setup pose: rotation, translation and shear are added,
            // scale is multiplied. A setup scale of 2 with a key of 1.5 gives 3.
            b.rotation = d.rotation + v[0];
            break;
        case SkeletonTimelineKind::Translate:
            b.x = d.x + v[0];
            b.y = d.y + v[1];
            break;
        case SkeletonTimelineKind::TranslateX:
            b.x = d.x + v[0];
            break;
        case SkeletonTimelineKind::TranslateY:
            b.y = d.y + v[0];
            break;
        case SkeletonTimelineKind::Scale:
            b.scaleX = d.scaleX * v[0];
            b.scaleY = d.scaleY * v[1];
            break;
        case SkeletonTimelineKind::ScaleX:
            b.scaleX = d.scaleX * v[0];
            break;
        case SkeletonTimelineKind::ScaleY:
            b.scaleY = d.scaleY * v[0];
            break;
        case SkeletonTimelineKind::Shear:
            b.shearX = d.shearX + v[0];
            b.shearY = d.shearY + v[1];
            break;
        case SkeletonTimelineKind::ShearX:
            b.shearX = d.shearX + v[0];
            break;
        case SkeletonTimelineKind::ShearY:
            b.shearY = d.shearY + v[0];
            break;
        default:
            break;
        }
    }
}

} // namespace engine
