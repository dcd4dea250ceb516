// The makeup level (level 3): `Makeup_view`.
//
// The princess's face fills the screen. A bottom panel pages through nine groups of tools; tapping
// a tool opens a right-hand panel with its choices, and tapping a choice changes the character at
// once and writes the makeover globals that the dress-up and photo levels rebuild her from. Four
// tools are dragged instead of tapped: the lipsticks, the eye-shadow applicator and the blush brush
// rub colour in (their cleaners take it off), and the false lashes are dropped onto the eyes.
//
// Painting never draws colour: each painted area has a colour layer that already shows the new
// colour, and above it a full-frame render texture (the cover) holding a picture of the look
// before. Rubbing erases the cover under the brush. The painted lips, eye shadow and blush leave
// the level as pictures in the writable folder, written when the settings panel leaves the level
// by its home button or forwards (`leavingByPanel`, `save_image`) and read back when the level is
// entered again.
//
// Files: makeup_view.cpp builds the scene and runs the taps, completion and leaving;
// makeup_choices.cpp applies the choices, runs the right panel, praise and bursts; makeup_tools.cpp
// holds the dragged tools, the covers, the check points and the saved pictures.
// Main thread only; everything the screen keeps is in `state()` (what `dump screen` reports) and
// in the nodes it owns through its tree.
#pragma once

#include "app/screen_state.h"
#include "effects/particle_setup.h"
#include "menus/setting_panel.h"

#include "engine/layer.h"
#include "engine/particles.h"
#include "engine/render_texture.h"
#include "engine/scene.h"
#include "engine/sprite.h"

#include <array>
#include <string>
#include <vector>

// The tool in the child's hand while a finger drags; at most one at a time.
enum class MakeupDrag {
    None,
    SimpleLipstick,
    TattooLipstick,
    FalseLashes,
    LashRemover,
    Blush,
    BlushCleaner,
    SimpleLipCleaner,
    TattooLipCleaner,
    EyeShadowBrush,
    EyeShadowCleaner,
};

// The level's own state, by the names `dump screen` reports.
struct MakeupState {
    int current_page = 1;      // bottom tool page, 1..9
    int current_category = 0;  // category code whose choices the right panel shows
    int last_applied_choice = 0;
    std::array<int, 23> panel_open{};  // by category code 1..22

    // The choice index last tapped in each category.
    int chosen_lens = 0, chosen_eyeliner = 0, chosen_brows = 0, chosen_eye_shadow = 0,
        chosen_eye_shadow_tattoo = 0, chosen_hair = 0, chosen_hair_band = 0, chosen_jewellery = 0,
        chosen_blush = 0, chosen_blush_tattoo = 0, chosen_lash_colour = 0;

    int eye_shadow_colour = 1;          // applied by the next eye-shadow stroke
    int blush_colour = 1;               // the blush last applied
    int simple_lipstick_colour = 100;   // 100: none yet
    int tattoo_lipstick_colour = 100;
    int hair_chosen = 0;                // 10 once a hair style is applied

    // The thirteen tasks of the level.
    struct Marks {
        bool lens = false, eyeliner = false, brows = false, eye_shadow_tattoo = false, hair = false,
             necklace = false, blush_tattoo = false, hair_band = false, false_lashes = false,
             simple_lipstick = false, tattoo_lipstick = false, blush = false, eye_shadow = false;
        bool all() const
        {
            return lens && eyeliner && brows && eye_shadow_tattoo && hair && necklace &&
                   blush_tattoo && hair_band && false_lashes && simple_lipstick &&
                   tattoo_lipstick && blush && eye_shadow;
        }
    } marks;

    // Categories whose first choice says a voice line of its own.
    struct FirstTime {
        bool eyeliner = false, brows = false, eye_shadow_tattoo = false, blush_tattoo = false,
             hair = false, ear_rings = false, necklace = false;
    } first_time;

    bool appreciation_lock = false;  // on for 2 s after an appreciation started
    unsigned voice_id = 0;           // the last voice line, so it can be stopped
    bool complete = false;

    // Dragged tools.
    MakeupDrag drag = MakeupDrag::None;
    int simple_lipstick_touched = 0, tattoo_lipstick_touched = 0;  // 1..8, 0 none
    int lash_kind_dragged = 0;                                     // 5, 6, 7 while a lash is dragged
    bool simple_lips_praised = false, tattoo_lips_praised = false, blush_praised = false,
         eye_shadow_praised = false, first_blush_drawn = false, eye_shadow_removal_done = false,
         eye_shadow_stroke_started = false;
};

class Makeup_view : public engine::Layer, public ScreenState, public SettingPanelOwner {
public:
    static engine::Ptr<Makeup_view> create();
    // A scene holding one new makeup level.
    static engine::Ptr<engine::Scene> scene();

    bool init() override;
    void update(float dt) override;
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override;
    void keyBackClicked() override;

