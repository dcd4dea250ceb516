// The game's shared state: plain globals that every screen reads and writes directly.
//
// They hold everything that outlives a screen (current level and story page, routing flags,
// music and sound switches, the makeover choices, the photo choices) and live for the whole
// process; nothing of it is persisted. Integers are 32-bit signed, flags one byte (0 or 1). The
// layout factors `POSX` / `POSY` follow from `My_ScreenSize`, which launch fixes at 768 x 1024, so
// they are exactly 1 and design coordinates are engine coordinates.
//
// Only the main thread touches them.
#pragma once

#include "engine/geometry.h"

#include <cstdint>

// Current level: 1 flower bath, 2 spa, 3 makeup, 4 dress-up, 5 photo; 0 on the home screen.
extern int32_t Which_Level;
// Current story page, 1 to 4.
extern int32_t Which_Story;

// One-shot routing requests, read and cleared by the loading screen's router.
extern bool load_mainScreen;
extern bool load_sory4;
extern bool load_levelScreen;
extern bool load_playArea;
extern bool load_NextPrevios;

// Music and sound-effect switches: 1 on, 0 off.
extern int32_t music;
extern int32_t effects;
// Column of the localisation table.
extern int32_t LanguageID;
// Vertical share of the running scene requested by the host's banner, in percent.
extern float ScalePixels;

// Layout basis and device class, fixed at launch.
extern engine::Size My_ScreenSize;
extern bool isIphone5;
extern int32_t I5_Height;
// Set once the level screen has been shown.
extern bool isMainScreen;

// Makeup choices (0 = the starting look or none).
extern int32_t eye_boll_char_make_up;
extern int32_t eye_liner_char_make_up;
extern int32_t eye_broew_char_make_up;
extern int32_t eye_tatoo_shadow_char_make_up;
extern int32_t manageBlushesTattoo;
extern int32_t choise_eye_lesh;
extern int32_t manageEyeLances;
// Last colour painted of each kind; non-zero means its saved picture is shown by later scenes.
extern int32_t lip_stick_draw;
extern int32_t eye_shadow_draw;
extern int32_t blashes_draw;
// 1 = a new painting of that kind waits to be saved when the makeup level is left.
extern int32_t issave_lipstick;
extern int32_t issave_eye;
extern int32_t issave_blush;

// Wardrobe and accessories.
extern int32_t HairFlag;
extern int32_t HairBandFlag;
extern int32_t EaringFlag;
extern int32_t NecklessFlag;
extern int32_t DressFlag;
extern int32_t TopFlag;
extern int32_t SkirtFlag;
extern int32_t LegisFlag;
extern int32_t SandleFlag;
extern int32_t WandFlag;

// Photo level.
extern int32_t bgchoise;
extern int32_t choise_fream;
constexpr int kToolCom12Count = 20;
extern bool tool_com12[kToolCom12Count];
// Set when the makeup, dress-up or photo level completes.
extern bool viewCom12;

// Layout factors: a design point (x, y) is placed at (x * POSX(), y * POSY()).
float POSX();
float POSY();
// The uniform scale (POSX() + POSY()) / 2.
float POSS();

namespace engine {
class Node;
}
// The tall-screen layout most screens apply at the end of `init`: the background stretched to 1.3
// and raised by 100, the screen's layer squashed to 0.8 and lowered by 100. Nothing without
// `isIphone5`.
void applyTallScreenLayout(engine::Node& screen, engine::Node& background);

// Restores the fresh makeover (opening the home screen, entering level 1 or 2). Leaves the
// issave_* flags alone.
void resetMakeoverState();

// Every global back to its value before launch (a new process); the runner's `relaunch`.
void resetGlobalsToInitial();
