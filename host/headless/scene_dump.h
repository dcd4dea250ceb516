// What the runner reports of the scene tree: `dump scene`, `dump node NAME`, and the lookup of a
// node by its picture name for points written `@NAME#K`.
#pragma once

#include "engine/geometry.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace runner {

// The node's fields as the trace shows them, with its children when `withChildren`.
nlohmann::json describeNode(const engine::Node& node, bool withChildren);
// The nodes of the tree under `root` (itself included) in drawing order.
std::vector<const engine::Node*> nodesInDrawingOrder(const engine::Node& root);
// The nodes under `root` whose picture is `picture`, in drawing order.
std::vector<const engine::Node*> nodesWithPicture(const engine::Node& root, const std::string& picture);
// The node's bounding box in world (design) coordinates.
engine::Rect worldBox(const engine::Node& node);

// A picture drawn now: what a script can point at with `@NAME#K`.
struct PictureOnScreen {
    std::string name;
    int index = 1;       // K: its place among every node of that picture, in drawing order
    engine::Rect box;    // world box, design units
    const engine::Node* node = nullptr;
};
// The pictures under `root` that are drawn now, in drawing order: the node and every parent
// visible, not fully transparent, and a box of some size that overlaps the design frame.
std::vector<PictureOnScreen> picturesOnScreen(const engine::Node& root);
// Up to `count` names of pictures on screen nearest to `name` (fewest letters to change, case
// ignored), nearest first: what a script that named a picture not shown may have meant.
std::vector<std::string> nearestPictureNames(const engine::Node& root, const std::string& name, size_t count);
// `dump pictures`: [{"name", "index", "centre": [x, y]}, ...] of `picturesOnScreen`.
nlohmann::json describePictures(const engine::Node& root);

}  // namespace runner
