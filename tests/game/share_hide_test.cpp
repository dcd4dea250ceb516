// What the settings panel's share leaves out of the picture on each level: every control of the
// level's list is hidden while the picture is drawn (where it stands on the screen, the saved
// picture shows what lies behind it) and right after the share the screen shows what it showed
// before.
//
// Each level opens at launch in place of the home screen, as the level screen's router would
// open it.
#include "scenario.h"

#include "app/globals.h"
#include "app/screen_registry.h"

#include "engine/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Level {
    int number;
    std::string setup;  // after touch has come on: brings every listed control onto the screen
    std::vector<std::string> controls;  // pictures of the hidden controls (and of what their layers hold)
};

scenario::Trace playLevel(int level, const std::string& script, const scenario::Options& options)
{
    registerScreen(ScreenId::Home, [level] {
        Which_Level = level;
        return createScreenScene(*screenOfLevel(level));
    });
    scenario::Trace trace = scenario::run("launch\n" + script, options);
    restoreBuiltInScreens();
    return trace;
}

// The share of the plainly coloured or dark screen pixels inside a control's world box that the
// saved picture shows the same (pale pixels may match what lies behind the control by chance).
// The level's layer is squashed to 0.8 about the frame's centre and lowered by 100, the saved
// picture is the unsquashed layer from its bottom.
std::optional<double> sameWhereDistinct(const engine::Image& screen, const engine::Image& saved, const json& box)
{
    const float bx = box[0], by = box[1], bw = box[2], bh = box[3];
    int distinct = 0, same = 0;
    for (float u = 0.2f; u < 0.81f; u += 0.04f) {
        for (float v = 0.2f; v < 0.81f; v += 0.04f) {
            const float x = bx + u * bw, y = by + v * bh;
            const float levelY = 512 + (y + 100 - 512) / 0.8f;
            const int sx = int(x), sy = 1023 - int(y), ly = saved.height() - 1 - int(levelY);
            if (sx < 0 || sx >= screen.width() || sy < 0 || sy >= screen.height() || ly < 0 || ly >= saved.height())
                continue;
            const uint8_t* a = screen.pixel(sx, sy);
            const int high = std::max({a[0], a[1], a[2]}), low = std::min({a[0], a[1], a[2]});
            if (high - low < 60 && high > 130) continue;
            ++distinct;
            const uint8_t* b = saved.pixel(sx, ly);
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
            same += worst <= 40;
        }
    }
    if (distinct < 8) return std::nullopt;
    return double(same) / distinct;
}

// The names of the pictures drawn, with how many of each.
std::map<std::string, int> drawn(const json& pictures)
{
    std::map<std::string, int> names;
    for (const json& p : pictures) ++names[p["name"].get<std::string>()];
    return names;
}

TEST(ShareHideLists, EachLevelsControlsAreLeftOutOfThePictureAndShownAgainRightAfter)
{
    const std::vector<Level> levels = {
        {1, "", {"Ci_next.png", "Ci_previous.png"}},
        {2, "", {"Ci_next.png", "Ci_previous.png", "Hand_indication.png"}},
        // The right panel's own picture is too pale to tell from what lies behind it: its buttons
        // and choices stand for it.
        {3, "tap @fist_item_panle_lense.png\nwait 0.6\n",
         {"Makeup_next.png", "Makeup_Previous.png", "next_right_btn.png", "previous_right_btn.png",
          "make_up_panle_lanse_1.png"}},
        {4, "", {"next.png", "previous.png", "Phase5_Dressup_HairThmb_1.png", "panel.png",
                 "Phase5_dressup_pannnelBtn_1.png", "Phase5_dressup_pannnelBtn_5.png"}},
        {5, "tap @view_6_btn_1.png\nwait 0.5\n",
         {"view_6_btn_1.png", "view_6_btn_2.png", "view_6_btn_3.png", "view_6_btn_4.png", "view_6_part_1.png",
          "view_6_part_4.png"}},
    };
    const fs::path dir = fs::temp_directory_path() / ("moonpetal-share-hide-" + std::to_string(::getpid()));
    for (const Level& level : levels) {
        SCOPED_TRACE("level " + std::to_string(level.number));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        scenario::Options options;
        options.dataDir = (dir / "data").string();
        std::string dumps;
        for (const std::string& control : level.controls) dumps += "dump node " + control + "\n";
        const std::string shown = (dir / "shown.png").string();
        const scenario::Trace trace =
            playLevel(level.number,
                      "wait 3.5\n" + level.setup + "tap @Setting_1_1.png\nwait 2.1\ndump pictures\n" + dumps +
                          "screenshot " + shown + "\ntap @Setting_5_1.png\ndump pictures\n",
                      options);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const auto screen = engine::Image::loadPng(shown);
        const auto saved = engine::Image::loadPng((dir / "data" / "Image_Save.png").string());
        ASSERT_TRUE(screen && saved);

        const std::vector<json> nodes = trace.where("dump", {{"what", "node"}});
        ASSERT_EQ(nodes.size(), level.controls.size());
        for (size_t c = 0; c < level.controls.size(); ++c) {
            int checked = 0;
            for (const json& node : nodes[c]["data"]) {
                if (!node["visible"].get<bool>()) continue;
                const std::optional<double> same = sameWhereDistinct(*screen, *saved, node["box"]);
                if (!same) continue;
                ++checked;
                EXPECT_LT(*same, 0.5) << level.controls[c] << " at " << node["box"] << " is in the picture";
            }
            EXPECT_GT(checked, 0) << level.controls[c] << " is not on the screen";
        }
        const std::vector<json> pictures = trace.where("dump", {{"what", "pictures"}});
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_EQ(drawn(pictures[1]["data"]), drawn(pictures[0]["data"]));
    }
    fs::remove_all(dir);
}

}  // namespace
