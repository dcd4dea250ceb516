// Every touchable control a child sees, on the home screen, the level screen and every page and
// panel of the levels (choosers, choice panels and scrolled pages opened as a child opens them),
// is drawn whole inside the 768 x 1024 frame, the tools of a panel stand on that panel, and no
// decoration drawn later hides more than a sliver of a control. Controls are told apart by their
// pictures; what a control draws is the opaque part of its picture (touch boxes are often larger,
// clear padding).
#include "engine/image.h"
#include "scenario.h"

#include <algorithm>
#include <cmath>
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

// Each category's scrolled pages: the down button pressed until the last page, then back up.
std::string dressUpScrolledPages()
{
    std::string script;
    const int pages[] = {3, 2, 3, 2, 3, 3, 3, 3, 2, 4}; // by category, from the catalogue's sizes
    for (int k = 1; k <= 10; ++k) {
        if (k == 6)
            script += "tap @next.png\nwait 0.6\n";
        script += "tap @Phase5_dressup_pannnelBtn_" + std::to_string(k) + ".png\nwait 0.7\n";
        script += repeat("tap @Phase5_Bottombutton.png\nwait 0.6\ndump scene\n", pages[k - 1] - 1);
        script += repeat("tap @Phase5_Topbutton.png\nwait 0.6\n", pages[k - 1] - 1);
    }
    // A wand worn, in her hand
    return script + "tap @Phase5_Dressup_WandThmb_1.png\nwait 1.5\ndump scene\n";
}

// Every makeup tool's choice panel opened (both groups of five where there are more), page by
// page, with a choice tapped so that the tool's result and the cleaner show as they do mid-task.
std::string makeupChoicePanels()
{
    struct Tool {
        int page;
        std::string tool, secondChoice;
    };
    const std::vector<Tool> tools = {
        {1, "fist_item_panle_lense.png", "make_up_panle_lanse_2.png"},
        {1, "second_item_panle_pen_-eye-leashes.png", "make_up_side_panel_eye_liner_2.png"},
        {1, "third_item_panle_eye-brow-pen.png", "make_view_panle_eye_brow_2.png"},
        {2, "four_item_penle_second_B2.png", "make_up_eye_shadow_2.png"},
        {2, "four_item_penle_A2.png", "make_up_eye_shadow_tetoo_2.png"},
        {5, "simple_blush_1.png", "right_side_panle_bluseh_2.png"},
        {5, "tetoo_blush_1.png", "right_side_tatoo_2.png"},
        {8, "make_view_hair.png", "make_up_panel_hair_2.png"},
        {8, "makeup_view_hair-band.png", "make_up_hair_band_2.png"},
        {9, "make_up_viewearing.png", "make_up_earing_2.png"},
        {9, "make_view_neckles.png", "makeup_panle_neckles_2.png"}};
    std::string script;
    int page = 1;
    for (const Tool& t : tools) {
        for (; page < t.page; ++page)
            script += "tap @Makeup_next.png\nwait 0.6\n";
        script += "tap @\"" + t.tool + "\"\nwait 0.6\ndump scene\n"
                  "tap @next_right_btn.png\nwait 0.5\ndump scene\n"
                  "tap @previous_right_btn.png\nwait 0.5\ntap @" + t.secondChoice +
                  "\nwait 0.3\ndump scene\n";
    }
    return script;
}

// Picture names are matched against lists of shell patterns, separated by blanks.
struct OnPanel {
    std::string panel; // the panel's picture
    std::string tools; // pictures of the tools that stand on it
    bool whole;        // the tool's drawn part wholly on the panel's, or only its centre
};
struct Screen {
    const char* name;
    std::string script;   // every state to look at ends with `dump scene`
    std::string controls; // pictures of the controls, whole inside the frame
    std::vector<OnPanel> panels;
    // Pairs of pictures whose drawn parts must not meet (her hand under a panel, say)
    std::vector<std::pair<std::string, std::string>> apart = {};
};

// The settings panel's buttons, and the gear tapped to open the panel (the last state of a level).
const std::string kSettings = " Setting_?_1.png setting_next.png stting_Pre.png";
const std::string kOpenSettings = "tap 50 970\nwait 1\ndump scene\n";
// The makeup tools that lie in the bottom panel (the pens and lipsticks stand up out of it).
const std::string kMakeupPanelTools =
    "*_item_panle_*.png makeup_view_dise_4.png eye_lashes_item_3_?.png Eye_leshes_panle_img_?.png "
    "simple_blush_1.png tetoo_blush_1.png make_view_hair.png makeup_view_hair-band.png "
    "make_up_viewearing.png make_view_neckles.png";
