/*
 * Defines the game's shared globals with the values they hold before launch, and the functions
 * that derive from or reset them. The layout factors are computed from `My_ScreenSize` on each
 * call, so they follow it without being stored. Two resets exist: one gives the fresh makeover
 * that launch also sets up, the other repeats the initial values written at the definitions, and
 * the two lists must be kept equal.
 */
#include "app/globals.h"

#include "engine/node.h"

int32_t Which_Level = 0;
int32_t Which_Story = 1;

bool load_mainScreen = false;
bool load_sory4 = false;
bool load_levelScreen = false;
bool load_playArea = false;
bool load_NextPrevios = false;

int32_t music = 1;
int32_t effects = 1;
// Holds only until launch, which writes the stored language or 0.
int32_t LanguageID = 10;
float ScalePixels = 100.0f;

// While this is 0 x 0, `POSX`, `POSY` and `POSS` all return 0.
engine::Size My_ScreenSize{0, 0};
bool isIphone5 = false;
int32_t I5_Height = 0;
bool isMainScreen = false;

int32_t eye_boll_char_make_up = 0;
int32_t eye_liner_char_make_up = 0;
int32_t eye_broew_char_make_up = 0;
int32_t eye_tatoo_shadow_char_make_up = 0;
int32_t manageBlushesTattoo = 0;
int32_t choise_eye_lesh = 0;
int32_t manageEyeLances = 1;
int32_t lip_stick_draw = 0;
int32_t eye_shadow_draw = 0;
int32_t blashes_draw = 0;
int32_t issave_lipstick = 0;
int32_t issave_eye = 0;
int32_t issave_blush = 0;

int32_t HairFlag = 1;
int32_t HairBandFlag = 1;
int32_t EaringFlag = 1;
int32_t NecklessFlag = 1;
int32_t DressFlag = 1;
int32_t TopFlag = 1;
int32_t SkirtFlag = 1;
int32_t LegisFlag = 1;
int32_t SandleFlag = 1;
int32_t WandFlag = 1;

int32_t bgchoise = 0;
int32_t choise_fream = 1;
bool tool_com12[kToolCom12Count] = {};
bool viewCom12 = false;

float POSX()
{
    const float w = My_ScreenSize.width, h = My_ScreenSize.height;
    // The shorter side is measured against 768 and the longer against 1024: 1536 x 2048 gives 2 on
    // both axes. A square uses 1024 for both.
    return w / (w < h ? 768.0f : 1024.0f);
}

float POSY()
{
    const float w = My_ScreenSize.width, h = My_ScreenSize.height;
    return h / (w > h ? 768.0f : 1024.0f);
}

float POSS() { return (POSX() + POSY()) / 2.0f; }

void applyTallScreenLayout(engine::Node& screen, engine::Node& background)
{
    if (!isIphone5) return;
    background.setScaleY(1.3f);
    background.setPositionY(background.getPositionY() + 100);
    // Relative to the current values, unlike the background's scale, so this must run once per
    // screen: a second call would squash to 0.64 and lower by 200.
    screen.setScaleY(screen.getScaleY() * 0.8f);
    screen.setPositionY(screen.getPositionY() - 100);
}

void resetMakeoverState()
{
    bgchoise = 0;
    // Entries 0 and 5 to 19 keep their values; `resetGlobalsToInitial` clears all 20.
    for (int i = 1; i <= 4; ++i) tool_com12[i] = false;
    viewCom12 = false;
    choise_fream = 1;
    DressFlag = 0;
    // The fresh look is not all zeros: hair, top and skirt start at 10, 9 and 10, as at launch.
    HairFlag = 10;
    SandleFlag = 0;
    TopFlag = 9;
    SkirtFlag = 10;
    HairBandFlag = 0;
    EaringFlag = 0;
    NecklessFlag = 0;
    LegisFlag = 0;
    WandFlag = 0;
    eye_boll_char_make_up = 0;
    lip_stick_draw = 0;
    eye_shadow_draw = 0;
    blashes_draw = 0;
    eye_liner_char_make_up = 0;
    manageBlushesTattoo = 0;
    eye_broew_char_make_up = 0;
    eye_tatoo_shadow_char_make_up = 0;
    choise_eye_lesh = 0;
    manageEyeLances = 1;
}

void resetGlobalsToInitial()
{
    Which_Level = 0;
    Which_Story = 1;
    load_mainScreen = load_sory4 = load_levelScreen = load_playArea = load_NextPrevios = false;
    music = 1;
    effects = 1;
    LanguageID = 10;
    ScalePixels = 100.0f;
    My_ScreenSize = engine::Size{0, 0};
    isIphone5 = false;
    I5_Height = 0;
    isMainScreen = false;

    eye_boll_char_make_up = eye_liner_char_make_up = eye_broew_char_make_up = 0;
    eye_tatoo_shadow_char_make_up = manageBlushesTattoo = choise_eye_lesh = 0;
    manageEyeLances = 1;
    lip_stick_draw = eye_shadow_draw = blashes_draw = 0;
    issave_lipstick = issave_eye = issave_blush = 0;

    HairFlag = HairBandFlag = EaringFlag = NecklessFlag = 1;
    DressFlag = TopFlag = SkirtFlag = LegisFlag = SandleFlag = WandFlag = 1;

    bgchoise = 0;
    choise_fream = 1;
    for (bool& done : tool_com12) done = false;
    viewCom12 = false;
}
