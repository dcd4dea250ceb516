// The spa level (level 2): `Spa_View`.
//
// A large close-up of the princess's face, dirty and blemished, and a tool panel of seven pages at
// the bottom. The child soaps, showers and towels the face, paints on and washes off two masks,
// pops and cleans the pimples, lays cucumbers on the eyes, rolls away the dark circles, plucks the
// stray brow hairs, and finishes with foundation and powder: eighteen tasks. Each finished task
// praises the child (a voice line, a small burst) and makes the next-page arrow pulse; when all
// are done the level celebrates once and the settings panel's next arrow pulses until the child
// moves on.
//
// The scene (what is built and where, paging, hint hand, eyes, completion, back key) is in
// spa_view.cpp; what each tool does under the finger is in spa_tools.cpp, and the paint surface
// and the shower in spa_paint_wash.cpp. The level's whole state is the plain struct `SpaState`,
// which `dump screen` reports field by field.
//
// The character layer is stretched horizontally by 1.1; hit tests between a tool (in the spa
// layer) and a part of the face (in the character layer) compare both boxes in the spa layer's
// space, so what the child sees touching is what counts.
#pragma once

#include "app/screen_state.h"
#include "menus/setting_panel.h"

#include "engine/geometry.h"
#include "engine/layer.h"
#include "engine/particles.h"
#include "engine/render_texture.h"
#include "engine/scene.h"
#include "engine/sprite.h"

#include <array>
#include <string>
#include <vector>

class ParticleSetup;

// Everything the level remembers between touches, by plain names.
struct SpaState {
    static constexpr int kTaskCount = 18;
    static constexpr int kSampleCount = 34;

    int page = 1;                          // tool page shown, 1 to 7
    std::array<bool, kTaskCount> tasks{};  // task i + 1 of the level's list
    bool completed = false;                // the celebration ran
    bool toolTouched = false;              // a tool was taken or a page changed (the hint is gone)

    int bottle = 0;                        // soap bottle selected: 0 none, 1 to 3
    int blueBrush = 0;                     // 0 idle, 1 in the hand, 2 finished
    int creamBrush = 0;
    int foundation = 0;
    bool shower = false;                   // the shower is in the hand
    int towel = 0;                         // 0 idle, 1 in the hand, -1 finished until the next wash
    bool pimpleRemover = false;
    bool cottonBud = false;
    bool eyeRoller = false;
    bool tweezers = false;
    bool powderBrush = false;
    bool cucumber = false;                 // a slice is in the hand
    int cucumberChosen = -1;               // slice 1 or 2 in the hand, 0 placed, -1 none
    bool leftEyeCovered = false;
    bool rightEyeCovered = false;
    std::array<int, 2> sliceOnEye{};       // per slice: 0 on the plate or in the hand, 1 left, 2 right

    bool eyesClosedForStroke = false;      // set by the first move of a stroke that closes them
    bool showerStroke = false;             // the current stroke's first shower move happened
    bool towelStroke = false;              // the panel was hidden for this towel stroke
    bool blueFirstContact = false;         // the blue mask's paint surface is built
    bool creamFirstContact = false;
    bool page5FirstShower = false;         // the page-5 shower pickup has cleared the drops once
    std::array<bool, 2> darkCircleGateClosed{};  // per side: a step is still settling

    int soapedCount = 0;                   // -1 once soaping counted 33 points
    std::array<bool, kSampleCount> soaped{};
    int bubbleCount = 0;                   // bubbles made since the last wash end
    int bubblesWashed = 0;
    int page1ShowerHits = 0;
    int washHits = 0;
    int paintedCount = 0;

    int doneCount() const
    {
        int n = 0;
        for (bool done : tasks) n += done;
        return n;
    }
};

class Spa_View : public engine::Layer, public ScreenState, public SettingPanelOwner {
public:
    static engine::Ptr<Spa_View> create();
    static engine::Ptr<engine::Scene> scene();

    bool init() override;
    void update(float dt) override;
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override;
    void keyBackClicked() override;

    // Timers of the scene.
    void start_touch(float dt = 0);
    void start_keyback(float dt = 0);
    void Start_Sound(float dt = 0);
    void callIndication(float dt = 0);
    void last_vocal(float dt = 0);

    // Hint hand: armed once at construction, hidden for good by the first tool or page change.
    void setIndication(float rotation, float moveTime, float delay, bool flip, engine::Vec2 from,
                       engine::Vec2 to);
    void hideIndication();
    // Eyes closed while a tool works near them, open otherwise.
    void openEye();
    void closeEye();
    // Puts the page-dependent state back (every page change).
    void resetMeth();