const std::string kMakeupControls =
    "Makeup_next.png Makeup_Previous.png four_item_penle_A1.png four_item_penle_second_B1.png "
    "simmple_lip_stick_?.png tatoo_lip_stick_?.png clener_bottle.png clener_1.png " +
    kMakeupPanelTools + kSettings;
// The choices of the makeup level's right-hand panel and its two buttons.
const std::string kMakeupChoices =
    "make_up_panle_lanse_*.png make_up_side_panel_eye_liner_*.png make_view_panle_eye_brow_*.png "
    "make_up_eye_shadow_*.png right_side_panle_bluseh_*.png right_side_tatoo_*.png "
    "make_up_panel_hair_*.png make_up_hair_band_*.png make_up_earing_*.png "
    "makeup_panle_neckles_*.png";
const std::string kDressUpControls =
    "Phase5_dressup_pannnelBtn_*.png previous.png next.png Phase5_Topbutton.png "
    "Phase5_Bottombutton.png Phase5_*Thmb_*.png" +
    kSettings;
const std::string kPhotoControls =
    "view_6_btn_*.png view_6_part_*.png view_6_[123].png view_6_char_selection_?.png "
    "Setting_close.png view_6_four_part_mail-button.png" +
    kSettings;

// The photo level's later panels: the background chooser, the companion chooser, the effects
// panel with an effect on, and the photo's popup.
const std::string kPhotoPanels = R"(
    tap @view_6_btn_3.png
    wait 0.7
    dump scene
    tap @view_6_3.png
    wait 2.7
    tap @view_6_btn_2.png
    wait 0.7
    dump scene
    tap @view_6_char_selection_3.png
    wait 0.5
    tap @view_6_btn_1.png
    wait 0.5
    dump scene
    tap @view_6_part_2.png
    wait 1
    dump scene
    tap @view_6_btn_4.png
    wait 1
    dump scene
    tap @Setting_close.png#3
    wait 1.5
)";

const std::vector<Screen>& screens()
{
    static const std::vector<Screen> all = {
        {"home", "launch\nwait 3.5\ndump scene\n",
         "main_play.png main_share.png main_sound*.png main_music*.png more.png Setting_?_1.png",
         {}},
        {"level screen", kToLevelScreen + "dump scene\n", "LevelImg0?.png Setting_home.png", {}},
        {"bath",
         kToLevelScreen + "tap @LevelImg01.png\nwait 9.5\n" +
             repeat("dump scene\ntap @Ci_next.png\nwait 1\n", 5) + kOpenSettings,
         "Ci_next.png Ci_previous.png Fb_Tool*.png" + kSettings,
         {{"main_panel.png", "Fb_Tool*.png", false}}},
        {"spa",
         kToLevelScreen + "tap @LevelImg02.png\nwait 9.5\n" +
             repeat("dump scene\ntap @Ci_next.png\nwait 1\n", 7) + kOpenSettings,
         "Ci_next.png Ci_previous.png Spa_panelItem_*.png" + kSettings,
         {{"main_panel.png", "Spa_panelItem_*.png", false}},
         {{"spa_pimple.png hint-circle.png", "spa_towel_head.png"}}},
        {"makeup",
         kToLevelScreen + "tap @LevelImg03.png\nwait 6\n" +
             repeat("dump scene\ntap @Makeup_next.png\nwait 0.6\n", 9) + kOpenSettings,
         kMakeupControls,
         {{"main_panel.png", kMakeupPanelTools, false}}},
        {"makeup choices", kToLevelScreen + "tap @LevelImg03.png\nwait 6\n" + makeupChoicePanels(),
         kMakeupControls + " " + kMakeupChoices + " previous_right_btn.png next_right_btn.png",
         {{"main_panel.png", kMakeupPanelTools, false},
          {"right_side_panel.png", kMakeupChoices, true}}},
        {"dress-up",
         kToLevelScreen + "tap @LevelImg04.png\nwait 6.5\n" + dressUpCategories() + kOpenSettings,
         kDressUpControls,
         {},
         {{"Phase5_Dressup_characterBody.png", "Phase5_sidepanelBg.png panel.png"},
          {"Phase5_Dressup_WandUse_*.png", "Phase5_sidepanelBg.png panel.png"}}},
        {"dress-up scrolled",
         kToLevelScreen + "tap @LevelImg04.png\nwait 6.5\n" + dressUpScrolledPages(),
         kDressUpControls,
         {},
         {{"Phase5_Dressup_characterBody.png", "Phase5_sidepanelBg.png panel.png"},
          {"Phase5_Dressup_WandUse_*.png", "Phase5_sidepanelBg.png panel.png"}}},
        {"photo",
         kToLevelScreen + "tap @LevelImg05.png\nwait 6.5\ndump scene\n" + kPhotoPanels +
             kOpenSettings,
         kPhotoControls,
         {{"view_6_panel.png", "view_6_part_*.png", true}}},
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
    bool contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// A picture file, decoded once, with the opaque part as fractions of its width and height from
// its top left (null for a picture with nothing opaque or one that does not load).
struct Picture {
    std::optional<engine::Image> image;
    std::optional<Box> opaque;
};

const Picture& picture(const std::string& name)
{
    static std::map<std::string, Picture> known;
    auto found = known.find(name);
    if (found != known.end())
        return found->second;
    Picture& result = known[name];
    result.image = engine::Image::loadPng(scenario::resourceFolder() + "/" + name);
    if (!result.image)
        return result;
    const engine::Image& image = *result.image;
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y)[3] > 8)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    if (right >= 0)
        result.opaque = Box{double(left) / image.width(), double(top) / image.height(),
                            double(right + 1) / image.width(), double(bottom + 1) / image.height()};
    return result;
}