    // Timers: touch on, back key on, the opening voice line, the appreciation lock off.
    void TouchEnable(float dt = 0);
    void KeyPadEnable(float dt = 0);
    void starting_vocal(float dt = 0);
    void Manage_sound(float dt = 0);

    // Applies choice `choice` of the current category to `sprite`, or reverts it when it is the
    // choice applied last.
    void texchar_change(engine::Sprite* sprite, int choice);
    void applyChoice(engine::Sprite* sprite, int choice);  // texchar_change without the cache tidy
    // Clears every panel-open flag but `category`'s and forgets the last applied choice.
    void value_reset(int category);
    void right_side_panel_come();
    void next_prv_btn_manage();
    void next_prv_btn_hide();
    void all_right_side_tool_hide();
    void right_side_penle_img_scaleing(engine::Sprite* sprite);
    void right_side_penle_img_scale(engine::Sprite* sprite);
    // Folds every page away and unfolds `page` in 0.3 s.
    void selected_effect_stop_action(engine::Node* page);
    // A random praise (one in ten is silent); ignored while the lock is on.
    void Open_LevelComplete2();
    // Each plays the chime and adds a new tool burst to the scene; the caller places it.
    engine::ParticleSystem* tool_complet_partical();
    engine::ParticleSystem* complition_paritlc_2();
    // The eyeballs follow the finger a little, and go back.
    void DoEyeRotation(engine::Vec2 touch);
    void StopEyeRotation();

    // Painting (makeup_tools.cpp).
    void rander_texture(int colour);
    void fist_time_go_bhase_Draw();
    void remove_lipst();
    void remove_eye_shadow_work();
    void check_lipstic_point();
    void second_lipstik_complitoin();
    void complet_blushes();
    void chek_eye_leshes_complet();
    // Writes every painted picture whose area has been drawn (see makeup_tools.cpp).
    void save_image();
    // A tool another finger drags when the settings panel opens or the level is left goes back as
    // if let go (`endDrag`); a touch on the level itself already ends the drag.
    void putBackHeldTool() override;

    // SettingPanelOwner: the level's own panels stay out of the share picture; leaving by the
    // home button or forwards saves the paint waiting to be saved (the dress-up level wears it).
    std::vector<engine::Node*> shareHiddenNodes() override;
    void leavingByPanel(PanelExit exit) override;

    nlohmann::json dumpState() const override;
    const MakeupState& state() const { return m_state; }

    // The saved pictures, in the writable folder.
    static constexpr const char* kLipsPicture = "imageMackUpLipsticaaa.png";
    static constexpr const char* kEyeShadowPicture = "imageMackUpeyeshadow.png";
    static constexpr const char* kBlushPicture = "imageMackUpblush.png";
    static constexpr const char* kBlushTempPicture = "imageMackUpblush_temp.png";
    static constexpr int kPageCount = 11;
    static constexpr int kLastToolPage = 9;

protected:
    Makeup_view() = default;

private:
    // A cleaner station of a tool page: bottle, its shadow and the pad.
    struct CleanerStation {
        engine::Sprite* bottle = nullptr;
        engine::Sprite* shadow = nullptr;
        engine::Sprite* pad = nullptr;
    };
    // One category of the right panel: its bottom tool and its choices.
    struct Category {
        engine::Sprite* tool = nullptr;
        std::vector<engine::Sprite*> choices;
    };

    // Scene building (makeup_view.cpp).
    void buildCharacter();
    void buildBottomPanel();
    void buildRightPanel();
    engine::Layer* makePage(int page);
    CleanerStation addCleanerStation(engine::Layer* page);
    engine::Sprite* addSprite(engine::Node* parent, const std::string& picture, engine::Vec2 at, int z);

    // Taps (makeup_view.cpp; choosing in makeup_choices.cpp).
    bool tapPageButtons(engine::Vec2 p);
    bool tapRightGroupButtons(engine::Vec2 p);
    bool tapTools(engine::Vec2 p);
    bool tapChoices(engine::Vec2 p);
    void openCategory(int code);
    void choose(int code, int choice);
    void playFirstTimeLine(bool& flag, const char* line);
    void placeBurst(engine::ParticleSystem* burst, engine::Vec2 at);
    void celebrate();
    void leaveToLevelScreen();

