/*
 * Builds the panel's menu and answers its taps, acting on the layer that holds the panel.
 * `setSettingPanel` creates the buttons once and leaves the row folded; from then on each button
 * reports to `ActionOnSettingPanel`, which picks the behaviour by tag. Short timers on the panel
 * itself make the row usable after it unfolds, give the back key back after a share and open the
 * loading screen after an arrow. The globals `music`, `effects` and `Which_Level` carry the
 * switches and the level number beyond this panel, so a new panel starts from their values.
 * Leaving a level first cancels the timers that would make its controls usable again.
 */
#include "menus/setting_panel.h"

#include "app/globals.h"
#include "app/screen_registry.h"
#include "effects/entry_effects.h"
#include "services/screen_capture.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/transition.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kClick = "Other button.mp3";
// In these four names the ending `_1` is the switch turned on and `_2` turned off. The `_1` names
// must match those `setSettingPanel` builds, since a new switch starts with its "on" picture.
constexpr const char* kMusicOn = "Setting_3_1.png";
constexpr const char* kMusicOff = "Setting_3_2.png";
constexpr const char* kSoundOn = "Setting_4_1.png";
constexpr const char* kSoundOff = "Setting_4_2.png";

engine::AudioEngine& audio() { return engine::AudioEngine::current(); }

// Both pictures of a switch change together, so a pressed switch shows the same picture.
void showPicture(engine::MenuItemImage* button, const char* picture)
{
    button->setNormalImage(picture);
    button->setSelectedImage(picture);
}

// Stops a row button where it is. A tap's press pulse cut short would leave the button shrunk for
// good (and the unfolded row spaced by its smaller width), so it gets its full size back.
void stopRowButton(engine::MenuItemImage* button)
{
    button->stopAllActions();
    button->setScale(POSS());
}

// Fades over to a new scene of the screen; the panel stays put when the screen is missing.
void fadeTo(ScreenId id, float seconds)
{
    engine::Ptr<engine::Scene> next = createScreenScene(id);
    if (!next) return;
    engine::Director::current().replaceScene(engine::RoundFade::create(seconds, std::move(next)));
}

}  // namespace

engine::Ptr<SettingPanel> SettingPanel::create()
{
    engine::Ptr<SettingPanel> panel(new SettingPanel());
    if (!panel->init()) return nullptr;
    return panel;
}

// If the panel can't be created, the scene comes back empty rather than null.
engine::Ptr<engine::Scene> SettingPanel::scene()
{
    engine::Ptr<engine::Scene> scene = engine::Scene::create();
    engine::Ptr<SettingPanel> panel = create();
    if (panel) scene->addChild(panel);
    return scene;
}

// Only places the panel. The buttons wait for `setSettingPanel`, because the arrows depend on the
// level.
bool SettingPanel::init()
{
    if (!Layer::init()) return false;
    setPosition(kPanelPosition.x * POSX(), kPanelPosition.y * POSY());
    return true;
}

// Keeps the first touch only, in the panel's own coordinates; an empty list leaves the last point
// as it was. Moved and ended touches go through here too.
void SettingPanel::ccTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    if (!touches.empty()) m_touchPoint = convertToNodeSpace(touches.front()->getLocation());
}
void SettingPanel::ccTouchesMoved(const std::vector<engine::Touch*>& touches) { ccTouchesBegan(touches); }
void SettingPanel::ccTouchesEnded(const std::vector<engine::Touch*>& touches) { ccTouchesBegan(touches); }

