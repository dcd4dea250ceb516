// Layout and tables shared by the makeup level's files: the categories of the right panel with
// their bottom tools and choices, the panel's slots, and picture names built from patterns.
#pragma once

#include "engine/geometry.h"

#include <cstdio>
#include <string>

namespace makeup {

inline constexpr const char* kTap = "tap button.mp3";

// A category of the right panel: its code, page, bottom tool, tool position and choices.
struct CategoryInfo {
    int code;
    int page;
    const char* tool;
    engine::Vec2 toolAt;
    const char* choices;
    int count;
};

inline constexpr CategoryInfo kCategoryInfo[] = {
    {1, 1, "fist_item_panle_lense.png", {204.35f, 72.83f}, "make_up_panle_lanse_%d.png", 10},
    {2, 1, "second_item_panle_pen_-eye-leashes.png", {400, 117}, "make_up_side_panel_eye_liner_%d.png", 8},
    {3, 1, "third_item_panle_eye-brow-pen.png", {574, 128}, "make_view_panle_eye_brow_%d.png", 10},
    {5, 2, "four_item_penle_second_B2.png", {385.03f, 110}, "make_up_eye_shadow_%d.png", 10},
    {6, 2, "four_item_penle_A2.png", {574.68f, 110}, "make_up_eye_shadow_tetoo_%d.png", 10},
    {13, 5, "simple_blush_1.png", {387.08f, 97.69f}, "right_side_panle_bluseh_%d.png", 10},
    {14, 5, "tetoo_blush_1.png", {558.68f, 95.74f}, "right_side_tatoo_%d.png", 10},
    {17, 8, "make_view_hair.png", {253.24f, 82.78f}, "make_up_panel_hair_%d.png", 9},
    {18, 8, "makeup_view_hair-band.png", {529.72f, 84.72f}, "make_up_hair_band_%d.png", 10},
    {19, 9, "make_up_viewearing.png", {246.27f, 84.53f}, "make_up_earing_%d.png", 10},
    {20, 9, "make_view_neckles.png", {509.84f, 87.53f}, "makeup_panle_neckles_%d.png", 10},
};

// The five slots of the right panel, top first; choices 6 and up reuse them.
inline constexpr float kSlotX = 715.5f;
inline constexpr float kSlotY[5] = {868.41f, 748.41f, 638.41f, 528.41f, 418.41f};
inline constexpr engine::Vec2 kRightPanelAt{715.49f, 638.85f};
inline constexpr engine::Vec2 kRightPreviousAt{722.51f, 968.21f};
inline constexpr engine::Vec2 kRightNextAt{722.51f, 328.45f};
inline constexpr float kChoiceScale = 0.8f;

// Where the eyeballs' offset is measured from while the finger moves.
inline constexpr engine::Vec2 kEyeLookOrigin{312, 770};

inline std::string format(const char* pattern, int value)
{
    char name[128];
    std::snprintf(name, sizeof name, pattern, value);
    return name;
}

}  // namespace makeup
