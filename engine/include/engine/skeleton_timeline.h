// Animations of a skeleton: keyed timelines of bone and slot properties.
//
// A timeline changes one property of one bone, slot or constraint (or the draw order) over time
// through keys. Between two keys
// the value follows the first key's curve: linear, stepped (holds the first key's value) or a
// cubic Bezier. Bezier control points are stored in absolute units (seconds, property units) per
// value, whatever the file wrote; the reader converts the older fractional form. Before the first
// key a timeline leaves its property alone; after the last key it holds the last value.
//
// Bone values are relative to the setup pose (rotation, translation and shear are added, scale is
// multiplied); slot colours and attachments, deforms (offsets from the setup vertices), draw orders
// and constraint values are absolute. Applying an animation writes the keyed
// properties of a `SkeletonPose` and leaves the others as they are, so a later animation (a higher
// track) overrides what it keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class SkeletonPose;

enum class SkeletonTimelineKind : uint8_t {
    Rotate,    // degrees, 1 value
    Translate, // x, y
    TranslateX,
    TranslateY,
    Scale, // x, y
    ScaleX,
    ScaleY,
    Shear, // x, y degrees
    ShearX,
    ShearY,
    Rgba, // slot colour r, g, b, a in 0..1
    Rgb,
    Alpha,
    Attachment, // slot attachment by name; always stepped
    Deform,     // mesh vertex offsets: 1 value, the key position (key i + fraction to key i + 1)
    Sequence,   // picture of a sequence: mode, index, delay; stepped
    DrawOrder,  // the slots' order; stepped
    Ik,         // mix, softness, bend direction, compress, stretch (the last three stepped)
    Transform,  // mixes: rotate, x, y, scale x, scale y, shear y
    PathPosition,
    PathSpacing,
    PathMix, // rotate, x, y
};

// How a sequence timeline steps through its pictures.
enum class SequenceMode : uint8_t { Hold, Once, Loop, Pingpong, OnceReverse, LoopReverse, PingpongReverse };

struct SkeletonEvent {
    std::string name;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

enum class SkeletonCurve : uint8_t { Linear, Stepped, Bezier };

struct SkeletonTimeline {
    SkeletonTimelineKind kind = SkeletonTimelineKind::Rotate;
    // Bone index; slot index for slot, deform and sequence timelines; constraint index (of its
    // kind) for constraint timelines; unused for draw order.
    int target = 0;
    // Deform: which geometry's keys these are (SkeletonAttachment::deformId).
    int deformId = -1;
    int channels = 1; // values per key
    std::vector<float> times;
    std::vector<float> values;         // `channels` per key
    std::vector<SkeletonCurve> curves; // per key: the curve to the next key
    std::vector<float> bezier;         // per key and channel: cx1, cy1, cx2, cy2 (absolute)
    std::vector<std::optional<std::string>> names; // attachment keys; nullopt clears
    std::vector<float> deforms;              // deform: offsets per key (`deformLength` each)
    int deformLength = 0;
    std::vector<std::vector<int>> drawOrders; // draw order per key: slot indices, empty = setup

    // The values at `time` into `out` (`channels` floats). False before the first key.
    bool sample(float time, float* out) const;
    // The key in effect at `time` (the last one not after it), or -1 before the first.
    int keyAt(float time) const;
    bool isSlotTimeline() const
    {
        return kind >= SkeletonTimelineKind::Rgba && kind <= SkeletonTimelineKind::Sequence;
    }
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0; // seconds: the last key of any of its timelines, kept or skipped
    std::vector<SkeletonTimeline> timelines;
    std::vector<SkeletonEvent> events; // in time order; read, not fired

    // Writes the keyed properties of the pose at `time` seconds into the animation.
    void apply(SkeletonPose& pose, float time) const;
};

// The y of the cubic Bezier (x0, y0) .. (x3, y3) at the point whose x is `x`. Control x values
// outside [x0, x3] are clamped so the curve stays a function of time.
float bezierValueAt(float x, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                    float y3);

} // namespace engine
