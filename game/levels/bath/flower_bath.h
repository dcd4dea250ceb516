// Level 1, the flower bath: `Flower_Bath`.
//
// The princess sits in a tub in front of candles; seventeen tools come five pages at a time on a
// panel at the bottom: a feather duster for the leaves, three candle pairs, three flowers for the
// water, three shampoo bottles, a shower and a towel, then conditioner, rinse and towel, a dryer
// and a head towel. Each finished task sets one of fifteen flags; when all are set the level
// celebrates once and the settings panel's next button pulses. The level never leaves by itself:
// the back key and the settings panel's home button lead to the level screen.
//
// flower_bath.cpp builds the scene, the panel and its pages, the resets, the eyes, the completion
// check and the praise voice; flower_bath_tools.cpp holds what each tool does under the finger.
// The router opens this screen for `Which_Level` 1; `dump screen` reports `FlowerBathState`.
#pragma once

#include "app/screen_state.h"
#include "levels/bath/bath_layout.h"
#include "menus/setting_panel.h"

#include "engine/layer.h"
#include "engine/menu.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/sprite.h"

#include <array>
#include <string>
#include <vector>

class HintAnimation;
class ParticleSetup;

// A sound that restarts at most once per window while a tool is in use.
struct SoundWindow {
    bool active = false;
    unsigned sound = 0;
};

// Everything the level counts and remembers besides its nodes.
struct FlowerBathState {
    int page = 1;
    int current_tool = 0;
    bool arrow_lock = false;
    // Task flags 1 to 15 at index 0 to 14; never cleared while the scene lives.
    std::array<bool, bath::kTaskCount> tasks{};
    bool celebrated = false;

    int praise_index = 0;
    unsigned praise_sound = 0;
    unsigned flower_prompt_sound = 0;
    unsigned candle_prompt_sound = 0;
    // Any other voice line: the leaf, shampoo and completion lines.
    unsigned voice_sound = 0;
    unsigned comb_sound = 0;

    // Taps on the green, yellow and blue candle tools; odd means lit.
    std::array<int, 3> candle_taps{};
    // 1 while a leaf can still be swept off.
    std::array<bool, bath::kLeafCount> leaf_flags{};
    // Foam blobs made since the last full rinse; also the tag of the next blob.
    int foam_blob_count = 0;
    int counted_anchor_count = 0;
    std::array<bool, bath::kAnchorCount> anchor_counted{};
    // The foam layer (0 to 2) a blob about to be removed belongs to.
    int chosen_foam_layer = 0;
    // The picture each foam layer paints with, set by the bottle picked up.
    std::array<std::string, bath::kFoamLayerCount> foam_pictures{"Fb_foam1.png", "Fb_foam1.png",
                                                                  "Fb_foam1.png"};
    std::array<bool, bath::kDropCount> drop_flags{};
    int wet_drop_count = 0;
    int wipe_count = 0;
    int dryer_move_count = 0;
    bool head_towel_placed = false;

    SoundWindow shampoo_rub, shower, towel_rub, dryer;

    // The current touch in the bath layer's space and in the character layer's space.
    engine::Vec2 scene_point;
    engine::Vec2 character_point;
};

class Flower_Bath : public engine::Layer, public ScreenState, public SettingPanelOwner {
public:
    static engine::Ptr<Flower_Bath> create();
    // A scene holding one new flower bath.
    static engine::Ptr<engine::Scene> scene();

    bool init() override;
    void Create_Character();
    void CreateBottomPanel();
    void PanelEntryEffect();

    // Page arrows, and the timer that lets them work again 1.0 s after a press.
    void onClickNextPrevious(engine::Node* button);
    void setAllowedClick(float dt = 0);

    // Resets on a page change.
    void reset_all_thing();
    void Reset_Action();
    void Reset_Water();

    // The princess's eyes.
    void EyeBlink();
    void Stop_Eyeblink();
    void DoEyeRotation();
    void StopEyeRotation();

    // Completion check, praise line and the tap click.
    void view_complete(float dt = 0);
    void play_appreciation_vocal(float dt = 0);
    // Stops every voice line that may still speak, so that a new one is heard alone.
    void stopVoiceLines();
    void TapSound();

    // Touch off now and on again after `seconds` (a pending switch-on is replaced).
    void Set_Touch_Enabled(float seconds);
    void TouchOn(float dt = 0);
    void TouchOff(float dt = 0);
    void EnabledKeyBack(float dt = 0);
    void keyBackClicked() override;

    // Tools under the finger (flower_bath_tools.cpp).
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override;
    void Towel_Clean_Action();
    // A tool still in the hand when the page turns, the settings panel opens or the level is left
    // (another finger did it) goes back where it belongs as if let go, and its sound stops; a
    // picked-up bottle is put down too.
    void putBackHeldTool() override;
    void bubble_remove();
    void bubble_remove_next_previous();
    void RemoveChildBubble(engine::Node* blob);
    void stop_particle(float dt = 0);
    void shampoo_sound(float dt = 0);
    void shower_sound(float dt = 0);
    void towel_sound(float dt = 0);
    void dryer_sound(float dt = 0);