    // Dragged tools (makeup_tools.cpp).
    void buildPaintLayers();
    void buildCheckPoints();
    void readBackSavedPictures();
    bool beginDrag(engine::Vec2 p);
    void moveDrag(engine::Vec2 p, engine::Vec2 previous);
    void endDrag();
    void takeLipSnapshot();
    void takeEyeShadowSnapshot();
    void drawBlushCoverBase();
    void paintStroke(engine::RenderTexture* cover, engine::Sprite* brush, engine::Vec2 t,
                     engine::Vec2 p, engine::Vec2 offset, bool moveCursor);
    // Marks the unmarked points under the brush; returns how many it marked.
    int markPoints(std::vector<engine::Sprite*>& points, const engine::Sprite* brush);
    static void unmarkPoints(std::vector<engine::Sprite*>& points);
    static bool allMarked(const std::vector<engine::Sprite*>& points);
    void returnDraggedLash();
    void cleanerPressed(CleanerStation& station);
    void cleanerReleased(CleanerStation& station);
    CleanerStation* stationOfPage(int page);
    // Draws `layers` into a full-frame picture and saves it; `cutOut`, when given, is erased from it.
    void saveOnePicture(const char* name, const std::vector<engine::Node*>& layers, engine::Sprite* cutOut = nullptr);

    MakeupState m_state;
    engine::Vec2 m_touchPoint;
    engine::Vec2 m_eyeCentre{372.11f, 533};

    SettingPanel* m_settingPanel = nullptr;
    ParticleSetup* m_burst = nullptr;

    // The character and its layers.
    engine::Layer* m_character = nullptr;
    engine::Sprite* m_background = nullptr;
    engine::Sprite* m_whites = nullptr;
    engine::Sprite* m_eyeShadowBase = nullptr;
    engine::Sprite* m_lipBase = nullptr;
    engine::Sprite* m_eyeballs = nullptr;
    engine::Sprite* m_blushColour = nullptr;
    engine::Sprite* m_blushTattoo = nullptr;
    engine::Sprite* m_body = nullptr;
    engine::Sprite* m_cheekShade = nullptr;
    engine::Sprite* m_hair = nullptr;
    engine::Sprite* m_eyeShadowTattoo = nullptr;
    engine::Sprite* m_eyeliner = nullptr;
    engine::Sprite* m_falseLashes = nullptr;
    engine::Sprite* m_lashTarget = nullptr;
    engine::Sprite* m_eyebrows = nullptr;
    engine::Sprite* m_lipColourA = nullptr;
    engine::Sprite* m_lipColourB = nullptr;
    engine::Sprite* m_hairBand = nullptr;
    engine::Sprite* m_necklace = nullptr;
    engine::Sprite* m_earRings = nullptr;
    engine::Sprite* m_eyeShadowColour = nullptr;
    engine::Sprite* m_eyeShadowPlaceholder = nullptr;

    // Covers, their temporary copies, brushes, check points and the cleaner cursor.
    engine::RenderTexture* m_lipCover = nullptr;
    engine::RenderTexture* m_lipTemp = nullptr;
    engine::RenderTexture* m_eyeShadowCover = nullptr;
    engine::RenderTexture* m_eyeShadowTemp = nullptr;
    engine::RenderTexture* m_blushCover = nullptr;
    engine::Sprite* m_lipBrush = nullptr;
    engine::Sprite* m_eyeShadowBrush = nullptr;
    engine::Sprite* m_blushBrush = nullptr;
    engine::Sprite* m_lipCleanerBrush = nullptr;
    engine::Sprite* m_eyeShadowCleanerBrush = nullptr;
    engine::Sprite* m_blushCleanerBrush = nullptr;
    std::vector<engine::Sprite*> m_lipPoints, m_blushPoints, m_eyeShadowPoints;
    engine::Sprite* m_cleanerCursor = nullptr;
    engine::Sprite* m_lipsIndicator = nullptr;
    engine::Sprite* m_lashIndicator = nullptr;

    // The bottom panel.
    engine::Sprite* m_mainPanel = nullptr;
    engine::Sprite* m_previousButton = nullptr;
    engine::Sprite* m_nextButton = nullptr;
    std::array<engine::Layer*, kPageCount + 1> m_pages{};  // by page number 1..11
    std::array<CleanerStation, kPageCount + 1> m_stations{};
    engine::Sprite* m_shadowCompactBase = nullptr;   // page 2
    engine::Sprite* m_shadowApplicator = nullptr;
    engine::Sprite* m_tattooCompactBase = nullptr;
    engine::Sprite* m_tattooStar = nullptr;
    std::array<engine::Sprite*, 3> m_dishLashes{};   // page 3, kinds 5, 6, 7
    std::array<engine::Sprite*, 3> m_dragLashes{};
    std::array<engine::Vec2, 3> m_dishPoints{};
    std::array<engine::Sprite*, 8> m_lashColours{};  // page 4
    std::array<engine::Sprite*, 8> m_simpleLipsticks{}, m_simpleLipShadows{};  // page 6
    std::array<engine::Sprite*, 8> m_tattooLipsticks{}, m_tattooLipShadows{};  // page 7

    // The right panel.
    engine::Layer* m_rightLayer = nullptr;
    engine::Sprite* m_rightPanel = nullptr;
    engine::Sprite* m_rightPrevious = nullptr;
    engine::Sprite* m_rightNext = nullptr;
    std::array<Category, 23> m_categories{};  // by category code 1..22
};
