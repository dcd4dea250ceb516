// Level 5, the photo shoot: `view_6_camara`.
//
// The princess dressed and made up in the earlier levels stands in front of one of three
// backgrounds. Four buttons on the right edge open the background chooser, the companion chooser
// (a prince, a rabbit or a fairy), the effects panel (six particle effects switched by icons) and
// take the photo. Choosing a background rebuilds the whole scene with the new set. The photo is
// drawn from the background, the companions, the princess and the effects only, saved as
// "popup_save.png" in the writable folder and shown framed in a popup with a close and a share
// button. The level counts four tasks in `tool_com12` entries 1 to 4 (background, companion,
// effect, photo closed); when all are set it celebrates once and unfolds the settings panel,
// since there is no level after this one.
//
// The scene is built in `init` (view_6_camara.cpp); the touch dispatch and the choosers are in
// photo_choosers.cpp; taking, showing and sharing the photo in photo_capture.cpp. Everything the
// scene tracks is in `PhotoState`, which `dump screen` reports.
#pragma once

#include "app/screen_state.h"
#include "effects/custom_actions.h"
#include "engine/layer.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/skeleton.h"
#include "engine/sprite.h"
#include "levels/dressup/dressed_character.h"
#include "menus/setting_panel.h"

#include <array>
#include <vector>

class ParticleSetup;

constexpr int kPhotoEffectCount = 6;

struct PhotoState {
    // Open flags: at most one of the two choosers and the photo is open at a time.
    bool backgroundOpen = false;
    bool companionOpen = false;
    bool effectsOpen = false;
    bool photoOpen = false;
    std::array<bool, kPhotoEffectCount> effectOn{}; // by effect k - 1
    int companion = 0;                              // shown: 0 none, 1 prince, 2 rabbit, 3 fairy
    int photos = 0;                                 // photos taken in this scene
    bool photoSaved = false;                        // the last photo reached "popup_save.png"
    int shares = 0;                                 // share requests the popup's share button made
    unsigned voiceId = 0;                           // the level's last voice line, 0 for none
    engine::Vec2 touchPoint;                        // the last touch, in this layer's space
};

class view_6_camara : public engine::Layer, public ScreenState, public SettingPanelOwner {
public:
    static engine::Ptr<view_6_camara> create();
    // A scene holding one new photo level.
    static engine::Ptr<engine::Scene> scene();

    bool init() override;
    // Every frame until the level is complete: tests the four tasks.
    void update(float dt) override;
    // All input of the level (photo_choosers.cpp).
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override;
    // Closes the top popup, or leaves for the level screen.
    void keyBackClicked() override;
    // Lets the pictures of the scene this one replaced leave the texture cache.
    void onEnter() override;

    // Builders run by `init`, and the companion chooser built anew each time it opens.
    void CreateCharacter();
    void choise_bg();
    void particl_panel_come();
    void choise_patner();
    // Takes the photo, saves it and shows it in its popup (photo_capture.cpp).
    void photo_set_work();

    // Timers.
    void redirectView(float dt = 0);
    void rand_animation(float dt = 0);
    void last_vocal(float dt = 0);
    void TouchEnable(float dt = 0);
    void KeyPadEnable(float dt = 0);

    // The settings panel's share picture leaves the four buttons and the effects panel out.
    std::vector<engine::Node*> shareHiddenNodes() override;

    nlohmann::json dumpState() const override;

    const PhotoState& state() const { return m_state; }
    SettingPanel* settingPanel() const { return m_settingPanel; }

    // Seconds.
    static constexpr float kTouchOnDelay = 2.0f;
    static constexpr float kKeyBackDelay = 3.0f;
    static constexpr float kAnimationDelay = 2.0f;
    static constexpr float kRebuildDelay = 0.5f;
    static constexpr float kFinalLineDelay = 0.2f;
    // The file the photo is saved as, in the writable folder.
    static constexpr const char* kPhotoFile = "popup_save.png";

protected:
    view_6_camara() = default;

private:
    // Touch mechanics (photo_choosers.cpp).
    bool tapBackgroundChooser(engine::Vec2 world);
    bool tapCompanionChooser(engine::Vec2 world);
    void openBackgroundChooser();
    void openCompanionChooser();
    void closeCompanionChooser();
    void toggleEffectsPanel();
    bool tapEffectIcons(engine::Vec2 world);
    void pressCamera();
    void showCompanion(int companion);
    // The popup's buttons (photo_capture.cpp).
    bool tapPhotoPopup(engine::Vec2 world);
    void closePhoto();
    void dropPhotoPopup();
    void sharePhoto();

    // Stops the level's voice line (the opening prompt included); `sayLine` plays `line` in its
    // place.
    void stopVoice();
    void sayLine(const char* line);
    void pauseTouch(float seconds);
    void enableSettingMenu(bool enabled);
    bool anyPopupOpen() const
    {
        return m_state.backgroundOpen || m_state.companionOpen || m_state.photoOpen;
    }

    PhotoState m_state;

    SettingPanel* m_settingPanel = nullptr;
    ParticleSetup* m_particles = nullptr;
    // Kept past its step so that a later line can stop it while it still plays.
    engine::Ptr<SoundAction> m_openingLine;
    std::array<engine::Sprite*, 2> m_flashes{};
    DressedCharacter m_character;

    // Background and its extras
    engine::Layer* m_backgroundLayer = nullptr;
    engine::Sprite* m_backgroundPicture = nullptr;

    // The four buttons on the right edge
    engine::Layer* m_buttonLayer = nullptr;
    engine::Sprite* m_backgroundButton = nullptr;
    engine::Sprite* m_companionButton = nullptr;
    engine::Sprite* m_effectsButton = nullptr;
    engine::Sprite* m_cameraButton = nullptr;

    // Companions, by 1 prince, 2 rabbit, 3 fairy (index - 1)
    std::array<engine::SkeletonAnimation*, 3> m_companions{};
    std::array<engine::ParticleSystem*, kPhotoEffectCount> m_effects{};

    // Effects panel
    engine::Layer* m_effectsPanel = nullptr;
    std::array<engine::Sprite*, kPhotoEffectCount> m_effectIcons{};

    // Background chooser
    engine::Layer* m_backgroundChooser = nullptr;
    engine::Sprite* m_backgroundClose = nullptr;
    std::array<engine::Sprite*, 3> m_backgroundThumbnails{};

    // Companion chooser (made when first opened)
    engine::Layer* m_companionChooser = nullptr;
    engine::Sprite* m_companionClose = nullptr;
    std::array<engine::Sprite*, 3> m_companionThumbnails{};

    // Photo popup (made by each photo)
    engine::Layer* m_photoPopup = nullptr;
    engine::Sprite* m_photoSprite = nullptr;
    engine::Sprite* m_photoClose = nullptr;
    engine::Sprite* m_photoShare = nullptr;
};