    nlohmann::json dumpState() const override;
    std::vector<engine::Node*> shareHiddenNodes() override;

    const FlowerBathState& state() const { return m_state; }
    // Tool n (1 to 17) and the page arrows, for hosts and tests that drive the level.
    engine::Sprite* getTool(int number) const { return tool(number); }
    engine::MenuItemImage* getNextArrow() const { return m_nextArrow; }
    engine::MenuItemImage* getPreviousArrow() const { return m_previousArrow; }
    // Foam blobs on screen, over the three foam layers.
    int foamBlobsOnScreen() const;

protected:
    Flower_Bath() = default;

private:
    // Scene parts built by `init`.
    void createWaters();
    void createFloatingFlowers();
    void createCandles();
    void createCarriedObjects();
    void createPickUpZones();
    void applyTallScreenLayout();

    // Page change helpers.
    void showPageTools();
    void enterPageAfterNext();
    void enterPageAfterPrevious();

    // Touch helpers (flower_bath_tools.cpp).
    void readTouch(const std::vector<engine::Touch*>& touches);
    // What the finger's lifting does to the tool in the hand on the current page.
    void letGoOfTool();
    engine::Sprite* tool(int number) const { return m_tools[number - 1]; }
    bool hitsTool(int number) const;
    bool hitsZone(engine::Sprite* zone) const;
    void beganOnPage1(int number);
    void beganOnPage2(int number);
    void beganOnShampoo(int number);
    void beganOnBottle(int number);
    void pickUpInHand(int number);
    void pickUpShower(int number);
    void pickUpTowel(int number);
    void moveDuster();
    void moveFlower();
    void moveShampoo();
    void moveShower();
    void moveConditioner();
    void moveRinse();
    void moveDryer();
    void moveHeadTowel();
    void holdHeadTowel(engine::Vec2 finger);
    void tapCandles(int pair);
    void finishTask(int task, engine::Vec2 sparkle, float checkDelay = 0.2f);
    void sparkleOnce(int task, engine::Vec2 point);
    void putShowerBack(int number);
    void putTowelBack(int number);
    void openWindow(SoundWindow& window, const char* file, float seconds,
                    void (Flower_Bath::*callback)(float));
    void closeWindow(SoundWindow& window, void (Flower_Bath::*callback)(float));
    void dripDrop(engine::Sprite* drop);
    engine::Rect wetBox() const { return m_wetBox->boundingBox(); }

    FlowerBathState m_state;

    // Scene nodes (owned by the layer tree).
    engine::Sprite* m_flowerHitZone = nullptr;
    engine::Sprite* m_showerZone = nullptr;
    engine::Sprite* m_towelZone = nullptr;
    engine::Sprite* m_background = nullptr;
    engine::Sprite* m_plainWater = nullptr;
    // Blue, yellow and red water.
    std::array<engine::Sprite*, 3> m_waters{};
    std::array<std::vector<engine::Sprite*>, 3> m_floatingFlowers;
    std::array<engine::Sprite*, 6> m_candles{};
    std::array<engine::Sprite*, 6> m_flames{};
    std::array<engine::Sprite*, 3> m_flowerPicks{};
    engine::Sprite* m_rubbingHand = nullptr;
    std::array<engine::Node*, bath::kFoamLayerCount> m_foamLayers{};
    std::array<engine::Sprite*, bath::kAnchorCount> m_anchors{};
    std::array<engine::ParticleSystem*, bath::kBubbleCount> m_bubbles{};
    std::array<engine::ParticleSystem*, 2> m_waves{};
    engine::Sprite* m_towelInHand = nullptr;
    engine::Sprite* m_headTowelInHand = nullptr;
    engine::Sprite* m_duster = nullptr;
    engine::ParticleSystem* m_showerSpray = nullptr;
    engine::Sprite* m_dryer = nullptr;
    engine::Sprite* m_showerHead = nullptr;

    // Character layer and the princess.
    engine::Layer* m_character = nullptr;
    engine::Sprite* m_lenses = nullptr;
    engine::Sprite* m_openEyes = nullptr;
    engine::Sprite* m_closedEyes = nullptr;
    engine::Sprite* m_hair = nullptr;
    engine::Sprite* m_conditionerMask = nullptr;
    std::array<engine::Sprite*, bath::kDropCount> m_drops{};
    engine::Sprite* m_headTowel = nullptr;
    std::array<engine::Sprite*, bath::kLeafCount> m_leaves{};
    engine::Sprite* m_dusterTip = nullptr;
    engine::Sprite* m_wetBox = nullptr;
    engine::Vec2 m_lensHome = bath::kLensHome;

    // Panel.
    engine::Sprite* m_mainPanel = nullptr;
    engine::Menu* m_arrowMenu = nullptr;
    engine::MenuItemImage* m_previousArrow = nullptr;
    engine::MenuItemImage* m_nextArrow = nullptr;
    engine::Layer* m_toolLayer = nullptr;
    std::array<engine::Sprite*, bath::kToolCount> m_tools{};

    // Overlays.
    HintAnimation* m_hint = nullptr;
    ParticleSetup* m_sparkles = nullptr;
    SettingPanel* m_settingPanel = nullptr;
};
