// Every touchable control a child sees, on the home screen, the level screen and every page and
// panel of the levels, is drawn whole inside the 768 x 1024 frame, and the tools of a level's
// bottom panel stand in that panel. Controls are told apart by their pictures; what a control
// draws is the opaque part of its picture (touch boxes are often larger, clear padding).
#include "engine/image.h"
#include "scenario.h"

#include <algorithm>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// From launch to the level screen, as a child goes: play, the four story pages skipped.
const std::string kToLevelScreen = R"(
    launch
    wait 3.5
    tap @main_play.png
    wait 5
    tap @story_skip.png
    wait 3
    tap @story_skip.png
    wait 3
    tap @story_skip.png
    wait 6
    tap @story_skip.png
    wait 6
)";

std::string repeat(const std::string& lines, int times)
{
    std::string script;
    for (int i = 0; i < times; ++i)
        script += lines;
    return script;
}

// Opens each of the dress-up column's ten categories in turn (five to a group).
std::string dressUpCategories()
{
    std::string script;
    for (int k = 1; k <= 10; ++k) {
        if (k == 6)
            script += "tap @next.png\nwait 0.6\n";
        script +=
            "tap @Phase5_dressup_pannnelBtn_" + std::to_string(k) + ".png\nwait 0.7\ndump scene\n";
    }
    return script;
}

// Picture names are matched against lists of shell patterns, separated by blanks.
struct Screen {
    const char* name;
    std::string script;   // every state to look at ends with `dump scene`
    std::string controls; // pictures of the controls, whole inside the frame
    std::string panel;    // the bottom panel's picture, or none
    std::string tools;    // pictures of the tools whose centre is on that panel
};

// The settings panel's buttons, and the gear tapped to open the panel (the last state of a level).
const std::string kSettings = " Setting_?_1.png setting_next.png stting_Pre.png";
const std::string kOpenSettings = "tap 50 970\nwait 1\ndump scene\n";
// The makeup tools that lie in the bottom panel (the pens and lipsticks stand up out of it).
const std::string kMakeupPanelTools =
    "*_item_panle_*.png makeup_view_dise_4.png eye_lashes_item_3_?.png Eye_leshes_panle_img_?.png "
    "simple_blush_1.png tetoo_blush_1.png make_view_hair.png makeup_view_hair-band.png "
    "make_up_viewearing.png make_view_neckles.png";

const std::vector<Screen>& screens()
{
    static const std::vector<Screen> all = {
        {"home", "launch\nwait 3.5\ndump scene\n",
         "main_play.png main_share.png main_sound*.png main_music*.png more.png Setting_?_1.png",
         "", ""},
        {"level screen", kToLevelScreen + "dump scene\n", "LevelImg0?.png Setting_home.png", "",
         ""},
        {"bath",
         kToLevelScreen + "tap @LevelImg01.png\nwait 9.5\n" +
             repeat("dump scene\ntap @Ci_next.png\nwait 1\n", 5) + kOpenSettings,
         "Ci_next.png Ci_previous.png Fb_Tool*.png" + kSettings, "main_panel.png", "Fb_Tool*.png"},
        {"spa",
         kToLevelScreen + "tap @LevelImg02.png\nwait 9.5\n" +
             repeat("dump scene\ntap @Ci_next.png\nwait 1\n", 7) + kOpenSettings,
         "Ci_next.png Ci_previous.png Spa_panelItem_*.png" + kSettings, "main_panel.png",
         "Spa_panelItem_*.png"},
        {"makeup",
         kToLevelScreen + "tap @LevelImg03.png\nwait 6\n" +
             repeat("dump scene\ntap @Makeup_next.png\nwait 0.6\n", 9) + kOpenSettings,
         "Makeup_next.png Makeup_Previous.png four_item_penle_A1.png four_item_penle_second_B1.png "
         "simmple_lip_stick_?.png tatoo_lip_stick_?.png clener_bottle.png " +
             kMakeupPanelTools + kSettings,
         "main_panel.png", kMakeupPanelTools},
        {"dress-up",
         kToLevelScreen + "tap @LevelImg04.png\nwait 6.5\n" + dressUpCategories() + kOpenSettings,
         "Phase5_dressup_pannnelBtn_*.png previous.png next.png Phase5_Topbutton.png "
         "Phase5_Bottombutton.png Phase5_*Thmb_*.png" +
             kSettings,
         "", ""},
        {"photo", kToLevelScreen + "tap @LevelImg05.png\nwait 6.5\ndump scene\n" + kOpenSettings,
         "view_6_btn_*.png view_6_part_*.png" + kSettings, "", ""},
    };
    return all;
}

