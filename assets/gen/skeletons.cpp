// Skeletons in the 3.8 JSON dialect with an atlas (old layout) and one page picture.
//
// Four builds: a girl (the story heroine in her poses), a rabbit, a fairy (a girl with wings) and
// a prince. The girl, fairy and prince stand on mesh legs bent by IK (see LegRig). Each has a handful of bones with region attachments and every animation the screens
// play: "Idle" (breathing), "Idle_EB" (a blink), "Left", "Right" (turning), "Up" (a hop), "Down"
// (a crouch) and "Happy" (arms up, bouncing).
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "looks.h"
#include "pen.h"
#include "writers.h"

namespace assetgen {

namespace {

// One picture on the atlas page and the attachment that shows it. The sizes are whole pixels with
// the figure's scale already applied, and x, y place the picture's centre relative to the bone.
// The order of regions in a list is also the slot order, so earlier ones are drawn behind later
// ones.
struct Region {
    std::string name, bone;
    int w, h;
    double x, y, rot;  // attachment in bone space
    std::function<void(Pen&)> draw;  // in the region's own pixel space
};

// A parent must stand before its children in the list, and an empty parent marks the root.
// Position and rotation are relative to the parent; a zero rotation or length is left out of the
// JSON.
struct Bone {
    std::string name, parent;
    double x, y;
    double rot = 0, len = 0;
};

// The girl's legs are two weighted meshes over the halves of the "legs" picture, each bound to a
// thigh and a shin that a two-bone IK constraint bends so that the feet stay on the ground: when
// the hip dips ("Down") the knees part outwards. In the setup pose the legs hang straight, so
// they look as the one picture would.
struct LegRig {
    double S;
    // This must match the legs picture: it is 90 wide with the legs drawn at 0.32 and 0.68 of the
    // width, and (0.68 - 0.5) * 90 = 16.2.
    double centre(int side) const { return side * 16.2 * S; }  // leg's x in hip space
    // The picture is 150 high and centred 70 below the hip, so it runs from -70 + 75 = 5 down to
    // -70 - 75 = -145, with the knee at its middle.
    static constexpr double kTop = 5, kKnee = -70, kFoot = -145;  // picture rows in hip space / S

    std::vector<Bone> bones() const
    {
        std::vector<Bone> b;
        for (int side : {-1, 1}) {
            std::string n = side < 0 ? "_l" : "_r";
            // Turning the thigh by -90 makes its x axis point down the leg, so the shin's offset
            // and both lengths are plain distances along x. With S = 1 the thigh is 70 long and
            // the shin 75, which puts the tip at 150 - 145 = 5 above the root, exactly where the
            // foot target stands.
            b.push_back({"thigh" + n, "hip", centre(side), 0, -90, -kKnee * S});
            b.push_back({"shin" + n, "thigh" + n, -kKnee * S, 0, 0, (kKnee - kFoot) * S});
            // On the root, where the hip (150 above it) puts the shin's tip.
            b.push_back({"foot" + n, "root", centre(side), (150 + kFoot) * S});
        }
        return b;
    }