// `m_menu` doubles as the mark that the panel is set up: a second call is logged and changes
// nothing, not even the stored arrow flags.
void SettingPanel::setSettingPanel(bool hasPrevious, bool hasNext, int layout)
{
    if (m_menu) {
        engine::log("settings panel: already set up; ignored");
        return;
    }
    m_hasPrevious = hasPrevious;
    m_hasNext = hasNext;
    m_layout = layout;
    const engine::Vec2 gear{kGearPoint.x * POSX(), kGearPoint.y * POSY()};

    // Gear, home, music, sound effects and share, all on the gear's spot
    engine::Ptr<engine::MenuItemImage> buttons[5];
    for (int i = 0; i < 5; ++i) {
        char picture[32];
        // Pictures count from 1 and tags from `kGearTag`: i = 2 gives "Setting_3_1.png" and tag
        // 1002, the music switch. Slot order, picture numbers and the tag constants must stay in
        // step.
        std::snprintf(picture, sizeof picture, "Setting_%d_1.png", i + 1);
        buttons[i] = engine::MenuItemImage::create(picture, picture, this, &SettingPanel::ActionOnSettingPanel);
        buttons[i]->setTag(kGearTag + i);
        buttons[i]->setPosition(gear);
        m_buttons[i] = buttons[i];
    }

    // The arrows: next in the top right corner, previous beside the gear (below it when alone)
    engine::Ptr<engine::MenuItemImage> previous, next;
    if (hasNext) {
        next = engine::MenuItemImage::create("setting_next.png", "setting_next.png", this,
                                             &SettingPanel::ActionOnSettingPanel);
        next->setTag(kNextTag);
        next->setPosition(kNextPoint.x * POSX(), kNextPoint.y * POSY());
        m_next = next;
    }
    if (hasPrevious) {
        previous = engine::MenuItemImage::create("stting_Pre.png", "stting_Pre.png", this,
                                                 &SettingPanel::ActionOnSettingPanel);
        previous->setTag(kPreviousTag);
        if (hasNext) {
            previous->setPosition(gear.x + kPreviousOffsetX * POSX(), gear.y);
        } else {
            // The scaled width of the gear serves as the vertical step: a gear 90 wide puts the
            // arrow 100 below it when `POSY()` is 1.
            const float gearWidth = m_buttons[0]->getContentSize().width * m_buttons[0]->getScaleX();
            previous->setPosition(gear.x, gear.y - gearWidth - 10 * POSY());
        }
        m_previous = previous;
    }
    if (layout != 1) engine::log("settings panel: layout %d is laid out as layout 1", layout);

    // The menu: the row buttons first, so the gear is drawn over them while folded
    std::vector<engine::Ptr<engine::MenuItem>> items = {buttons[1], buttons[2], buttons[3], buttons[4], buttons[0]};
    if (previous) items.push_back(previous);
    if (next) items.push_back(next);
    engine::Ptr<engine::Menu> menu = engine::Menu::createWithArray(items);
    menu->setPosition(0, 0);
    m_menu = menu;
    addChild(menu);

    // Switches that are already off show it
    if (music == 0) showPicture(getMusicButton(), kMusicOff);
    if (effects == 0) showPicture(getSoundButton(), kSoundOff);

    // Folded
    DisabledPanel();
    m_open = false;
}

// The press pulse takes 0.2 s and ends at `POSS()`, the normal size of a button. The cast below
// relies on each sender being a `MenuItemImage`, which holds for the items `setSettingPanel`
// makes.
void SettingPanel::ActionOnSettingPanel(engine::Node* sender)
{
    if (!sender) return;
    sender->runAction(engine::Sequence::create(engine::ScaleTo::create(0.1f, 0.9f * POSS()),
                                               engine::ScaleTo::create(0.1f, 1.0f * POSS())));
    auto* button = static_cast<engine::MenuItemImage*>(sender);
    switch (sender->getTag()) {
    case kGearTag:
        // A row still on its way ignores the gear
        if (getShareButton()->numberOfRunningActions() != 0) return;
        // Ends the endless pulse `OpenSettingPanel` may have started; the scale is reset because
        // the pulse can stop at any size between 0.9 and 1.
        getHomeButton()->stopAllActions();
        getHomeButton()->setScale(POSS());
        if (m_open) {
            foldRow();
        } else {
            if (SettingPanelOwner* level = owner()) level->putBackHeldTool();
            unfoldRow();
        }
        return;
    case kHomeTag: {
        if (SettingPanelOwner* level = owner()) level->putBackHeldTool();
        EntryEffects::EntryAction(button, 0.2f, 0.0f, PressPulse);
        engine::TextureCache::current().removeUnusedTextures();
        if (SettingPanelOwner* level = owner()) level->leavingByPanel(PanelExit::Home);
        stopPendingReturns();
        keybackOff();
        // Nothing of the level may fire while it fades out
        if (engine::Layer* level = levelLayer()) {
            level->setTouchEnabled(false);
            level->unscheduleAllCallbacks();
        }
        // Silence first, then the click; the other way round the click would be cut off as well.
        audio().stopAllEffects();
        audio().playEffect(kClick);
        fadeTo(ScreenId::LevelScreen, 1.5f);
        return;
    }
    case kMusicTag:
        EntryEffects::EntryAction(button, 0.2f, 0.0f, PressPulse);
        // Music is muted by its volume and not stopped, so switching it back on needs no restart.
        if (music == 1) {
            music = 0;
            audio().setBackgroundMusicVolume(0);
            audio().playEffect(kClick);
            showPicture(button, kMusicOff);
        } else {
            music = 1;
            audio().playEffect(kClick);
            audio().setBackgroundMusicVolume(1.0f);
            showPicture(button, kMusicOn);
        }
        return;
    case kSoundTag:
        EntryEffects::EntryAction(button, 0.2f, 0.0f, PressPulse);
        // Switching off makes no click. Switching on raises the volume before the click, so that
        // the click can be heard.
        if (effects == 1) {
            effects = 0;
            showPicture(button, kSoundOff);
            audio().setEffectsVolume(0);
        } else {
            effects = 1;
            showPicture(button, kSoundOn);
            audio().setEffectsVolume(1.0f);
            audio().playEffect(kClick);
        }
        return;
    case kShareTag:
        share();
        return;
    case kPreviousTag:
        EntryEffects::EntryAction(button, 0.2f, 0.0f, PressPulse);
        leaveForNeighbour(-1);
        return;
    case kNextTag:
        // No pulse here, unlike the previous arrow: `leaveForNeighbour` starts it for a positive
        // step.
        leaveForNeighbour(+1);
        return;
    default:
        return;
    }
}