struct Drawn {
    std::string picture;
    Box box;     // the opaque part, in design units, y up
    Box whole;   // the node's world box
    bool flipX;  // drawn mirrored
    bool turned; // rotated: only its box is known
    int opacity;
    bool burst;  // a particle system, which comes and goes by itself
    const Picture* file = nullptr;

    // The picture's alpha (times the node's opacity, 0..255) at a design point of the frame.
    int alphaAt(double x, double y) const
    {
        const Picture& p = file ? *file : ::picture(picture);
        if (turned || !p.image || !whole.contains(x, y))
            return 0;
        double u = (x - whole.x0) / (whole.x1 - whole.x0), v = (whole.y1 - y) / (whole.y1 - whole.y0);
        if (flipX)
            u = 1 - u;
        const int px = std::min(p.image->width() - 1, int(u * p.image->width()));
        const int py = std::min(p.image->height() - 1, int(v * p.image->height()));
        return p.image->pixel(px, py)[3] * opacity / 255;
    }
};

// The box round the opaque part of a rotated picture, from the box round the whole rotated
// picture (what the dump gives) and the angle (degrees, clockwise).
Box turnedPart(const Box& fraction, const Box& around, double degrees)
{
    const double a = degrees * M_PI / 180, c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    const double W = around.x1 - around.x0, H = around.y1 - around.y0;
    if (std::abs(c * c - s * s) < 0.1) // near 45 degrees the sides cannot be told apart
        return around;
    // W = w c + h s, H = w s + h c
    const double w = (W * c - H * s) / (c * c - s * s), h = (H * c - W * s) / (c * c - s * s);
    const double cx = around.midX(), cy = around.midY();
    Box out{1e9, 1e9, -1e9, -1e9};
    for (double fx : {fraction.x0, fraction.x1})
        for (double fy : {fraction.y0, fraction.y1}) {
            const double dx = (fx - 0.5) * w, dy = (0.5 - fy) * h;
            const double x = cx + dx * std::cos(a) + dy * std::sin(a);
            const double y = cy - dx * std::sin(a) + dy * std::cos(a);
            out = {std::min(out.x0, x), std::min(out.y0, y), std::max(out.x1, x), std::max(out.y1, y)};
        }
    return out;
}

// The pictures of one scene dump that are shown (visible with all their parents, not faded out,
// not squashed to nothing), in drawing order (a node's children below zero, the node, the
// others), with the opaque part of each in design units.
void collect(const json& node, std::vector<Drawn>& out)
{
    if (!node["visible"].get<bool>() || node["opacity"].get<int>() == 0)
        return;
    const json& children = node["children"];
    size_t i = 0;
    for (; i < children.size() && children[i]["z"].get<int>() < 0; ++i)
        collect(children[i], out);
    const json& b = node["box"];
    const double w = b[2], h = b[3];
    if (node["picture"].is_string() && w > 0 && h > 0) {
        if (std::optional<Box> f = picture(node["picture"]).opaque) {
            const double x = b[0], top = double(b[1]) + h;
            const bool flipX = node["scale"][0].get<double>() < 0;
            const bool turned = node["rot"].get<double>() != 0;
            Box part{x + f->x0 * w, top - f->y1 * h, x + f->x1 * w, top - f->y0 * h};
            if (flipX)
                part.x0 = x + (1 - f->x1) * w, part.x1 = x + (1 - f->x0) * w;
            if (turned)
                part = turnedPart(*f, {x, double(b[1]), x + w, top}, node["rot"].get<double>());
            const std::string cls = node["class"];
            out.push_back({node["picture"], part, {x, double(b[1]), x + w, top}, flipX, turned,
                           node["opacity"].get<int>(), cls.find("Particle") != std::string::npos,
                           &picture(node["picture"])});
        }
    }
    for (; i < children.size(); ++i)
        collect(children[i], out);
}

