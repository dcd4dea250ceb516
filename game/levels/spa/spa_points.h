// Fixed points of the spa level, in design coordinates of the character layer (the face) or of
// the spa layer (panel and tools), as each name says.
#pragma once

#include "engine/geometry.h"

#include <array>

namespace spa {

using engine::Vec2;

// Where hidden helpers and parked tools wait.
constexpr Vec2 kParked{10000, 10000};

// The pimples sit one unit right and one down from these; their hint circles on them.
constexpr std::array<Vec2, 8> kPimplePoints{{
    {287, 744}, {359, 760}, {453, 750}, {380, 637}, {260, 558}, {330, 450}, {432, 466}, {505, 578},
}};

// Where the cucumber slices settle on the eyes, and the eye zones that catch them (spa layer).
constexpr std::array<Vec2, 2> kEyeTargets{{{280.9727f, 637.4531f}, {470.2617f, 636.0469f}}};
constexpr std::array<Vec2, 2> kEyeZonePoints{{{309.9727f, 637.4531f}, {470.2617f, 636.0469f}}};
// Pick zones of the two slices on the plate.
constexpr std::array<Vec2, 2> kCucumberPickPoints{{{184, 91}, {263, 77}}};

// The face sample points: soaping, painting and washing are measured on them.
constexpr std::array<Vec2, 34> kFacePoints{{
    {271, 725}, {235, 580}, {313, 720}, {342, 751}, {385, 748}, {441, 749}, {297, 527}, {350, 700},
    {417, 718}, {390, 690}, {470, 721}, {379, 646}, {290, 481}, {374, 586}, {337, 587}, {267, 580},
    {303, 563}, {258, 518}, {336, 525}, {321, 450}, {356, 422}, {388, 442}, {413, 434}, {445, 470},
    {455, 505}, {427, 556}, {449, 574}, {489, 567}, {519, 595}, {473, 555}, {484, 521}, {502, 553},
    {509, 711}, {268, 553},
}};

// Where the water drops run after a wash.
constexpr std::array<Vec2, 17> kWaterPoints{{
    {288, 740}, {345, 708}, {406, 738}, {395, 658}, {459, 711}, {495, 739}, {268, 590}, {319, 563},
    {441, 572}, {500, 580}, {488, 521}, {445, 480}, {394, 456}, {324, 482}, {285, 524}, {374, 588},
    {426, 535},
}};

// Stray brow hairs, four left then four right.
constexpr std::array<Vec2, 8> kEyeHairPoints{{
    {278, 697}, {281, 693}, {287, 689}, {278, 693}, {457, 686}, {452, 692}, {470, 692}, {465, 696},
}};
constexpr std::array<Vec2, 2> kBrowCirclePoints{{{307, 687}, {470, 686}}};

// The white dots under the eyes that the eye roller rolls over, and the bursts of each side.
constexpr std::array<Vec2, 2> kWhiteDotPoints{{{280, 604}, {467, 604}}};
constexpr std::array<Vec2, 2> kDarkCircleBurstPoints{{{302, 622}, {475, 629}}};

// Shower hit zone x on pages 1, 2, 4, 5 (y is always 97).
constexpr std::array<float, 4> kShowerZoneX{{454, 447, 441, 435}};
constexpr float kShowerZoneY = 97;

// Spray colliders, as offsets from the touch: page 1, then the other washing pages.
constexpr std::array<Vec2, 6> kPage1Colliders{{
    {-100, -20}, {-220, -150}, {-340, -280}, {-460, -410}, {-580, -540}, {-700, -570},
}};
constexpr std::array<Vec2, 4> kMaskColliders{{{-214, -90}, {-314, -230}, {-414, -370}, {-114, 50}}};

// Offsets of the tools in the hand from the touch.
constexpr Vec2 kSoapOffset{-30, 60};
constexpr Vec2 kShowerOffset{90, -70};
constexpr Vec2 kSprayOffset{-20, 110};
constexpr Vec2 kTowelOffset{0, 100};
constexpr Vec2 kTowelContactOffset{0, 140};
constexpr Vec2 kBrushOffset{-60, 120};
constexpr Vec2 kFoundationOffset{-30, 60};
constexpr Vec2 kRemoverOffset{-60, 120};
constexpr Vec2 kRemoverTipOffset{-105, 220};
constexpr Vec2 kBudOffset{0, 110};
constexpr Vec2 kBudTipOffset{0, 210};
constexpr Vec2 kOilOffset{20, 180};
constexpr Vec2 kCucumberOffset{0, 80};
constexpr Vec2 kRollerOffset{-10, 80};
constexpr Vec2 kRollerContactOffset{-35, 160};
constexpr Vec2 kTweezersOffset{40, 100};
constexpr Vec2 kTweezersTipOffset{60, 183};
constexpr Vec2 kPowderBrushOffset{-30, 90};
constexpr Vec2 kGlitterOffset{-10, 70};
// Where the eraser stamps, from the touch: under a mask brush's tip, under the foundation sponge.
constexpr Vec2 kBrushEraserShift{-90, 185};
constexpr Vec2 kFoundationEraserShift{-30, 45};

}  // namespace spa