// Each button goes to its own multiple of the width: with the gear at x = 50 and buttons 90 wide,
// they end at 140, 230, 320 and 410. They arrive after 1 s but answer taps only after 2 s.
void SettingPanel::unfoldRow()
{
    EntryEffects::EntryAction(getGearButton(), 0.2f, 0.0f, PressPulse);
    audio().playEffect(kClick);
    m_open = true;
    DisabledPanel();
    unschedule(&SettingPanel::EnabledPanel);
    scheduleOnce(&SettingPanel::EnabledPanel, kUnfoldEnableDelay);
    const engine::Vec2 gear = getGearButton()->getPosition();
    for (int i = 1; i <= 4; ++i) {
        engine::MenuItemImage* button = m_buttons[i];
        stopRowButton(button);
        const float width = button->getContentSize().width * button->getScaleX();
        button->runAction(engine::EaseBackOut::create(
            engine::MoveTo::create(kRowMoveSeconds, engine::Vec2{gear.x + i * width, gear.y})));
    }
}

void SettingPanel::foldRow()
{
    // The gear answers again once the row has arrived at 1 s, while the buttons are enabled at 2
    // s. A fold at 1.5 s would otherwise have its buttons switched on while they slide back.
    unschedule(&SettingPanel::EnabledPanel);
    EntryEffects::EntryAction(getGearButton(), 0.2f, 0.0f, PressPulse);
    audio().playEffect(kClick);
    m_open = false;
    const engine::Vec2 gear = getGearButton()->getPosition();
    for (int i = 1; i <= 4; ++i) {
        stopRowButton(m_buttons[i]);
        m_buttons[i]->setEnabled(false);
        m_buttons[i]->runAction(engine::MoveTo::create(kRowMoveSeconds, gear));
    }
    // The photo level's arrow, which starts below the gear, joins the row's line
    if (m_previous) {
        m_previous->runAction(engine::MoveTo::create(
            kRowMoveSeconds, engine::Vec2{gear.x + kPreviousOffsetX * POSX(), gear.y}));
    }
}

// The row and the level's back key stay off for 2.5 s after the picture is taken, then `keyBackOn`
// restores them.
void SettingPanel::share()
{
    engine::MenuItemImage* button = getShareButton();
    setKeypadEnabled(false);
    audio().playEffect(kClick);
    EntryEffects::EntryAction(button, 0.2f, 0.0f, PressPulse);

    // The picture of the level without the panel and the level's own controls
    std::vector<engine::Node*> hidden = {this};
    SettingPanelOwner* level = owner();
    if (level) {
        // The nodes to hide are collected before `beforeShareCapture` runs, so the level must list
        // them as they stand before its own preparations.
        for (engine::Node* node : level->shareHiddenNodes()) hidden.push_back(node);
        level->beforeShareCapture();
    }
    captureAndShare(levelLayer(), hidden, CaptureForm::FullFrame);
    if (level) level->afterShareCapture();

    keybackOff();
    scheduleOnce(&SettingPanel::keyBackOn, kShareKeyBackDelay);
}

// Changes the level number at once but opens the loading screen 0.2 s later, from a timer.
void SettingPanel::leaveForNeighbour(int step)
{
    if (SettingPanelOwner* level = owner()) level->putBackHeldTool();
    engine::TextureCache::current().removeUnusedTextures();
    if (step > 0 && m_next) EntryEffects::EntryAction(m_next, 0.2f, 0.0f, PressPulse);
    // From level 3, next gives 4 and previous gives 2; the loading screen then opens that level.
    Which_Level += step;
    audio().stopAllEffects();
    audio().playEffect(kClick);
    // Blocks the whole menu, gear and arrows included, until the scene changes. A second arrow tap
    // within the delay would move `Which_Level` again and skip a level.
    m_menu->setEnabled(false);
    if (engine::Layer* level = levelLayer()) {
        level->setTouchEnabled(false);
        level->unscheduleAllCallbacks();
    }
    // `this->` is needed because the new variable `owner` already hides the method of that name in
    // its own initialiser.
    if (SettingPanelOwner* owner = this->owner()) owner->leavingByPanel(step > 0 ? PanelExit::Next : PanelExit::Previous);
    // This timer belongs to the panel, and `stopPendingReturns` cancels two other callbacks by
    // name, so the redirect survives the call below.
    scheduleOnce(&SettingPanel::OtherView_redirect, kRedirectDelay);
    stopPendingReturns();
    keybackOff();
}