    // Tool mechanics.
    void shopBubbleMethod(engine::Vec2 point);
    void RemoveChildBubble(engine::Node* bubble);
    void showerMove(float dt = 0);
    void changeOpacity(float dt = 0);
    void visitRenderTexture();
    void clearRenderTexture();
    void DarkCircleRemove(float dt = 0);
    void DarkCircleRemoveRight(float dt = 0);
    // Re-arm timers of the rubbing sounds.
    void soapMoveSFX(float dt = 0);
    void maskMoveSFX(float dt = 0);
    void towelMoveSFX(float dt = 0);
    void darkCircleMoveSFX(float dt = 0);
    void powderMoveSFX(float dt = 0);
    void showerMoveSFX(float dt = 0);

    nlohmann::json dumpState() const override;
    std::vector<engine::Node*> shareHiddenNodes() override;
    // A tool another finger holds when the settings panel opens or the level is left goes back as
    // if let go (`releaseTool`), as on a page turn.
    void putBackHeldTool() override { releaseTool(); }

    const SpaState& state() const { return m_state; }

    // Soap bubbles each soap keeps on the face; past them the oldest of that soap gives way.
    static constexpr size_t kBubblesPerSoap = 500;
    // Touch stays off this long after a page change, and after a finished task.
    static constexpr float kPageTouchPause = 0.7f;
    static constexpr float kTaskTouchPause = 1.0f;
    static constexpr float kFoundationTouchPause = 0.6f;
    // A page that is not shown waits one panel width beside the screen.
    static constexpr float kPageShift = 786;

protected:
    Spa_View() = default;

private:
    // A rubbing sound that plays once and may play again after its re-arm time.
    struct RubSound {
        unsigned id = 0;
        bool playing = false;
    };

    // Scene building (spa_view.cpp).
    void buildCharacter();
    void buildPanel();
    void buildToolSprites();
    void buildAuxiliarySprites();
    engine::Sprite* addSprite(engine::Node* parent, const std::string& picture, engine::Vec2 at,
                              int z = 0);
    void startBlink();
    void turnPage(bool forward);
    void touchOffFor(float seconds);
    void pulseToolNextButton();
    void parkBottles();

    // Shared helpers (spa_tools.cpp).
    engine::Rect boxInLayer(const engine::Node* node) const;
    engine::Vec2 characterToLayer(engine::Vec2 point) const;
    engine::Vec2 layerToCharacter(engine::Vec2 point) const;
    bool itemTouched(const engine::Node* item) const;
    void playVoice(const std::string& file);
    void playPrompt(const std::string& file, int task);
    void playRub(RubSound& sound, const std::string& file, void (Spa_View::*rearm)(float), float seconds);
    void stopRubSounds();
    void finishTask(int task, bool burst = true, float burstDelay = 0);
    bool randomBit() const;
    void resetSamples();
    void resetWaterDrops();
    void hideWaterDrops();
    int washPageIndex() const;
    void returnTool(engine::Sprite* inHand, engine::Node* item);
    void setHintCircles(int set, bool visible);

    // Touch handling by tool (spa_tools.cpp).
    bool pickUpTool();
    void moveSoap();
    void moveTowel();
    void movePimpleRemover();
    void moveCottonBud();
    void moveCucumber();
    void moveEyeRoller();
    void moveTweezers();
    void movePowderBrush();
    void releaseTool();
    void finishDryingIfDone();
    void finishDarkCircleSide(int side);

    // Paint surface and shower (spa_paint_wash.cpp).
    void movePaint();
    void paintStroke(engine::Vec2 from, engine::Vec2 to, engine::Vec2 shift);
    void finishPainting();
    void pickUpShower();
    void moveShower();
    void washPage1();
    void washMask();
    void washCucumbers();
    void endPage1Wash(bool counted);
    void endMaskWash(const char* praise);
    void endWashCommon();
    engine::Sprite* currentMaskImage() const { return m_maskImage; }

    SpaState m_state;

    // Overlays and the hint hand
    SettingPanel* m_settingPanel = nullptr;
    ParticleSetup* m_particleSetup = nullptr;
    engine::Sprite* m_hintHand = nullptr;
    engine::Vec2 m_hintFrom, m_hintTo;
    float m_hintMoveTime = 0;