    // Mesh attachment JSON for one leg: two columns of five rows over its half of the picture.
    std::string mesh(int side) const
    {
        // The side picks the bone names and the half of the picture. boneIndex must already be
        // set, and the bone list complete, because the numbers it returns are written into the
        // vertices.
        std::string n = side < 0 ? "_l" : "_r";
        const double rows[5] = {kTop, -35, kKnee, -105, kFoot};
        const double cols[2] = {side < 0 ? -45.0 : 0.0, side < 0 ? 0.0 : 45.0};
        std::ostringstream uvs, vertices, triangles;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 2; ++c) {
                const double px = cols[c] * S, py = rows[r] * S;
                // u runs 0 to 0.5 for the left leg and 0.5 to 1 for the right; v counts down from
                // the top, so the knee row gives (5 + 70) / 150 = 0.5.
                uvs << (r + c ? ", " : "") << (cols[c] + 45) / 90 << ", " << (kTop - rows[r]) / (kTop - kFoot);
                // Thigh space: x down the leg from the hip, y across; shin space starts at the knee.
                const double tx = -py, ty = px - centre(side), sx = tx + kKnee * S;
                vertices << (r + c ? ", " : "");
                // A weighted vertex is a bone count followed by index, x, y and weight for each
                // bone. With S = 1, the right leg's outer vertex in row -35 is 35 along the thigh
                // and 45 - 16.2 = 28.8 across. The knee row belongs half to each bone, at 70 on
                // the thigh and 0 on the shin, so that the leg bends there without tearing.
                if (rows[r] > kKnee) vertices << "1, " << boneIndex("thigh" + n) << ", " << tx << ", " << ty << ", 1";
                else if (rows[r] < kKnee) vertices << "1, " << boneIndex("shin" + n) << ", " << sx << ", " << ty << ", 1";
                else vertices << "2, " << boneIndex("thigh" + n) << ", " << tx << ", " << ty << ", 0.5, " << boneIndex("shin" + n)
                              << ", " << sx << ", " << ty << ", 0.5";
            }
        for (int r = 0; r < 4; ++r) {
            const int a = r * 2, b = a + 1, c = a + 2, d = a + 3;
            // Each strip between two rows is cut along the diagonal from a to d: the first gives
            // 0, 1, 3 and 0, 3, 2.
            triangles << (r ? ", " : "") << a << ", " << b << ", " << d << ", " << a << ", " << d << ", " << c;
        }
        // The path makes both legs use the one "legs" region of the atlas. With only two columns
        // no vertex lies inside the mesh, hence a hull of 10.
        return "{ \"type\": \"mesh\", \"path\": \"legs\", \"width\": " + std::to_string(int(std::lround(90 * S))) +
               ", \"height\": " + std::to_string(int(std::lround(150 * S))) + ", \"hull\": 10, \"uvs\": [" + uvs.str() +
               "], \"triangles\": [" + triangles.str() + "], \"vertices\": [" + vertices.str() + "] }";
    }

