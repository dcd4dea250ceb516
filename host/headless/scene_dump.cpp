/*
 * Turns an engine node tree into JSON and into lists of nodes and pictures, reading the tree
 * without changing it. One drawing order underlies all of it: siblings are sorted by z, and the
 * tree walk puts children with negative z before their parent and the others after it. Picture
 * lookup and the list of pictures on screen both use that walk, so the index K reported for a
 * picture is its place in the lookup's result while the tree stays the same. Name suggestions and
 * the JSON list of pictures are built from the pictures on screen. The node pointers handed out
 * are borrowed and last only as long as the nodes.
 */
#include "scene_dump.h"

#include "engine/director.h"
#include "engine/node.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace runner {

namespace {

// Rounds to 1/1000 so dumps stay readable and stable across compilers.
double tidy(double v)
{
    double r = std::round(v * 1000.0) / 1000.0;
    // A small negative value such as -0.0004 rounds to -0.0, which compares equal to 0 and is
    // replaced here, so the sign of a zero never shows in a dump.
    return r == 0 ? 0.0 : r;
}

std::vector<const engine::Node*> childrenInDrawingOrder(const engine::Node& node)
{
    std::vector<const engine::Node*> children;
    for (const auto& child : node.getChildren()) children.push_back(child.get());
    // The sort must be stable: siblings of equal z keep their order in getChildren(). A, B, C with
    // z 0, -1, 0 come out as B, A, C.
    std::stable_sort(children.begin(), children.end(), [](const engine::Node* a, const engine::Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder();
    });
    return children;
}

void collect(const engine::Node& node, std::vector<const engine::Node*>& out)
{
    auto children = childrenInDrawingOrder(node);
    size_t i = 0;
    // The list is sorted, so the first child with z of 0 or more ends this loop, and `i` carries
    // on from there after the node itself. Children with z -1, 0 and 2 give: first child's
    // subtree, node, then the other two subtrees.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collect(*children[i], out);
    out.push_back(&node);
    for (; i < children.size(); ++i) collect(*children[i], out);
}

}  // namespace

engine::Rect worldBox(const engine::Node& node)
{
    const engine::Size& size = node.getContentSize();
    return node.nodeToWorldTransform().applyToRect(engine::Rect{0, 0, size.width, size.height});
}

nlohmann::json describeNode(const engine::Node& node, bool withChildren)
{
    nlohmann::json out;
    out["class"] = node.className();
    std::string picture = node.pictureName();
    // A node without a picture is written as null, so the key is present in every node's object.
    out["picture"] = picture.empty() ? nlohmann::json(nullptr) : nlohmann::json(picture);
    out["tag"] = node.getTag();
    out["z"] = node.getLocalZOrder();
    out["pos"] = {tidy(node.getPositionX()), tidy(node.getPositionY())};
    out["anchor"] = {tidy(node.getAnchorPoint().x), tidy(node.getAnchorPoint().y)};
    out["scale"] = {tidy(node.getScaleX()), tidy(node.getScaleY())};
    out["rot"] = tidy(node.getRotation());
    // This is the node's own flag; a node under a hidden parent can still show true here.
    out["visible"] = node.isVisible();
    out["opacity"] = node.getOpacity();
    out["actions"] = node.numberOfRunningActions();
    engine::Rect box = worldBox(node);
    out["box"] = {tidy(box.origin.x), tidy(box.origin.y), tidy(box.size.width), tidy(box.size.height)};
    if (withChildren) {
        // Starting from an explicit array makes a node without children show [] instead of null.
        nlohmann::json children = nlohmann::json::array();
        for (const engine::Node* child : childrenInDrawingOrder(node))
            children.push_back(describeNode(*child, true));
        out["children"] = std::move(children);
    }
    return out;
}

std::vector<const engine::Node*> nodesInDrawingOrder(const engine::Node& root)
{
    std::vector<const engine::Node*> out;
    collect(root, out);
    return out;
}