// Whether the picture's name matches one of the patterns.
bool matches(const std::string& picture, const std::string& patterns)
{
    std::istringstream words(patterns);
    for (std::string pattern; words >> pattern;)
        if (::fnmatch(pattern.c_str(), picture.c_str(), 0) == 0)
            return true;
    return false;
}

struct Box {
    double x0, y0, x1, y1;
    double midX() const { return (x0 + x1) / 2; }
    double midY() const { return (y0 + y1) / 2; }
};

// The opaque part of a picture, as fractions of its width and height from its top left; null for
// a picture with nothing opaque or one that does not load.
std::optional<Box> opaqueFraction(const std::string& picture)
{
    static std::map<std::string, std::optional<Box>> known;
    auto found = known.find(picture);
    if (found != known.end())
        return found->second;
    std::optional<Box>& result = known[picture];
    const std::optional<engine::Image> image =
        engine::Image::loadPng(scenario::resourceFolder() + "/" + picture);
    if (!image)
        return result;
    int left = image->width(), right = -1, top = image->height(), bottom = -1;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            if (image->pixel(x, y)[3] > 8)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    if (right >= 0)
        result = Box{double(left) / image->width(), double(top) / image->height(),
                     double(right + 1) / image->width(), double(bottom + 1) / image->height()};
    return result;
}

struct Drawn {
    std::string picture;
    Box box; // the opaque part, in design units, y up
};

// The pictures of one scene dump that are shown (visible with all their parents, not faded out,
// not squashed to nothing), with the opaque part of each in design units.
void collect(const json& node, std::vector<Drawn>& out)
{
    if (!node["visible"].get<bool>() || node["opacity"].get<int>() == 0)
        return;
    const json& b = node["box"];
    const double w = b[2], h = b[3];
    if (node["picture"].is_string() && w > 0 && h > 0) {
        if (std::optional<Box> f = opaqueFraction(node["picture"])) {
            const double x = b[0], top = double(b[1]) + h;
            Box part{x + f->x0 * w, top - f->y1 * h, x + f->x1 * w, top - f->y0 * h};
            if (node["scale"][0].get<double>() < 0)
                part.x0 = x + (1 - f->x1) * w, part.x1 = x + (1 - f->x0) * w;
            if (node["rot"].get<double>() != 0)
                part = {x, double(b[1]), x + w, top};
            out.push_back({node["picture"], part});
        }
    }
    for (const json& child : node["children"])
        collect(child, out);
}

std::string describe(const Drawn& d)
{
    std::ostringstream s;
    s << d.picture << " [" << d.box.x0 << ", " << d.box.y0 << " .. " << d.box.x1 << ", " << d.box.y1
      << "]";
    return s.str();
}

TEST(Layout, EveryControlIsWholeInsideTheFrameAndEveryPanelToolOnItsPanel)
{
    constexpr double kWidth = 768, kHeight = 1024, kSlack = 0.5;
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.name);
        const scenario::Trace trace = scenario::run(screen.script);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const std::vector<json> dumps = trace.where("dump", {{"what", "scene"}});
        ASSERT_FALSE(dumps.empty());
        int seen = 0;
        for (size_t n = 0; n < dumps.size(); ++n) {
            SCOPED_TRACE("state " + std::to_string(n + 1));
            std::vector<Drawn> drawn;
            collect(dumps[n]["data"], drawn);
            std::optional<Box> panel;
            for (const Drawn& d : drawn)
                if (!screen.panel.empty() && d.picture == screen.panel)
                    panel = d.box;
            for (const Drawn& d : drawn) {
                const Box& b = d.box;
                // Pages and panels not shown wait wholly outside the frame.
                if (b.x1 <= 0 || b.x0 >= kWidth || b.y1 <= 0 || b.y0 >= kHeight)
                    continue;
                if (!matches(d.picture, screen.controls))
                    continue;
                ++seen;
                EXPECT_TRUE(b.x0 >= -kSlack && b.x1 <= kWidth + kSlack && b.y0 >= -kSlack &&
                            b.y1 <= kHeight + kSlack)
                    << describe(d) << " is not whole inside the frame";
                if (matches(d.picture, screen.tools)) {
                    ASSERT_TRUE(panel.has_value()) << "no " << screen.panel;
                    EXPECT_TRUE(b.midY() >= panel->y0 && b.midY() <= panel->y1 &&
                                b.midX() >= panel->x0 && b.midX() <= panel->x1)
                        << describe(d) << " stands off its panel "
                        << describe({screen.panel, *panel});
                }
            }
        }
        EXPECT_GT(seen, 0) << "no control found";
    }
}

} // namespace