    // Looks up a bone's position in the final bone list. It starts empty, and calling an empty
    // std::function throws, so set it before mesh(); bones() does not need it.
    std::function<int(const std::string&)> boneIndex;
};

const Colour kSkin = rgb(0xf7d2b6);

// Draws the pair centred at a quarter and three quarters of the width, 20 and 60 for a width of
// 80. Closed eyes are a line that sags in the middle and ignore `iris`; open ones are painted
// white first, then iris, then pupil, each over the last.
void eyes(Pen& p, double w, double h, bool closed, const Colour& iris)
{
    for (int s : {-1, 1}) {
        double x = w / 2 + s * w * 0.25, y = h / 2;
        if (closed) {
            p.stroke({x - w * 0.14, y, x, y - h * 0.18, x + w * 0.14, y}, h * 0.16, rgb(0x3e2723));
        } else {
            p.ellipse(x, y, w * 0.15, h * 0.36, rgb(0xffffff));
            p.ellipse(x, y, w * 0.09, h * 0.3, iris);
            p.ellipse(x, y, w * 0.04, h * 0.14, rgb(0x1a1a1a));
        }
    }
}

// Builds the regions from back to front. "prince" and "fairy" change or add parts, and any other
// look gives the plain girl. The draw functions run later, when the page is painted, so they must
// capture what they need by value.
std::vector<Region> girl(const std::string& look, const Colour& cloth, const Colour& hairC, double S)
{
    auto I = [S](double v) { return int(std::lround(v * S)); };
    std::vector<Region> r;
    // LegRig's rows, columns and leg centres are worked out from this size, offset and leg
    // placement; change them together or the mesh will no longer fit the picture.
    r.push_back({"legs", "hip", I(90), I(150), 0, -70 * S, 0, [](Pen& p) {
        p.rect(p.width() * 0.32, p.height() / 2, p.width() * 0.26, p.height() - 2, 8, kSkin);
        p.rect(p.width() * 0.68, p.height() / 2, p.width() * 0.26, p.height() - 2, 8, kSkin);
        p.ellipse(p.width() * 0.3, 10, p.width() * 0.2, 9, rgb(0xec407a));
        p.ellipse(p.width() * 0.7, 10, p.width() * 0.2, 9, rgb(0xec407a));
    }});
    // With its centre 60 below the bone, the 140 high picture reaches from 10 above it to 130
    // below, so a rotation swings the arm from the shoulder.
    r.push_back({"arm_l", "arm_l", I(40), I(140), 0, -60 * S, 0, [](Pen& p) {
        p.rect(p.width() / 2, p.height() / 2, p.width() * 0.6, p.height() - 4, p.width() * 0.3, kSkin);
    }});
    // The picture reaches from 20 below the torso bone to 240 above it, so its lower edge overlaps
    // the top of the legs and hides the join at the hip.
    r.push_back({"body", "torso", I(200), I(260), 0, 110 * S, 0, [cloth, look](Pen& p) {
        double w = p.width(), h = p.height();
        p.poly({w * 0.02, 2, w * 0.98, 2, w * 0.66, h * 0.78, w * 0.34, h * 0.78}, cloth);
        p.rect(w / 2, h * 0.82, w * 0.46, h * 0.34, w * 0.16, cloth);
        p.rect(w / 2, h * 0.62, w * 0.4, h * 0.06, 4, lighter(cloth, 0.4));
        // Painted last so that it covers the lower 60 percent of the picture, where the flared
        // skirt was drawn.
        if (look == "prince") p.rect(w / 2, h * 0.3, w * 0.9, h * 0.6, 10, darker(cloth, 0.2));
    }});
    r.push_back({"arm_r", "arm_r", I(40), I(140), 0, -60 * S, 0, [](Pen& p) {
        p.rect(p.width() / 2, p.height() / 2, p.width() * 0.6, p.height() - 4, p.width() * 0.3, kSkin);
    }});
    // The head's picture is larger than the face so that the hair round it has room; the face
    // sits where the eyes' region expects it.
    r.push_back({"head", "head", I(190), I(190), 0, 70 * S, 0, [hairC, look, S](Pen& p) {
        double w = p.width(), h = p.height(), fx = w / 2, fy = h / 2 - 8 * S, rx = 60 * S, ry = 67 * S;
        p.ellipse(fx, fy, rx, ry, kSkin);
        p.ellipse(fx - rx * 0.5, fy - ry * 0.36, rx * 0.17, ry * 0.1, rgb(0xf48fb1));
        p.ellipse(fx + rx * 0.5, fy - ry * 0.36, rx * 0.17, ry * 0.1, rgb(0xf48fb1));
        p.ellipse(fx, fy - ry * 0.55, rx * 0.17, ry * 0.07, rgb(0xe57373));
        if (look == "prince") {
            p.ellipse(fx, fy + ry * 0.75, rx * 1.02, ry * 0.4, hairC);
            p.star(fx, fy + ry * 1.15, rx * 0.4, rx * 0.17, 5, rgb(0xffc107));
        } else {
            // The 13 * S is the height of the eyes above the face centre: the eyes' region sits at
            // 75 on the head bone and the face centre at 70 - 8 = 62.
            drawHairRound(p, fx, fy, rx, ry, fy + 13 * S + 22 * S, 18 * S, 2, hairC);
        }
    }});
    r.push_back({"eyes", "head", I(80), I(30), 0, 75 * S, 0, [](Pen& p) { eyes(p, p.width(), p.height(), false, rgb(0x1e88e5)); }});
    // Same size and offset as the open eyes, so that swapping the attachment during a blink does
    // not shift the face.
    r.push_back({"eyes_closed", "head", I(80), I(30), 0, 75 * S, 0, [](Pen& p) { eyes(p, p.width(), p.height(), true, rgb(0)); }});
    // The wings go in at the front of the list, which puts their slot behind every other part.
    if (look == "fairy")
        r.insert(r.begin(), {"wings", "torso", I(260), I(180), 0, 170 * S, 0, [](Pen& p) {
            double w = p.width(), h = p.height();
            for (int s : {-1, 1}) {
                p.ellipse(w / 2 + s * w * 0.26, h * 0.62, w * 0.24, h * 0.34, rgb(0xb3e5fc, 0.8f), s * 30);
                p.ellipse(w / 2 + s * w * 0.2, h * 0.28, w * 0.16, h * 0.22, rgb(0xf8bbd0, 0.8f), -s * 25);
            }
        }});
    return r;
}

// Has no "legs" region, since the feet are part of the body picture, and so needs no leg rig. The
// names "eyes" and "eyes_closed" must stay as in girl(), because the slot, skin and animation
// output looks for them.
std::vector<Region> rabbit(double S)
{
    auto I = [S](double v) { return int(std::lround(v * S)); };
    Colour fur = rgb(0xfafafa), inner = rgb(0xf8bbd0);
    std::vector<Region> r;
    r.push_back({"tail", "torso", I(50), I(50), -80 * S, 50 * S, 0, [fur](Pen& p) { p.ellipse(p.width() / 2, p.height() / 2, p.width() / 2 - 1, p.height() / 2 - 1, fur); }});
    r.push_back({"body", "torso", I(180), I(140), 0, 60 * S, 0, [fur](Pen& p) {
        p.ellipse(p.width() / 2, p.height() / 2, p.width() / 2 - 2, p.height() / 2 - 2, rgb(0xe0e0e0));
        // The white ellipse is smaller by 4 and raised by 3, which leaves a grey rim of 1 pixel at
        // the top and 7 at the bottom as shading.
        p.ellipse(p.width() / 2, p.height() / 2 + 3, p.width() / 2 - 6, p.height() / 2 - 6, fur);
        p.ellipse(p.width() * 0.3, 10, p.width() * 0.16, 9, rgb(0xe0e0e0));
        p.ellipse(p.width() * 0.7, 10, p.width() * 0.16, 9, rgb(0xe0e0e0));
    }});
    // The ear's centre lies 50 above its bone, and the picture is 110 high, so the pivot is close
    // to the lower end and the ear swings from its root.
    for (const char* ear : {"ear_l", "ear_r"})
        r.push_back({ear, ear, I(36), I(110), 0, 50 * S, 0, [fur, inner](Pen& p) {
            p.ellipse(p.width() / 2, p.height() / 2, p.width() / 2 - 1, p.height() / 2 - 1, fur);
            p.ellipse(p.width() / 2, p.height() / 2, p.width() / 4, p.height() / 2 - 12, inner);
        }});
    r.push_back({"head", "head", I(120), I(110), 0, 45 * S, 0, [fur](Pen& p) {
        p.ellipse(p.width() / 2, p.height() / 2, p.width() / 2 - 2, p.height() / 2 - 2, fur);
        p.ellipse(p.width() / 2, p.height() * 0.32, p.width() * 0.08, p.height() * 0.06, rgb(0xf06292));
    }});
    r.push_back({"eyes", "head", I(80), I(30), 0, 55 * S, 0, [](Pen& p) { eyes(p, p.width(), p.height(), false, rgb(0xe53935)); }});
    r.push_back({"eyes_closed", "head", I(80), I(30), 0, 55 * S, 0, [](Pen& p) { eyes(p, p.width(), p.height(), true, rgb(0)); }});
    return r;
}

}  // namespace

