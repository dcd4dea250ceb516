// The settings panel every play level carries: `SettingPanel`.
//
// A gear button in the upper left unfolds a row of four buttons (home, music, sound effects,
// share); beside it stand a previous-level and a next-level arrow. A level creates the panel in
// its `init`, adds it to its own layer on top of its content and configures it:
//
//     engine::Ptr<SettingPanel> panel = SettingPanel::create();
//     addChild(panel, 100000);
//     panel->setSettingPanel(true, true, 1);   // previous arrow, next arrow, layout 1
//
// The panel works on the layer that holds it (its parent): it switches that layer's back key,
// cancels its timers before a level change, and draws it for the share picture. A level that has
// controls to keep out of the share picture, or painted layers to save when it is left, derives
// from `SettingPanelOwner` as well as from its layer and overrides what it needs. The panel knows
// nothing of any one level: the makeup level saves its own pictures when told it is being left.
//
// Buttons 2 to 5 ignore taps while the row is folded and for the first 2 s of unfolding. The
// levels hide the panel while a tool is in the child's hand (`HideSettingPanel`, then
// `ShowSettingPanel`), make the next arrow pulse when they are complete (`getNextButton`), and the
// photo level unfolds it at its end (`OpenSettingPanel`).
#pragma once

#include "engine/geometry.h"
#include "engine/layer.h"
#include "engine/menu.h"
#include "engine/scene.h"

#include <nlohmann/json.hpp>

#include <vector>

// The panel's ways out of a level.
enum class PanelExit { Home, Previous, Next };

// What a level layer lets its settings panel do with it. All optional.
class SettingPanelOwner {
public:
    virtual ~SettingPanelOwner() = default;
    // The level's own controls, panels and hints kept out of the share picture; they are made
    // invisible only while the picture is drawn and get their visibility back right after.
    virtual std::vector<engine::Node*> shareHiddenNodes() { return {}; }
    // Called right before and right after the share picture is drawn (the dress-up level folds
    // its wardrobe away and back).
    virtual void beforeShareCapture() {}
    virtual void afterShareCapture() {}
    // The panel leaves the level by its home button or an arrow. Called at the point of that
    // button's sequence where the level keeps what it must: after the textures no node holds are
    // released and, for an arrow, after `Which_Level` moved and the level's timers were cancelled;
    // before the panel's back key goes off and the next screen is asked for. The makeup level saves
    // its painted pictures here. The back key is not a way out of the panel.
    virtual void leavingByPanel(PanelExit) {}
    // Puts back a tool another finger still holds, and stops its sound; the panel calls it when
    // its gear unfolds the row and before its buttons leave the level.
    virtual void putBackHeldTool() {}
};

class SettingPanel : public engine::Layer {
public:
    static engine::Ptr<SettingPanel> create();
    // A scene holding one new panel (the usual creation; the levels add the panel to their layer).
    static engine::Ptr<engine::Scene> scene();

    // Initialises the layer and places the panel at (0, 240).
    bool init() override;
    // The panel's own touch handlers only keep the touch point.
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override;

    // Builds the gear, the four row buttons and the arrows asked for; `layout` 1 is the only
    // layout (any other value is laid out the same way). Call once.
    void setSettingPanel(bool hasPrevious, bool hasNext, int layout);
    // Every button's behaviour, by the tapped button's tag.
    void ActionOnSettingPanel(engine::Node* sender);

    // The whole menu (buttons, arrows and gear) invisible / visible.
    void HideSettingPanel();
    void ShowSettingPanel();
    // Buttons 2 to 5 usable / not usable.
    void EnabledPanel(float dt = 0);
    void DisabledPanel();
    // Buttons 2 to 5 (and, on a level, the back key of the level layer) on / off.
    void keyBackOn(float dt = 0);
    void keybackOff();
    // Unfolds the row at the end of the photo level (does nothing on another level) and makes the
    // home button pulse until the next gear tap.
    void OpenSettingPanel();
    // Timer: opens the loading screen, which opens level `Which_Level`.
    void OtherView_redirect(float dt = 0);

    // The buttons; the arrows are null when not asked for, everything is null before
    // `setSettingPanel`.
    engine::MenuItemImage* getGearButton() const { return m_buttons[0]; }
    engine::MenuItemImage* getHomeButton() const { return m_buttons[1]; }
    engine::MenuItemImage* getMusicButton() const { return m_buttons[2]; }
    engine::MenuItemImage* getSoundButton() const { return m_buttons[3]; }
    engine::MenuItemImage* getShareButton() const { return m_buttons[4]; }
    engine::MenuItemImage* getPreviousButton() const { return m_previous; }
    engine::MenuItemImage* getNextButton() const { return m_next; }
    engine::Menu* getMenu() const { return m_menu; }
    bool isOpen() const { return m_open; }

    // The panel's state by plain field names, for the level's `dump screen`.
    nlohmann::json dumpState() const;

    // Button tags.
    static constexpr int kGearTag = 1000;
    static constexpr int kHomeTag = 1001;
    static constexpr int kMusicTag = 1002;
    static constexpr int kSoundTag = 1003;
    static constexpr int kShareTag = 1004;
    static constexpr int kPreviousTag = 1005;
    static constexpr int kNextTag = 1006;
    // Where the gear stands (design units), and where the previous arrow stands beside it.
    static constexpr engine::Vec2 kGearPoint{50, 969};
    static constexpr float kPreviousOffsetX = 550;
    static constexpr engine::Vec2 kNextPoint{718, 969};
    static constexpr engine::Vec2 kPanelPosition{0, 240};
    // Seconds: the row's move, until its buttons are usable (after the gear / `OpenSettingPanel`),
    // until the back key returns after a share, and before the loading screen after an arrow.
    static constexpr float kRowMoveSeconds = 1.0f;
    static constexpr float kUnfoldEnableDelay = 2.0f;
    static constexpr float kOpenEnableDelay = 1.0f;
    static constexpr float kShareKeyBackDelay = 2.5f;
    static constexpr float kRedirectDelay = 0.2f;

protected:
    SettingPanel() = default;

private:
    void unfoldRow();
    void foldRow();
    void share();
    void leaveForNeighbour(int step);
    // Cancels the panel's timers that would make the row or the back key usable again.
    void stopPendingReturns();
    // The layer that holds the panel, and its owner interface (either may be null).
    engine::Layer* levelLayer() const;
    SettingPanelOwner* owner() const;
    bool onLevel() const;

    // Buttons 1 to 5: gear, home, music, sound effects, share.
    engine::MenuItemImage* m_buttons[5] = {};
    engine::MenuItemImage* m_previous = nullptr;
    engine::MenuItemImage* m_next = nullptr;
    engine::Menu* m_menu = nullptr;
    bool m_open = false;
    bool m_hasPrevious = false;
    bool m_hasNext = false;
    int m_layout = 0;
    engine::Vec2 m_touchPoint;
};
