// Small skeletons in the 4.x JSON dialect that each use one feature of the skeleton reader, for
// the engine's pixel tests (tests/engine/skeleton_features_test.cpp computes where their parts
// must land from the numbers written here). They share one atlas page: a 64 x 32 picture whose
// left half is opaque red and right half opaque blue, regions "red" and "blue".
//
// - ik_arm: an upper arm and a forearm of length 100 bent by a two-bone IK constraint so that the
//   forearm's tip reaches a target bone at (120, 80); one weighted mesh 200 x 20 covers both
//   bones (its middle vertices half on each).
// - clip: a 100 x 100 red square centred on the origin clipped by the triangle (-50, -50),
//   (50, -50), (-50, 50), and a blue square at (200, 0) after the clipping's end slot.
// - deform: a 100 x 100 mesh square whose top-right vertex an animation "wobble" moves by (40, 40)
//   over one second.
// - draw_order: a red square at (0, 0) and a blue one at (50, 0), drawn red first; "swap" draws
//   red last from its first key on.
// - path: a bone carrying a 40 x 10 region that a path constraint places along a straight path
//   from (0, 0) to (200, 200), at half its length in the setup pose; "ride" moves it from the
//   start to the end in one second.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "raster.h"
#include "writers.h"

namespace assetgen {

namespace {

const char* kAtlas = "features.png\nsize: 64, 32\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\n"
                     "red\nbounds: 0, 0, 32, 32\nblue\nbounds: 32, 0, 32, 32\n";

const char* kHeader = R"("skeleton": {"spine": "4.1.23", "hash": "features"})";

const char* kIkArm = R"({%H,
"bones": [
  {"name": "root"},
  {"name": "upper", "parent": "root", "length": 100},
  {"name": "lower", "parent": "upper", "x": 100, "length": 100},
  {"name": "hand_target", "parent": "root", "x": 120, "y": 80}
],
"slots": [{"name": "arm", "bone": "root", "attachment": "arm"}],
"ik": [{"name": "reach", "bones": ["upper", "lower"], "target": "hand_target", "bendPositive": true}],
"skins": [{"name": "default", "attachments": {"arm": {"arm": {
  "type": "mesh", "path": "red", "width": 32, "height": 32, "hull": 6,
  "uvs": [0, 0, 0.5, 0, 1, 0, 1, 1, 0.5, 1, 0, 1],
  "triangles": [0, 1, 5, 1, 4, 5, 1, 2, 4, 2, 3, 4],
  "vertices": [1, 1, 0, 10, 1,
               2, 1, 100, 10, 0.5, 2, 0, 10, 0.5,
               1, 2, 100, 10, 1,
               1, 2, 100, -10, 1,
               2, 1, 100, -10, 0.5, 2, 0, -10, 0.5,
               1, 1, 0, -10, 1]
}}}}],
"animations": {"Idle": {}}
})";

const char* kClip = R"({%H,
"bones": [{"name": "root"}],
"slots": [
  {"name": "clip", "bone": "root", "attachment": "clip"},
  {"name": "square", "bone": "root", "attachment": "red"},
  {"name": "after", "bone": "root", "attachment": "blue"}
],
"skins": [{"name": "default", "attachments": {
  "clip": {"clip": {"type": "clipping", "end": "square", "vertexCount": 3,
                    "vertices": [-50, -50, 50, -50, -50, 50]}},
  "square": {"red": {"width": 100, "height": 100}},
  "after": {"blue": {"x": 200, "width": 100, "height": 100}}
}}],
"animations": {"Idle": {}}
})";

const char* kDeform = R"({%H,
"bones": [{"name": "root"}],
"slots": [{"name": "sheet", "bone": "root", "attachment": "sheet"}],
"skins": [{"name": "default", "attachments": {"sheet": {"sheet": {
  "type": "mesh", "path": "red", "width": 32, "height": 32, "hull": 4,
  "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
  "triangles": [0, 1, 2, 2, 3, 0],
  "vertices": [-50, -50, 50, -50, 50, 50, -50, 50]
}}}}],
"animations": {"wobble": {"attachments": {"default": {"sheet": {"sheet": {"deform": [
  {"time": 0},
  {"time": 1, "offset": 4, "vertices": [40, 40]}
]}}}}}}
})";

const char* kDrawOrder = R"({%H,
"bones": [{"name": "root"}],
"slots": [
  {"name": "a", "bone": "root", "attachment": "red"},
  {"name": "b", "bone": "root", "attachment": "blue"}
],
"skins": [{"name": "default", "attachments": {
  "a": {"red": {"width": 100, "height": 100}},
  "b": {"blue": {"x": 50, "width": 100, "height": 100}}
}}],
"animations": {"swap": {"drawOrder": [{"time": 0, "offsets": [{"slot": "a", "offset": 1}]}]}}
})";

const char* kPath = R"({%H,
"bones": [{"name": "root"}, {"name": "rider", "parent": "root", "length": 40}],
"slots": [
  {"name": "track", "bone": "root", "attachment": "track"},
  {"name": "rider", "bone": "rider", "attachment": "red"}
],
"path": [{"name": "follow", "bones": ["rider"], "target": "track", "position": 0.5,
          "spacingMode": "length", "rotateMode": "tangent"}],
"skins": [{"name": "default", "attachments": {
  "track": {"track": {"type": "path", "vertexCount": 6, "lengths": [282.84],
                      "vertices": [-50, -50, 0, 0, 50, 50, 150, 150, 200, 200, 250, 250]}},
  "rider": {"red": {"x": 20, "width": 40, "height": 10}}
}}],
"animations": {"ride": {"path": {"follow": {"position": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}}}}
})";

std::string withHeader(const char* json)
{
    std::string s = json;
    s.replace(s.find("%H"), 2, kHeader);
    return s;
}

}  // namespace

bool writeFeatureSkeletons(const std::string& outDir, std::string& error)
{
    const std::string dir = outDir + "/skeleton_features";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::vector<uint8_t> page(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &page[size_t(y * 64 + x) * 4];
            p[0] = x < 32 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 32 ? 0 : 255;
            p[3] = 255;
        }
    if (!writePng(dir + "/features.png", 64, 32, page)) {
        error = "skeleton_features/features.png: cannot write";
        return false;
    }
    const std::pair<const char*, const char*> files[] = {
        {"ik_arm", kIkArm}, {"clip", kClip}, {"deform", kDeform}, {"draw_order", kDrawOrder}, {"path", kPath}};
    for (const auto& [name, json] : files) {
        std::ofstream jf(dir + "/" + name + ".json", std::ios::binary), af(dir + "/" + name + ".atlas", std::ios::binary);
        jf << withHeader(json);
        af << kAtlas;
        if (!jf || !af) {
            error = std::string("skeleton_features/") + name + ": cannot write";
            return false;
        }
    }
    return true;
}

}  // namespace assetgen