void SettingPanel::stopPendingReturns()
{
    // A share's pending `keyBackOn` would give the level its back key again while it is being left
    // (a back press then opens a second scene on top of the one on its way), and a pending
    // `EnabledPanel` would make the row usable again.
    unschedule(&SettingPanel::keyBackOn);
    unschedule(&SettingPanel::EnabledPanel);
}

// Changes visibility only: the row stays folded or open as it was, and running timers go on.
// Before `setSettingPanel` it does nothing.
void SettingPanel::HideSettingPanel()
{
    if (m_menu) m_menu->setVisible(false);
}

void SettingPanel::ShowSettingPanel()
{
    if (m_menu) m_menu->setVisible(true);
}

// Starts at 1 because slot 0 is the gear, which must stay usable to fold and unfold the row.
void SettingPanel::EnabledPanel(float)
{
    for (int i = 1; i <= 4; ++i)
        if (m_buttons[i]) m_buttons[i]->setEnabled(true);
}

void SettingPanel::DisabledPanel()
{
    for (int i = 1; i <= 4; ++i)
        if (m_buttons[i]) m_buttons[i]->setEnabled(false);
}

void SettingPanel::keyBackOn(float)
{
    // A row folded meanwhile stays unusable: only the gear answers while the buttons lie under it.
    if (m_open) EnabledPanel();
    if (onLevel())
        if (engine::Layer* level = levelLayer()) level->setKeypadEnabled(true);
}

void SettingPanel::keybackOff()
{
    DisabledPanel();
    if (onLevel())
        if (engine::Layer* level = levelLayer()) level->setKeypadEnabled(false);
}

// Spaces the row by the gear's width instead of each button's own, and enables it after 1 s, just
// as the move ends.
void SettingPanel::OpenSettingPanel()
{
    if (Which_Level != 5 || !m_menu) return;
    m_open = true;
    DisabledPanel();
    unschedule(&SettingPanel::EnabledPanel);
    scheduleOnce(&SettingPanel::EnabledPanel, kOpenEnableDelay);
    engine::MenuItemImage* gear = getGearButton();
    const float gearWidth = gear->getContentSize().width * gear->getScaleX();
    for (int i = 1; i <= 4; ++i) {
        engine::MenuItemImage* button = m_buttons[i];
        stopRowButton(button);
        button->runAction(engine::EaseBackOut::create(engine::MoveTo::create(
            kRowMoveSeconds, engine::Vec2{gear->getPositionX() + i * gearWidth, button->getPositionY()})));
    }
    // Must come after the loop, whose `stopRowButton` would end the pulse. It runs beside the home
    // button's move and, being on the home button, doesn't keep the gear from answering.
    getHomeButton()->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0.3f, 0.9f * POSS()), engine::ScaleTo::create(0.3f, 1.0f * POSS()))));
}

void SettingPanel::OtherView_redirect(float)
{
    // Set before `fadeTo` creates the loading scene, so the flag already holds while that scene is
    // being built.
    load_NextPrevios = true;
    engine::TextureCache::current().removeAllTextures();
    fadeTo(ScreenId::Loading, 1.0f);
}

// Null when the panel has no parent or the parent is no layer, so callers check the result before
// using it.
engine::Layer* SettingPanel::levelLayer() const { return dynamic_cast<engine::Layer*>(getParent()); }

// A cast across to an interface the parent may not have, which only `dynamic_cast` can test; a
// level without `SettingPanelOwner` gives null and its hooks are skipped.
SettingPanelOwner* SettingPanel::owner() const { return dynamic_cast<SettingPanelOwner*>(getParent()); }

// Keeps `keyBackOn` and `keybackOff` from touching the parent's back key when `Which_Level` is
// outside 1 to 5.
bool SettingPanel::onLevel() const { return Which_Level >= 1 && Which_Level <= 5; }

nlohmann::json SettingPanel::dumpState() const
{
    // A missing button counts as not enabled, so the state can be read before `setSettingPanel`;
    // `rowEnabled` is true only when all four row buttons are.
    auto enabled = [](const engine::MenuItem* item) { return item && item->isEnabled(); };
    return {{"open", m_open},
            {"hasPrevious", m_hasPrevious},
            {"hasNext", m_hasNext},
            {"layout", m_layout},
            {"visible", m_menu && m_menu->isVisible()},
            {"menuEnabled", m_menu && m_menu->isEnabled()},
            {"rowEnabled", enabled(m_buttons[1]) && enabled(m_buttons[2]) && enabled(m_buttons[3]) && enabled(m_buttons[4])},
            {"touchPoint", {m_touchPoint.x, m_touchPoint.y}}};
}