    // The face
    engine::Sprite* m_background = nullptr;
    engine::Layer* m_character = nullptr;
    engine::Sprite* m_eyeWhites = nullptr;
    engine::Sprite* m_irises = nullptr;
    engine::Sprite* m_body = nullptr;
    engine::Sprite* m_spots = nullptr;
    engine::Sprite* m_dirt = nullptr;
    engine::Sprite* m_faceDots = nullptr;
    std::array<engine::Sprite*, 2> m_darkCircles{};
    engine::Sprite* m_eyeLashes = nullptr;
    engine::Sprite* m_blinkLids = nullptr;
    engine::Sprite* m_closedLids = nullptr;
    std::array<engine::Sprite*, 8> m_eyeHairs{};
    std::array<engine::Sprite*, 8> m_pimples{};
    engine::Sprite* m_towelHead = nullptr;
    engine::Sprite* m_maskImage = nullptr;
    engine::RenderTexture* m_paintSurface = nullptr;

    // The panel
    engine::Sprite* m_panel = nullptr;
    engine::Sprite* m_nextButton = nullptr;
    engine::Sprite* m_previousButton = nullptr;
    std::array<engine::Layer*, 7> m_pages{};
    std::array<engine::Sprite*, 3> m_bottles{};
    std::array<engine::Sprite*, 4> m_showerItems{};  // pages 1, 2, 4, 5
    std::array<engine::Sprite*, 4> m_towelItems{};
    engine::Sprite* m_blueJar = nullptr;
    engine::Sprite* m_blueBrushItem = nullptr;
    engine::Sprite* m_pimpleRemoverItem = nullptr;
    engine::Sprite* m_cottonBox = nullptr;
    engine::Sprite* m_budItem = nullptr;
    engine::Sprite* m_creamJar = nullptr;
    engine::Sprite* m_creamBrushItem = nullptr;
    engine::Sprite* m_plate = nullptr;
    std::array<engine::Sprite*, 2> m_plateCucumbers{};
    engine::Sprite* m_eyeRollerItem = nullptr;
    engine::Sprite* m_tweezersItem = nullptr;
    engine::Sprite* m_foundationItem = nullptr;
    engine::Sprite* m_powderItem = nullptr;
    engine::Sprite* m_powderBrushItem = nullptr;

    // Tools in the hand
    engine::Sprite* m_soapHand = nullptr;
    engine::Sprite* m_showerHead = nullptr;
    engine::Sprite* m_towel = nullptr;
    engine::Sprite* m_blueBrush = nullptr;
    engine::Sprite* m_creamBrush = nullptr;
    engine::Sprite* m_foundationHand = nullptr;
    engine::Sprite* m_pimpleRemover = nullptr;
    engine::Sprite* m_cottonBud = nullptr;
    std::array<engine::Sprite*, 2> m_cucumbers{};
    engine::Sprite* m_eyeRoller = nullptr;
    engine::Sprite* m_tweezers = nullptr;
    engine::Sprite* m_powderBrush = nullptr;

    // Hit zones, markers and aids
    std::array<engine::Sprite*, SpaState::kSampleCount> m_samples{};
    std::array<engine::Vec2, SpaState::kSampleCount> m_samplePoints{};  // the touch in each sample's space
    std::array<engine::Sprite*, 17> m_waterDrops{};
    engine::Sprite* m_showerZone = nullptr;
    std::array<engine::Sprite*, 2> m_cucumberZones{};
    std::array<engine::Sprite*, 2> m_eyeZones{};
    std::array<engine::Sprite*, 6> m_sprayColliders{};
    engine::Sprite* m_towelContact = nullptr;
    engine::Sprite* m_tip = nullptr;
    engine::Sprite* m_eraser = nullptr;
    std::array<std::array<engine::Sprite*, 8>, 2> m_pimpleCircles{};
    std::array<engine::Sprite*, 2> m_browCircles{};
    std::array<engine::Sprite*, 2> m_whiteDots{};
    engine::ParticleSystem* m_spray = nullptr;
    engine::ParticleSystem* m_oil = nullptr;
    engine::ParticleSystem* m_glitter = nullptr;
    engine::ParticleSystem* m_puff = nullptr;
    std::array<engine::SpriteBatchNode*, 3> m_bubbleBatches{};

    // The touch in the layer's space, and where it was before this event
    engine::Vec2 m_touch, m_previousTouch;

    // Sounds
    unsigned m_voice = 0;
    RubSound m_showerSound, m_towelSound, m_darkCircleSound, m_soapSound, m_powderSound, m_maskSound;
};