// The atlas page at `scale` pixels per page unit.
bool writePage(const std::vector<Region>& regions, const std::vector<std::pair<int, int>>& at, int pageW, int pageH,
               int scale, const std::string& path)
{
    // `at` and the page size are in page units at either scale, so one packing and one atlas text
    // describe both the normal and the double-size picture.
    Canvas page(pageW * scale, pageH * scale);
    for (size_t k = 0; k < regions.size(); ++k) {
        const Region& r = regions[k];
        // Region pixel (0,0) bottom-left sits at page pixel (x, y + h) counted from the top.
        Affine toCanvas = Affine::scaling(scale, scale).after(Affine::translate(at[k].first, pageH - at[k].second - r.h));
        Pen pen(page, toCanvas);
        // The extent stays in unscaled region pixels; the transform alone does the enlarging, so a
        // draw function works with the same numbers at both scales.
        pen.setExtent(0, 0, r.w, r.h);
        r.draw(pen);
    }
    return writePng(path, pageW * scale, pageH * scale, page.toRgba8());
}

// Packs the regions on a page, paints it for `outDir` and, at double size, for `denseDir`, then
// writes the atlas and JSON to `outDir` only. The bone list must be complete before the skin is
// written, because the leg meshes refer to bones by index. On failure `error` is set and files
// already written stay.
bool writeSkeleton(const Entry& e, const std::string& base, const std::string& outDir, const std::string& denseDir,
                   std::string& error)
{
    std::string look = e.param("look", "girl");
    double S = e.number("size", 1.0);
    Colour cloth = rgb(0xec407a), hairC = rgb(0xf9d976);
    parseColour(e.param("c", "#ec407a"), cloth);
    parseColour(e.param("hair", "#f9d976"), hairC);
    bool bunny = look == "rabbit";
    std::vector<Region> regions = bunny ? rabbit(S) : girl(look, cloth, hairC, S);
    // Both builds share the names root, hip, torso and head, which lets one set of animations
    // drive either. Parents come before children.
    std::vector<Bone> bones;
    if (bunny)
        bones = {{"root", "", 0, 0}, {"hip", "root", 0, 20 * S}, {"torso", "hip", 0, 0}, {"head", "torso", 60 * S, 120 * S},
                 {"ear_l", "head", -20 * S, 70 * S}, {"ear_r", "head", 20 * S, 70 * S}, {"arm_l", "torso", 0, 0}, {"arm_r", "torso", 0, 0}};
    else
        bones = {{"root", "", 0, 0}, {"hip", "root", 0, 150 * S}, {"torso", "hip", 0, 0}, {"head", "torso", 0, 230 * S},
                 {"arm_l", "torso", -70 * S, 200 * S}, {"arm_r", "torso", 70 * S, 200 * S}};
    LegRig legs{S, {}};
    if (!bunny)
        for (const Bone& b : legs.bones()) bones.push_back(b);
    // Captures the list by reference and so sees the leg bones added above. The index is the
    // position in the JSON array: thigh_l is 6, after the six body bones. Don't reorder or insert
    // bones once a mesh has been written. An unknown name gives 0, the root.
    legs.boneIndex = [&bones](const std::string& name) {
        for (size_t k = 0; k < bones.size(); ++k)
            if (bones[k].name == name) return int(k);
        return 0;
    };

    // Page: regions side by side, wrapping at 1024 pixels.
    int pageW = 1024, x = 2, y = 2, rowH = 0;
    std::vector<std::pair<int, int>> at;
    for (const Region& r : regions) {
        // A gap of 2 pixels surrounds each region so that linear filtering does not pick up a
        // neighbour's edge. The plain girl at size 1 fits in one row: legs at x = 2, arm_l at 2 +
        // 90 + 2 = 94, body at 136. The tallest region is 260, so the page is 2 + 260 + 2 = 264
        // high.
        if (x + r.w + 2 > pageW) {
            x = 2;
            y += rowH + 2;
            rowH = 0;
        }
        at.push_back({x, y});
        x += r.w + 2;
        rowH = std::max(rowH, r.h);
    }
    int pageH = y + rowH + 2;
    std::string pageName = base + ".png";
    for (int scale : {1, 2}) {
        const std::string& dir = scale == 1 ? outDir : denseDir;
        // An empty `denseDir` skips the double-size page.
        if (dir.empty()) continue;
        if (!writePage(regions, at, pageW, pageH, scale, dir + "/" + pageName)) {
            error = pageName + ": cannot write";
            return false;
        }
    }

    std::ostringstream atlas;
    atlas << "\n" << pageName << "\nsize: " << pageW << "," << pageH << "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (size_t k = 0; k < regions.size(); ++k) {
        const Region& r = regions[k];
        // xy counts from the top of the page, as the packing does. Nothing is trimmed from the
        // pictures, so orig repeats size and the offset is zero.
        atlas << r.name << "\n  rotate: false\n  xy: " << at[k].first << ", " << at[k].second << "\n  size: " << r.w << ", " << r.h
              << "\n  orig: " << r.w << ", " << r.h << "\n  offset: 0, 0\n  index: -1\n";
    }

    std::ostringstream j;
    j << "{\n\"skeleton\": { \"hash\": \"placeholder\", \"spine\": \"3.8.99\", \"width\": " << 300 * S << ", \"height\": " << 560 * S
      << ", \"images\": \"\" },\n\"bones\": [\n";
    for (size_t k = 0; k < bones.size(); ++k) {
        j << "\t{ \"name\": \"" << bones[k].name << "\"";
        if (!bones[k].parent.empty()) j << ", \"parent\": \"" << bones[k].parent << "\"";
        j << ", \"x\": " << bones[k].x << ", \"y\": " << bones[k].y;
        if (bones[k].rot != 0) j << ", \"rotation\": " << bones[k].rot;
        if (bones[k].len != 0) j << ", \"length\": " << bones[k].len;
        j << " }" << (k + 1 < bones.size() ? ",\n" : "\n");
    }
    j << "],\n\"slots\": [\n";
    bool firstS = true;
    for (const Region& r : regions) {
        // The closed eyes get no slot of their own: they are a second attachment of the "eyes"
        // slot, which the animations switch to by name.
        if (r.name == "eyes_closed") continue;
        // The single legs region becomes two mesh slots in the same place in the order, so the
        // legs stay behind the body. The skin loop below makes the same substitution, and the two
        // must agree on the names.
        if (r.name == "legs" && !bunny) {
            j << (firstS ? "" : ",\n") << "\t{ \"name\": \"leg_l\", \"bone\": \"hip\", \"attachment\": \"leg_l\" },\n"
              << "\t{ \"name\": \"leg_r\", \"bone\": \"hip\", \"attachment\": \"leg_r\" }";
            firstS = false;
            continue;
        }
        j << (firstS ? "" : ",\n") << "\t{ \"name\": \"" << r.name << "\", \"bone\": \"" << r.bone << "\", \"attachment\": \"" << r.name << "\" }";
        firstS = false;
    }
    j << "\n";
    // The legs bend in opposite directions, so the knees mirror each other; the left one relies on
    // the default, a positive bend.
    if (!bunny)
        j << "],\n\"ik\": [\n\t{ \"name\": \"leg_l\", \"bones\": [ \"thigh_l\", \"shin_l\" ], \"target\": \"foot_l\" },\n"
          << "\t{ \"name\": \"leg_r\", \"order\": 1, \"bones\": [ \"thigh_r\", \"shin_r\" ], \"target\": \"foot_r\", \"bendPositive\": false }\n";
    j << "],\n\"skins\": [ { \"name\": \"default\", \"attachments\": {\n";
    bool firstSlot = true;
    for (const Region& r : regions) {
        if (r.name == "eyes_closed") continue;
        if (r.name == "legs" && !bunny) {
            j << (firstSlot ? "" : ",\n") << "\t\"leg_l\": { \"leg_l\": " << legs.mesh(-1) << " },\n"
              << "\t\"leg_r\": { \"leg_r\": " << legs.mesh(1) << " }";
            firstSlot = false;
            continue;
        }
        j << (firstSlot ? "" : ",\n") << "\t\"" << r.name << "\": { \"" << r.name << "\": { \"x\": " << r.x << ", \"y\": " << r.y
          << ", \"width\": " << r.w << ", \"height\": " << r.h << " }";
        // Adds the second attachment under the same slot. Attachment names double as atlas region
        // names, so no path is needed here.
        if (r.name == "eyes") {
            for (const Region& c : regions)
                if (c.name == "eyes_closed")
                    j << ", \"eyes_closed\": { \"x\": " << c.x << ", \"y\": " << c.y << ", \"width\": " << c.w << ", \"height\": " << c.h << " }";
        }
        j << " }";
        firstSlot = false;
    }
    j << "\n} } ],\n\"animations\": {\n";
    // Key helpers.
    auto rot = [](std::initializer_list<std::pair<double, double>> keys) {
        std::ostringstream o;
        o << "\"rotate\": [";
        bool first = true;
        for (auto [t, a] : keys) { o << (first ? "" : ", ") << "{ \"time\": " << t << ", \"angle\": " << a << " }"; first = false; }
        return o.str() + "]";
    };
    // Serves both "translate", where x and y are offsets from the setup pose, and "scale", where
    // they are factors and 1 means unchanged.
    auto tr = [](const char* kind, std::initializer_list<std::tuple<double, double, double>> keys) {
        std::ostringstream o;
        o << "\"" << kind << "\": [";
        bool first = true;
        for (auto [t, a, b] : keys) { o << (first ? "" : ", ") << "{ \"time\": " << t << ", \"x\": " << a << ", \"y\": " << b << " }"; first = false; }
        return o.str() + "]";
    };
    // The rabbit moves its ears wherever the others move their arms.
    std::string armL = bunny ? "ear_l" : "arm_l", armR = bunny ? "ear_r" : "arm_r";
    double s = S;
    // The first and last keys of each timeline are equal, so the movement loops without a jump.
    // For a length of 1.6 the torso is tallest at 0.8 and the head tilts furthest at 0.4 and 1.2.
    auto idleBones = [&](double len) {
        std::ostringstream o;
        o << "\"torso\": { " << tr("scale", {{0, 1, 1}, {len / 2, 1.0, 1.03}, {len, 1, 1}}) << " },\n"
          << "\t\"head\": { " << rot({{0, 0}, {len / 4, 3}, {len * 3 / 4, -3}, {len, 0}}) << " },\n"
          << "\t\"" << armL << "\": { " << rot({{0, 0}, {len / 2, 6}, {len, 0}}) << " },\n"
          << "\t\"" << armR << "\": { " << rot({{0, 0}, {len / 2, -6}, {len, 0}}) << " }";
        return o.str();
    };
    j << "\"Idle\": { \"bones\": {\n\t" << idleBones(1.6) << "\n} },\n";
    // Two blinks, from 0.3 to 0.5 and from 0.9 to 1.05, fall inside the 1.2 second loop.
    // Attachment keys switch at once, with no blending.
    j << "\"Idle_EB\": { \"slots\": { \"eyes\": { \"attachment\": [ { \"time\": 0, \"name\": \"eyes\" }, { \"time\": 0.3, \"name\": \"eyes_closed\" }, "
         "{ \"time\": 0.5, \"name\": \"eyes\" }, { \"time\": 0.9, \"name\": \"eyes_closed\" }, { \"time\": 1.05, \"name\": \"eyes\" } ] } },\n"
         "\t\"bones\": {\n\t" << idleBones(1.2) << "\n} },\n";
    for (int side : {-1, 1}) {
        // For "Left" side is -1: the root slides by -40 * s while the head turns by +12, so the
        // figure leans the way it moves, holds from 0.4 to 0.9 and returns. The foot targets hang
        // on the root, so the legs travel along.
        j << "\"" << (side < 0 ? "Left" : "Right") << "\": { \"bones\": {\n"
          << "\t\"root\": { " << tr("translate", {{0, 0, 0}, {0.4, side * 40 * s, 0}, {0.9, side * 40 * s, 0}, {1.3, 0, 0}}) << " },\n"
          << "\t\"head\": { " << rot({{0, 0}, {0.4, -side * 12}, {0.9, -side * 12}, {1.3, 0}}) << " },\n"
          << "\t\"torso\": { " << rot({{0, 0}, {0.4, -side * 5}, {0.9, -side * 5}, {1.3, 0}}) << " }\n} },\n";
    }
    // The hop moves the root and so lifts the feet too. The last key at 0.8 repeats the landing
    // pose, which makes the animation last that long.
    j << "\"Up\": { \"bones\": {\n\t\"root\": { " << tr("translate", {{0, 0, 0}, {0.3, 0, 60 * s}, {0.6, 0, 0}, {0.8, 0, 0}}) << " },\n"
      << "\t\"" << armL << "\": { " << rot({{0, 0}, {0.3, -50}, {0.6, 0}}) << " },\n"
      << "\t\"" << armR << "\": { " << rot({{0, 0}, {0.3, 50}, {0.6, 0}}) << " }\n} },\n";
    // Here the hip moves and not the root, so the foot targets stay put. At size 1 the hip drops
    // from 150 to 120, leaving 115 for a leg 145 long, and the IK bends the knees to make up the
    // difference.
    j << "\"Down\": { \"bones\": {\n\t\"hip\": { " << tr("translate", {{0, 0, 0}, {0.4, 0, -30 * s}, {0.9, 0, -30 * s}, {1.2, 0, 0}}) << " },\n"
      << "\t\"torso\": { " << tr("scale", {{0, 1, 1}, {0.4, 1.05, 0.9}, {0.9, 1.05, 0.9}, {1.2, 1, 1}}) << " },\n"
      << "\t\"head\": { " << rot({{0, 0}, {0.4, 8}, {0.9, 8}, {1.2, 0}}) << " }\n} },\n";
    // The arms swing by 120 degrees from hanging, which is 30 above level, at the top of each
    // bounce. The eyes open again at 1.1, together with the last bone keys. This is the last
    // animation and ends without a comma, so one added after it needs a comma here.
    j << "\"Happy\": { \"slots\": { \"eyes\": { \"attachment\": [ { \"time\": 0, \"name\": \"eyes_closed\" }, { \"time\": 1.1, \"name\": \"eyes\" } ] } },\n"
      << "\t\"bones\": {\n\t\"root\": { " << tr("translate", {{0, 0, 0}, {0.25, 0, 40 * s}, {0.5, 0, 0}, {0.75, 0, 40 * s}, {1.0, 0, 0}}) << " },\n"
      << "\t\"" << armL << "\": { " << rot({{0, 0}, {0.25, -120}, {0.5, -90}, {0.75, -120}, {1.1, 0}}) << " },\n"
      << "\t\"" << armR << "\": { " << rot({{0, 0}, {0.25, 120}, {0.5, 90}, {0.75, 120}, {1.1, 0}}) << " },\n"
      << "\t\"head\": { " << rot({{0, 0}, {0.5, 6}, {1.1, 0}}) << " }\n} }\n";
    j << "}\n}\n";

    std::ofstream jf(outDir + "/" + base + ".json", std::ios::binary), af(outDir + "/" + base + ".atlas", std::ios::binary);
    jf << j.str();
    af << atlas.str();
    // Either stream failing is reported under the base name, without telling which of the two it
    // was.
    if (!jf || !af) {
        error = base + ": cannot write";
        return false;
    }
    return true;
}

}  // namespace assetgen