// Hidden and off-screen nodes are included, as they are in the count behind
// PictureOnScreen::index: index K there is element K - 1 here.
std::vector<const engine::Node*> nodesWithPicture(const engine::Node& root, const std::string& picture)
{
    std::vector<const engine::Node*> out;
    for (const engine::Node* node : nodesInDrawingOrder(root))
        if (node->pictureName() == picture) out.push_back(node);
    return out;
}

namespace {

bool drawnWithParents(const engine::Node& node)
{
    // The walk goes up to the top of the tree, past the `root` a caller searched from, so a hidden
    // ancestor above that root counts too. Opacity is read from the node alone.
    for (const engine::Node* at = &node; at; at = at->getParent())
        if (!at->isVisible()) return false;
    return node.getOpacity() > 0;
}

}  // namespace

std::vector<PictureOnScreen> picturesOnScreen(const engine::Node& root)
{
    const engine::Rect frame{0, 0, engine::kDesignWidth, engine::kDesignHeight};
    std::vector<PictureOnScreen> out;
    std::map<std::string, int> seen;
    for (const engine::Node* node : nodesInDrawingOrder(root)) {
        std::string name = node->pictureName();
        if (name.empty()) continue;
        // Counting comes before the visibility tests, so an index does not depend on what is
        // shown: with three nodes of one picture and the first hidden, the other two are listed as
        // 2 and 3.
        const int index = ++seen[name];
        const engine::Rect box = worldBox(*node);
        if (!drawnWithParents(*node) || box.size.width <= 0 || box.size.height <= 0) continue;
        // A box that only touches the frame's edge is outside: one ending at x = 0 is dropped, one
        // ending at x = 1 is kept if its y range overlaps too.
        if (box.getMaxX() <= frame.getMinX() || box.getMinX() >= frame.getMaxX() || box.getMaxY() <= frame.getMinY() ||
            box.getMinY() >= frame.getMaxY())
            continue;
        out.push_back({std::move(name), index, box, node});
    }
    return out;
}

namespace {

// Letters to insert, delete or change to turn `a` into `b`, ignoring case.
size_t editDistance(const std::string& a, const std::string& b)
{
    // A single row is reused: after round i, row[j] is the distance from the first i letters of
    // `a` to the first j of `b`. "cat" against "Cart" ends at 1, for the inserted r.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous round's value for j - 1, which the inner loop has already overwritten
        // when it is needed.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // tolower is undefined for negative values other than EOF, so bytes above 127 have to
            // go through unsigned char.
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            const size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = row[j];
            row[j] = next;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> nearestPictureNames(const engine::Node& root, const std::string& name, size_t count)
{
    // Keyed by name, so a picture shown by several nodes is suggested once.
    std::map<std::string, size_t> distances;
    for (const PictureOnScreen& picture : picturesOnScreen(root))
        distances.emplace(picture.name, editDistance(name, picture.name));
    std::vector<std::pair<size_t, std::string>> ranked;
    for (const auto& [picture, distance] : distances) ranked.emplace_back(distance, picture);
    // Pairs compare by distance first and then by name, which puts equally near names in
    // alphabetical order.
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::string> out;
    for (size_t k = 0; k < ranked.size() && k < count; ++k) out.push_back(ranked[k].second);
    return out;
}

nlohmann::json describePictures(const engine::Node& root)
{
    nlohmann::json out = nlohmann::json::array();
    for (const PictureOnScreen& picture : picturesOnScreen(root)) {
        // The centre can lie outside the frame when only part of the box is inside: a box from x =
        // -100 to 20 has its centre at -40.
        const engine::Vec2 centre = picture.box.center();
        out.push_back({{"name", picture.name}, {"index", picture.index}, {"centre", {tidy(centre.x), tidy(centre.y)}}});
    }
    return out;
}

}  // namespace runner
