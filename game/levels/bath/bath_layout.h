// Where everything of the flower bath stands: the fixed places, sizes and timings its scene and its
// tools share.
//
// Points are design coordinates of the bath layer (768 x 1024, origin bottom left) before the
// layer's tall-screen squash, or of the character layer where the name says so. Times are seconds.
// Only `flower_bath.cpp` and `flower_bath_tools.cpp` include this file.
#pragma once

#include "engine/geometry.h"

#include <array>

namespace bath {

using engine::Vec2;

constexpr int kToolCount = 17;
constexpr int kTaskCount = 15;
constexpr int kLeafCount = 8;
constexpr int kDropCount = 20;
constexpr int kAnchorCount = 33;
constexpr int kBubbleCount = 20;
constexpr int kFoamLayerCount = 3;
constexpr int kPageCount = 5;

// Where carried objects wait while nobody uses them.
constexpr Vec2 kParked{10000, 10000};
// A drop beyond this x has been parked by a towel.
constexpr float kParkedDropX = 800;

// Tall-screen offsets.
constexpr float kI5Height = 44;

// Tools: panel place, page, tag base.
constexpr int kToolTagBase = 1000;
constexpr std::array<Vec2, kToolCount> kToolPlaces{{
    {210, 86},  {440, 112}, {520, 111}, {597, 110},  // page 1
    {170, 75},  {389, 75},  {611, 75},               // page 2
    {138, 124}, {242, 123}, {347, 124}, {472, 185}, {641, 91},  // page 3
    {201, 130}, {401, 169}, {608, 78},               // page 4
    {125, 79},  {523, 69},                           // page 5
}};
// First and last tool of each page.
constexpr std::array<std::array<int, 2>, kPageCount> kPageTools{{{1, 4}, {5, 7}, {8, 12}, {13, 15}, {16, 17}}};
// Where some tool icons go back to when put down (not always their first place).
constexpr Vec2 kDusterRest{229, 66};
constexpr Vec2 kPageThreeTowelRest{588, 77};
constexpr Vec2 kHeadTowelRest{515, 75};

// Where the held dryer's hot air comes out, in its picture: the nozzle, which points left and a
// little down from the grip towards her hair.
constexpr Vec2 kDryerAirAt{8, 1800};

// Page arrows.
constexpr int kPreviousArrowTag = 5001;
constexpr int kNextArrowTag = 5002;
constexpr Vec2 kArrowMenuPoint{384, 180};
// Between the two arrows' centres: each stands whole inside the frame, where the spa has its own.
constexpr float kArrowCentreDistance = 675;

// Pick-up zones of the shower and the towel, on page 3 and on page 4.
constexpr Vec2 kShowerZonePage3{491, 45};
constexpr Vec2 kTowelZonePage3{640, 97};
constexpr Vec2 kShowerZonePage4{410, 31};
constexpr Vec2 kTowelZonePage4{608, 81};

// Flower picks (above their pads) and the floating flowers of each colour (blue, yellow, red).
constexpr std::array<Vec2, 3> kFlowerPickPlaces{{{180, 132}, {379, 132}, {582, 132}}};
constexpr std::array<Vec2, 6> kBlueFlowers{{{80, 265}, {94, 351}, {367, 215}, {510, 225}, {682, 349}, {687, 243}}};
constexpr std::array<Vec2, 5> kYellowFlowers{{{87, 294}, {109, 380}, {366, 201}, {671, 337}, {658, 224}}};
constexpr std::array<Vec2, 5> kRedFlowers{{{122, 237}, {98, 340}, {445, 189}, {650, 355}, {677, 291}}};

// Candles in colour pairs (green, yellow, blue); y of candles and flames without the tall offset.
struct CandlePair {
    const char* art[2];
    Vec2 candles[2];
    Vec2 flames[2];
    Vec2 sparkles[2];
};
constexpr std::array<CandlePair, 3> kCandlePairs{{
    {{"fb_greencandel1.png", "fb_greencandel2.png"}, {{61, 643}, {183, 664}}, {{68, 731}, {189, 752}},
     {{54, 583}, {193, 640}}},
    {{"fb_yellowcandel1.png", "fb_yellowcandel2.png"}, {{720, 643}, {661, 630}}, {{727, 733}, {667, 720}},
     {{564, 647}, {625, 617}}},
    {{"fb_bluecandel1.png", "fb_bluecandel2.png"}, {{129, 627}, {607, 664}}, {{135, 716}, {614, 754}},
     {{677, 582}, {131, 613}}},
}};
constexpr float kCandleTallOffset = 2.5f * kI5Height;
constexpr int kFlameFrames = 12;
constexpr float kFlameFrameDelay = 0.2f;

// Character layer.
constexpr Vec2 kLensHome{378, 673};
constexpr std::array<Vec2, kLeafCount> kLeafPlaces{{
    {301, 516}, {479, 406}, {513, 529}, {226, 417}, {256, 763}, {502, 681}, {463, 819}, {331, 852}}};
constexpr std::array<float, kLeafCount> kLeafTurns{{0, 0, -120, 80, 80, -150, -120, 0}};
constexpr std::array<Vec2, kDropCount> kDropHomes{{
    {216, 682}, {288, 785}, {275, 839}, {332, 757}, {355, 856}, {534, 388}, {490, 579},
    {509, 705}, {497, 787}, {445, 515}, {460, 386}, {238, 576}, {277, 515}, {230, 484},
    {235, 410}, {474, 478}, {461, 839}, {242, 736}, {234, 375}, {305, 850}}};
// The head towel counts as placed when the wet box meets this rectangle of the character layer.
constexpr engine::Rect kHeadTowelTarget{216, 727, 100, 100};
// The held head towel's cloth, its centre and width, and the visible part of the towel wrapped
// on her head (left, bottom, width, height): fractions of their pictures, as the content generator
// draws them. Within this many units of the target the box draws the cloth towards her head.
constexpr Vec2 kHeadTowelClothCentre{0.344f, 0.824f};
constexpr float kHeadTowelClothWidth = 0.6f;
constexpr engine::Rect kWrappedTowelPart{0.183f, 0.319f, 0.611f, 0.523f};
constexpr float kHeadTowelGlide = 120;

// Foam anchors (the first twenty also carry the bubble emitters).
constexpr std::array<Vec2, kAnchorCount> kFoamAnchors{{
    {495, 440}, {550, 440}, {489, 500}, {537, 501}, {511, 559}, {506, 624}, {500, 682},
    {489, 746}, {450, 788}, {392, 801}, {333, 800}, {278, 772}, {252, 716}, {243, 660},
    {245, 598}, {280, 548}, {228, 527}, {275, 484}, {211, 469}, {251, 425}, {192, 411},
    {226, 368}, {480, 383}, {550, 381}, {577, 334}, {519, 322}, {281, 829}, {333, 859},
    {395, 855}, {462, 838}, {475, 556}, {357, 748}, {423, 748}}};
// Foam is painted only strictly between these x.
constexpr float kFoamMinX = 230;
constexpr float kFoamMaxX = 700;
// Each foam layer holds at most this many blobs: beyond it new foam would only stack on foam
// already there, and the frame cost would grow for as long as a child keeps rubbing.
constexpr int kFoamLayerCapacity = 500;
constexpr unsigned char kAnchorPlain = 255;
constexpr unsigned char kAnchorConditioned = 253;

// Sparkle points.
constexpr Vec2 kHairSparkle{378, 774};
constexpr Vec2 kTopSparkle{391, 867};
constexpr Vec2 kTubSparkle{398, 267};
constexpr Vec2 kBlinkOverTub{385, 354};

// Thresholds.
constexpr int kWetDropsToFinish = 20;
constexpr int kCountedAnchorsForSparkle = 20;
constexpr int kDryerMoves = 250;
constexpr int kMaskStep = 15;

// Sound windows.
constexpr float kShampooWindow = 1.56f;
constexpr float kShowerWindow = 2.55f;
constexpr float kTowelWindow = 0.7f;
constexpr float kDryerWindow = 3.54f;

}  // namespace bath