// The share of a control's drawn part that later-drawn pictures other than controls hide: points
// two units apart where the control is opaque, and a later picture nearly opaque.
double hiddenShare(const std::vector<Drawn>& drawn, size_t control,
                   const std::vector<bool>& isControl, std::string& hider)
{
    const Drawn& c = drawn[control];
    if (c.turned)
        return 0;
    std::map<std::string, int> by;
    int shown = 0, hidden = 0;
    for (double y = c.box.y0 + 1; y < c.box.y1; y += 2)
        for (double x = c.box.x0 + 1; x < c.box.x1; x += 2) {
            if (c.alphaAt(x, y) <= 128)
                continue;
            ++shown;
            for (size_t k = control + 1; k < drawn.size(); ++k) {
                const Drawn& d = drawn[k];
                if (d.burst || isControl[k] || !d.box.contains(x, y))
                    continue;
                if (d.alphaAt(x, y) > 128) {
                    ++hidden, ++by[d.picture];
                    break;
                }
            }
        }
    for (const auto& [name, count] : by)
        if (hider.empty() || count > by[hider])
            hider = name;
    return shown ? double(hidden) / shown : 0;
}

std::string describe(const Drawn& d)
{
    std::ostringstream s;
    s << d.picture << " [" << d.box.x0 << ", " << d.box.y0 << " .. " << d.box.x1 << ", " << d.box.y1
      << "]";
    return s.str();
}

TEST(Layout, EveryControlIsWholeInsideTheFrameOnItsPanelAndNotHiddenByDecoration)
{
    constexpr double kWidth = 768, kHeight = 1024, kSlack = 0.5, kHiddenAtMost = 0.1;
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
            std::map<std::string, Box> panels;
            for (const Drawn& d : drawn)
                for (const OnPanel& on : screen.panels)
                    if (d.picture == on.panel)
                        panels[on.panel] = d.box;
            // A popup dims the whole frame with a backdrop; what lies under it waits, not touchable
            size_t backdrop = 0;
            for (size_t i = 0; i < drawn.size(); ++i)
                if (drawn[i].box.x0 <= 0 && drawn[i].box.y0 <= 0 && drawn[i].box.x1 >= kWidth &&
                    drawn[i].box.y1 >= kHeight)
                    backdrop = i;
            for (const auto& [first, second] : screen.apart)
                for (const Drawn& a : drawn)
                    for (const Drawn& b : drawn)
                        if (matches(a.picture, first) && matches(b.picture, second)) {
                            EXPECT_TRUE(a.box.x1 <= b.box.x0 || b.box.x1 <= a.box.x0 ||
                                        a.box.y1 <= b.box.y0 || b.box.y1 <= a.box.y0)
                                << describe(a) << " meets " << describe(b);
                        }
            std::vector<bool> isControl;
            for (const Drawn& d : drawn)
                isControl.push_back(matches(d.picture, screen.controls));
            for (size_t i = 0; i < drawn.size(); ++i) {
                const Drawn& d = drawn[i];
                const Box& b = d.box;
                // Pages and panels not shown wait wholly outside the frame.
                if (b.x1 <= 0 || b.x0 >= kWidth || b.y1 <= 0 || b.y0 >= kHeight)
                    continue;
                if (!isControl[i])
                    continue;
                ++seen;
                EXPECT_TRUE(b.x0 >= -kSlack && b.x1 <= kWidth + kSlack && b.y0 >= -kSlack &&
                            b.y1 <= kHeight + kSlack)
                    << describe(d) << " is not whole inside the frame";
                for (const OnPanel& on : screen.panels) {
                    if (!matches(d.picture, on.tools))
                        continue;
                    auto panel = panels.find(on.panel);
                    ASSERT_TRUE(panel != panels.end()) << "no " << on.panel;
                    const Box& p = panel->second;
                    const bool onIt =
                        on.whole ? b.x0 >= p.x0 - kSlack && b.x1 <= p.x1 + kSlack &&
                                       b.y0 >= p.y0 - kSlack && b.y1 <= p.y1 + kSlack
                                 : b.midY() >= p.y0 && b.midY() <= p.y1 && b.midX() >= p.x0 &&
                                       b.midX() <= p.x1;
                    EXPECT_TRUE(onIt) << describe(d) << " stands off its panel "
                                      << describe({on.panel, p, p, false, false, 255, false});
                }
                if (i < backdrop)
                    continue;
                std::string hider;
                const double hidden = hiddenShare(drawn, i, isControl, hider);
                EXPECT_LE(hidden, kHiddenAtMost)
                    << describe(d) << " is " << int(hidden * 100) << "% hidden under " << hider;
            }
        }
        EXPECT_GT(seen, 0) << "no control found";
    }
}

} // namespace
