// Level 4, the dress-up level: `Dress_up_view`.
//
// The princess made up in level 3 stands in the middle (the dressed character), a column of ten
// category buttons on the left (two groups of five, switched by a next and a previous button), and
// on the right the current category's side panel with its thumbnails in pages. A tap on a
// thumbnail flies a copy of the item onto her and wears it; a tap on the item already worn takes
// it off (or puts the starting piece back). Every choice goes at once into the wardrobe globals,
// which the photo level reads. Once each of the ten categories has received a new item the level
// celebrates and the settings panel's next arrow pulses; the level never leaves by itself.
//
// The scene is built in `init` (dress_up_view.cpp); the wardrobe's touch mechanics are in
// dress_up_wardrobe.cpp. Everything the level tracks is in `DressUpState`, which `dump screen`
// reports.
#pragma once

#include "app/screen_state.h"
#include "levels/dressup/dressed_character.h"
#include "levels/dressup/wardrobe_catalog.h"
#include "menus/setting_panel.h"

#include "engine/layer.h"
#include "engine/scene.h"
#include "engine/sprite.h"

#include <array>
#include <map>
#include <vector>

class ParticleSetup;

// The paging of one side panel.
struct WardrobePage {
    int pageSize = 0;
    int count = 0;
    float spacing = 0;
    int pageEnd = 0;   // one past the last thumbnail shown
};

struct DressUpState {
    int currentCategory = 1;                        // 1 to 10
    int group = 1;                                  // left column group shown: 1 (1-5) or 2 (6-10)
    std::array<bool, kWardrobeCategoryCount> marks{};   // a new item received, by category - 1
    std::array<WardrobePage, kWardrobeCategoryCount> pages{};
    bool completed = false;
    bool praiseLocked = false;
    unsigned voiceId = 0;                           // the voice line playing, 0 for none
    int flyingCategory = 0;                         // the category whose copy is in the air, or 0
    int panelChanges = 0;                           // side-panel pages and categories shown so far
    // The item pictures the top and the skirt show; they stay while a dress hides them.
    int topPicture = 9;
    int skirtPicture = 10;
    engine::Vec2 eyeRest;                           // the eyeballs' resting point
    engine::Vec2 touchPoint;                        // the last touch, in this layer's space
};

class Dress_up_view : public engine::Layer, public ScreenState, public SettingPanelOwner {
public:
    static engine::Ptr<Dress_up_view> create();
    // A scene holding one new dress-up level.
    static engine::Ptr<engine::Scene> scene();

    bool init() override;
    // Every frame until the level is complete: tests the ten marks.
    void update(float dt) override;
    // Left panel groups, category buttons and side-panel paging.
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override;
    // The eyes follow the finger.
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override;
    // Eyes back, then the thumbnails.
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override;
    // Back to the level screen.
    void keyBackClicked() override;

    // Builders, run once by `init`.
    void CreateBottomPannel();
    void CreateSidePannel();
    void CreateCharacter();

    // Lays out the current category's side panel afresh on its first page.
    void resetPanels();
    // A flying copy has landed: the item is put on and the category's rules applied.
    void itemChange();
    // A praise line for the current category, at most one in 3 s.
    void RightAppriciation();
    void DoEyeRotation();
    void StopEyeRotation();
    // The praise lock opens again.
    void actionfinished(float dt = 0);
    // The final voice line.
    void last_vocal(float dt = 0);
    void TouchEnable(float dt = 0);
    void KeyPadEnable(float dt = 0);
    // The left column (its panel, group buttons with their shadows, the category buttons) hidden
    // and shown again around the share picture.
    void hide_penal();
    void show_panle();

    // The settings panel's share picture leaves the wardrobe controls out.
    std::vector<engine::Node*> shareHiddenNodes() override;
    void beforeShareCapture() override { hide_penal(); }
    void afterShareCapture() override { show_panle(); }

    nlohmann::json dumpState() const override;

    const DressUpState& state() const { return m_state; }
    const DressedCharacter& character() const { return m_character; }
    SettingPanel* settingPanel() const { return m_settingPanel; }

    // Seconds.
    static constexpr float kIntroDelay = 0.5f;
    static constexpr float kIntroLength = 1.82f;
    static constexpr float kTouchOnDelay = 2.0f;
    static constexpr float kKeyBackDelay = 3.0f;
    static constexpr float kFlightSeconds = 0.2f;
    static constexpr float kPraiseLock = 3.0f;
    // How far the eyes follow the finger.
    static constexpr float kEyeFollow = 0.004f;
    // The action that speaks the opening line.
    static constexpr int kIntroActionTag = 0x5715;

protected:
    Dress_up_view() = default;

private:
    struct SidePanel {
        engine::Layer* layer = nullptr;
        engine::Sprite* background = nullptr;
        engine::Sprite* forward = nullptr;
        engine::Sprite* back = nullptr;
        std::vector<engine::Sprite*> thumbnails;
    };

    // Touch mechanics (dress_up_wardrobe.cpp).
    bool tapGroupButtons(engine::Vec2 point);
    bool tapCategoryButton(engine::Vec2 point);
    bool tapScrollButtons(engine::Vec2 point);
    void tapThumbnail(engine::Vec2 point);
    void showGroup(int group);
    void turnPage(bool forward);
    void flyCopy(int category, int picture, engine::Sprite* from);
    void takeOff(int category, engine::Sprite* thumbnail);
    void applyItemRules(int category);
    void wearPicture(int category, int value);
    void restoreHiddenTopOrSkirt(int category);
    void pauseTouch(float seconds);
    // Silences the voice line playing (the opening line included) before another one starts.
    void stopVoice();
    void startSwing(engine::Node* node);
    void stopSwing(engine::Node* node);
    SidePanel& currentPanel() { return m_sidePanels[m_state.currentCategory - 1]; }
    // The flying copy of a category.
    engine::Sprite* flyingCopy(int category) const { return m_flyingCopies[category - 1]; }

    DressUpState m_state;

    engine::Sprite* m_background = nullptr;
    ParticleSetup* m_particles = nullptr;
    SettingPanel* m_settingPanel = nullptr;
    // For each finger down on the level, `panelChanges` when it went down.
    std::map<int, int> m_panelAtTouchDown;

    // Left panel
    engine::Layer* m_leftPanel = nullptr;
    engine::Sprite* m_panel = nullptr;
    std::array<engine::Sprite*, kWardrobeCategoryCount> m_categoryButtons{};
    engine::Sprite* m_previous = nullptr;
    engine::Sprite* m_next = nullptr;
    engine::Sprite* m_done = nullptr;

    std::array<SidePanel, kWardrobeCategoryCount> m_sidePanels{};
    DressedCharacter m_character;
    // By category code - 1.
    std::array<engine::Sprite*, kWardrobeCategoryCount> m_flyingCopies{};
};
