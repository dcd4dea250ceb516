// What a skeleton's slot can show: attachments as read from a skin.
//
// Regions are pictures shown as quads; meshes are pictures cut into triangles whose vertices sit
// in the slot's bone space or are weighted over several bones; linked meshes share another mesh's
// geometry (and its deform keys when they say so) with a picture of their own. Clipping polygons
// clip what the slots after theirs draw, up to an end slot. Bounding boxes, points and paths are
// kept as geometry (paths drive path constraints) and never drawn.
//
// Vertex lists of meshes, clipping polygons, bounding boxes and paths come in two forms. Unweighted:
// `vertices` holds x, y per vertex in the slot's bone space. Weighted: `bones` holds, per vertex, a
// count n followed by n bone indices, and `vertices` holds x, y, weight per bone entry, the
// vertex's position in that bone's space. Deform keys offset the unweighted positions or the
// weighted entries' positions, two floats per position.
#pragma once

#include "engine/geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class AttachmentKind : uint8_t { Region, Mesh, BoundingBox, Path, Point, Clipping };

// Numbered pictures shown in turn (`path` followed by `start + frame`, zero-padded to `digits`).
struct AttachmentSequence {
    int count = 0, start = 1, digits = 0, setupIndex = 0;
};

struct SkeletonAttachment {
    AttachmentKind kind = AttachmentKind::Region;
    std::string name; // the skin key
    std::string path; // the atlas region; defaults to the key
    // Region: a (width x scaleX) by (height x scaleY) quad centred on (x, y), turned by `rotation`
    // degrees counter-clockwise, in the bone's space. Point: a position and a direction.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    Color4F color;
    // Unique among the data's pictures (0 .. pictureCount - 1); a sequence takes `count` numbers
    // from here on. -1 for attachments that show no picture.
    int index = -1;
    AttachmentSequence sequence; // count 0: not a sequence

    // Geometry (meshes, clipping, bounding boxes, paths); see the top of this file.
    int vertexCount = 0;
    std::vector<int> bones;
    std::vector<float> vertices;
    // Meshes: texture coordinates 0..1 over the picture, v down, per vertex; triangles by vertex.
    std::vector<float> uvs;
    std::vector<uint16_t> triangles;
    int hullLength = 0;
    // The attachment whose deform keys this one plays (itself, or a linked mesh's parent), by
    // `deformId`; unique per geometry attachment, -1 for the others.
    int deformId = -1;

    // Paths: closed, constant speed, and the length of each curve.
    bool closed = false, constantSpeed = true;
    std::vector<float> lengths;
    // Clipping: the last slot clipped (-1: to the end of the draw order).
    int endSlot = -1;

    bool weighted() const { return !bones.empty(); }
    bool drawn() const { return kind == AttachmentKind::Region || kind == AttachmentKind::Mesh; }
    // Floats one deform key holds: two per unweighted vertex or per weighted entry.
    int deformLength() const { return weighted() ? int(vertices.size() / 3 * 2) : int(vertices.size()); }
};

// The name attachments have always been known by in this module.
using RegionAttachment = SkeletonAttachment;

} // namespace engine
