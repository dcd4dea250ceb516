// The photo level's input: the four buttons on the right edge, the background chooser, the
// companion chooser and the effect icons. The photo popup's own buttons are in photo_capture.cpp.
#include "effects/entry_effects.h"
#include "effects/particle_setup.h"
#include "engine/actions.h"
#include "engine/random.h"
#include "levels/photo/photo_layout.h"
#include "levels/photo/view_6_camara.h"

#include <string>

using namespace photo;

namespace {

constexpr const char* kSelectBackgroundLine = "SELECT A BEAUTIFUL BACKGROUND .mp3";
constexpr const char* kChooseCompanionLine = "CHOOSE YOUR FAVORITE COMPANION.mp3";
constexpr const char* kCompanionPraise[] = {"PERFECT .mp3", "THAT LOOKS NICE .mp3"};
// Spoken for about one opening of the effects panel in three; sliding the panel shut says nothing.
constexpr const char* kChooseEffectLine = "CHOOSE THE OBJECT THAT YOU LOVE .mp3";
constexpr const char* kCameraLine = "TIME TO TAKE THE PICTURE NOW.mp3";
// By a draw of 0 to 5; 0 and 5 say nothing.
constexpr const char* kEffectPraise[] = {
    nullptr, "CUTE .mp3", "NICE .mp3", "TERRIFIC .mp3", "THAT LOOKS AWESOME.mp3", nullptr};

// Companion chooser, one tall-screen unit up.
constexpr float kCompanionLift = 44;
// Design units, so `addSprite` and `design` scale them to the screen. With the lift of 44 written
// in, 966 becomes 1010 here.
constexpr engine::Vec2 kCompanionClosePoint{700, 966 + kCompanionLift};
constexpr engine::Vec2 kCompanionThumbnailStart{711.48f, 254.38f + kCompanionLift};
// Where each thumbnail's bottom right corner comes to rest, in the order of the pictures numbered
// 1 to 3. The first ends at 610.77 + 44 = 654.77, having started at 254.38 + 44 = 298.38.
constexpr engine::Vec2 kCompanionThumbnailEnd[] = {{707.48f, 610.77f + kCompanionLift},
                                                   {581.7f, 294.36f + kCompanionLift},
                                                   {325.16f, 51.87f + kCompanionLift}};

// One chance in three: the draw modulo 3 is 1.
bool oneInThree()
{
    // A draw of 7 leaves 1 and speaks; 6 and 8 leave 0 and 2 and stay silent.
    return engine::random() % 3 == 1;
}

// The shared answer to a press that opens or picks something. The close buttons play `kClick`
// instead and so don't come through here.
void pressFeedback(engine::Sprite* button)
{
    audio().playEffect(kTap);
    EntryEffects::EntryAction(button, 0.2f, 0, Jelly);
}

} // namespace

// ---- Touch handlers -----------------------------------------------------------------------------

void view_6_camara::ccTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty())
        return;
    // Only the first touch counts. `hits` needs the world point, while `touchPoint` is kept in
    // this layer's own space, so both forms are made here.
    const engine::Vec2 world = touches.front()->getLocation();
    m_state.touchPoint = convertToNodeSpace(world);

    // One tap does one thing: a chooser's thumbnail may lie over an effect icon.
    // Background button
    if (!anyPopupOpen() && hits(m_backgroundButton, world)) {
        openBackgroundChooser();
        return;
    }

    // Background chooser, or else the companion button and the companion chooser
    if (m_state.backgroundOpen) {
        // While this chooser is open it takes every tap, even one that hits nothing in it, so the
        // buttons and icons behind it can't react. The companion chooser below does the same.
        tapBackgroundChooser(world);
        return;
    }
    if (!anyPopupOpen() && hits(m_companionButton, world)) {
        openCompanionChooser();
        return;
    }
    if (m_state.companionOpen) {
        tapCompanionChooser(world);
        return;
    }

    // Effects button
    if (!anyPopupOpen() && hits(m_effectsButton, world)) {
        toggleEffectsPanel();
        return;
    }

    // Camera button
    if (!anyPopupOpen() && hits(m_cameraButton, world)) {
        pressCamera();
        return;
    }

    // Effect icons, or the photo popup's buttons
    if (!m_state.photoOpen) {
        // Effect icons answer only while their panel is out; the flag is what decides, not the
        // panel's position, which may still be sliding.
        if (m_state.effectsOpen)
            tapEffectIcons(world);
    } else {
        // With a photo open, taps reach nothing but the popup's close and share buttons until
        // `closePhoto` clears `photoOpen`.
        tapPhotoPopup(world);
    }
}

void view_6_camara::ccTouchesMoved(const std::vector<engine::Touch*>& touches)
{
    if (!touches.empty())
        m_state.touchPoint = convertToNodeSpace(touches.front()->getLocation());
}

void view_6_camara::ccTouchesEnded(const std::vector<engine::Touch*>& touches)
{
    if (!touches.empty())
        m_state.touchPoint = convertToNodeSpace(touches.front()->getLocation());
}

// ---- Background chooser -------------------------------------------------------------------------

void view_6_camara::openBackgroundChooser()
{
    pressFeedback(m_backgroundButton);
    if (oneInThree())
        sayLine(kSelectBackgroundLine);
    m_state.backgroundOpen = true;
    // The pause asked for is as long as the growth below, 0.5 seconds.
    pauseTouch(0.5f);
    enableSettingMenu(false);
    // This layer is kept and rescaled between uses, so a shrink still running from a quick close
    // has to be stopped or it would compete with the growth.
    m_backgroundChooser->stopAllActions();
    m_backgroundChooser->runAction(
        engine::EaseBackOut::create(engine::ScaleTo::create(0.5f, POSS())));
}

// Returns whether the tap did something. A tap that misses both the close button and the
// thumbnails changes nothing and leaves the chooser open.
bool view_6_camara::tapBackgroundChooser(engine::Vec2 world)
{
    if (hits(m_backgroundClose, world)) {
        audio().playEffect(kClick);
        EntryEffects::EntryAction(m_backgroundClose, 0.2f, 0, Jelly);
        m_state.backgroundOpen = false;
        pauseTouch(0.5f);
        m_backgroundChooser->stopAllActions();
        m_backgroundChooser->runAction(
            engine::EaseBackOut::create(engine::ScaleTo::create(0.1f, 0)));
        enableSettingMenu(true);
        return true;
    }
    for (int i = 1; i <= 3; ++i) {
        engine::Sprite* thumbnail = m_backgroundThumbnails[i - 1];
        if (!hits(thumbnail, world))
            continue;
        // The scene is built again with this set; its `init` marks the task and praises it
        pressFeedback(thumbnail);
        m_state.backgroundOpen = false;
        // Both globals take the number counted from 1, not the array index: the middle thumbnail
        // is `m_backgroundThumbnails[1]` and stores 2. They must be set before `redirectView`
        // runs.
        choise_fream = i;
        bgchoise = i;
        // Touch goes off until the rebuild, so no second tap can change the choice or schedule
        // another one during the delay.
        setTouchEnabled(false);
        scheduleOnce(&view_6_camara::redirectView, kRebuildDelay);
        return true;
    }
    return false;
}

// ---- Companion chooser --------------------------------------------------------------------------

void view_6_camara::openCompanionChooser()
{
    pressFeedback(m_companionButton);
    if (oneInThree())
        sayLine(kChooseCompanionLine);
    m_state.companionOpen = true;
    setTouchEnabled(false);
    enableSettingMenu(false);
    choise_patner();
    // Half a second outlasts the thumbnails' 0.3 second flight, so none can be picked while still
    // moving.
    scheduleOnce(&view_6_camara::TouchEnable, 0.5f);
}

// Builds the chooser anew at each opening. A closed one is only shrunk to 0 and stays a child of
// the level until it is replaced here, which also replaces the close button and all three
// thumbnail pointers that belonged to it.
void view_6_camara::choise_patner()
{
    if (m_companionChooser)
        removeChild(m_companionChooser);
    engine::Ptr<engine::Layer> chooser = engine::Layer::create();
    m_companionChooser = chooser;
    addChild(std::move(chooser), 10);

    // Dimming backdrop and close button
    addSprite(*m_companionChooser, kBackdrop, {384, 512 + kCompanionLift})
        ->setScale(kBackdropScale * POSS());
    m_companionClose = addSprite(*m_companionChooser, kCloseButton, kCompanionClosePoint, 2);

    // The three thumbnails grow out of the companion button and spread out
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* thumbnail =
            addSprite(*m_companionChooser, numbered("view_6_char_selection_%d.png", i + 1),
                      kCompanionThumbnailStart);
        // The anchor is the bottom right corner, so each picture grows up and to the left of its
        // point, away from the screen's right edge.
        thumbnail->setAnchorPoint({1, 0});
        // Overrides the full scale that `addSprite` has just set, so that the growth starts from
        // nothing.
        thumbnail->setScale(0);
        thumbnail->runAction(engine::EaseElasticInOut::create(engine::Spawn::create(
            engine::ScaleTo::create(0.3f, POSS()),
            engine::MoveTo::create(0.3f, design(kCompanionThumbnailEnd[i])))));
        m_companionThumbnails[i] = thumbnail;
    }
}

bool view_6_camara::tapCompanionChooser(engine::Vec2 world)
{
    // Thumbnails are tested before the close button, so a thumbnail wins wherever their boxes
    // overlap.
    for (int i = 1; i <= 3; ++i) {
        engine::Sprite* thumbnail = m_companionThumbnails[i - 1];
        if (!hits(thumbnail, world))
            continue;
        pressFeedback(thumbnail);
        m_state.companionOpen = false;
        pauseTouch(0.3f);
        // No action needs stopping first: the opening animates the thumbnails, not this layer.
        m_companionChooser->runAction(
            engine::EaseElasticInOut::create(engine::ScaleTo::create(0.1f, 0)));
        enableSettingMenu(true);
        tool_com12[2] = true;
        m_particles->ResetParticle(false, design(kCompanionBurst), 0.1f);
        sayLine(kCompanionPraise[engine::random() % 2]);
        showCompanion(i);
        return true;
    }
    if (hits(m_companionClose, world)) {
        closeCompanionChooser();
        return true;
    }
    return false;
}

void view_6_camara::closeCompanionChooser()
{
    // Closing the chooser counts as choosing; the companion shown stays
    audio().playEffect(kClick);
    EntryEffects::EntryAction(m_companionClose, 0.2f, 0, PressPulse);
    m_companionChooser->runAction(engine::ScaleTo::create(0.1f, 0));
    enableSettingMenu(true);
    m_state.companionOpen = false;
    pauseTouch(0.3f);
    tool_com12[2] = true;
}

// Takes a number from 1 to 3. The others drop to scale 0 at once, and that alone hides them:
// `photo_set_work` visits all three companions and relies on it to get just the chosen one into
// the picture.
void view_6_camara::showCompanion(int companion)
{
    for (int i = 1; i <= 3; ++i) {
        engine::SkeletonAnimation* node = m_companions[i - 1];
        node->stopAllActions();
        if (i == companion)
            node->runAction(
                engine::EaseElasticInOut::create(engine::ScaleTo::create(0.1f, POSS())));
        else
            node->setScale(0);
    }
    m_state.companion = companion;
}

// ---- Effects ------------------------------------------------------------------------------------

void view_6_camara::toggleEffectsPanel()
{
    pressFeedback(m_effectsButton);
    // Ends a slide still under way, so that a quick second press doesn't leave two moves pulling
    // the panel opposite ways.
    m_effectsPanel->stopAllActions();
    if (!m_state.effectsOpen) {
        if (oneInThree())
            sayLine(kChooseEffectLine);
        m_state.effectsOpen = true;
        pauseTouch(0.3f);
        m_effectsPanel->runAction(engine::MoveTo::create(0.2f, design(kEffectsPanelOpen)));
    } else {
        m_state.effectsOpen = false;
        pauseTouch(0.2f);
        m_effectsPanel->runAction(engine::MoveTo::create(0.2f, design(kEffectsPanelClosed)));
    }
}

// Switches an icon's effect on or off and returns whether an icon was hit. The loop doesn't end at
// a hit, so `any` gathers the result over all icons.
bool view_6_camara::tapEffectIcons(engine::Vec2 world)
{
    bool any = false;
    for (int k = kPhotoEffectCount; k >= 1; --k) {
        engine::Sprite* icon = m_effectIcons[k - 1];
        if (!hits(icon, world))
            continue;
        any = true;
        audio().playEffect(kTap);
        if (!m_state.effectOn[k - 1]) {
            // On: the effect starts afresh and its icon rocks
            m_state.effectOn[k - 1] = true;
            m_effects[k - 1]->resetSystem();
            // Switching one effect on completes this task; switching it off again doesn't take
            // that back.
            tool_com12[3] = true;
            m_particles->ResetParticle(false, design(kCentreBurst), 0.1f);
            icon->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::RotateTo::create(0.8f, -8), engine::RotateTo::create(0.8f, 8))));
            if (engine::random() % 2 == 1) {
                // Two draws decide: the first must be odd, then four of the six entries hold a
                // line, so about one switch-on in three is praised. A second draw of 9 gives entry
                // 3, while 6 or 11 gives a null entry and silence.
                if (const char* line = kEffectPraise[engine::random() % 6])
                    sayLine(line);
            }
        } else {
            icon->stopAllActions();
            // Stopping the rocking leaves the icon at whatever angle it had reached, up to 8
            // degrees either way, so it is set upright by hand.
            icon->setRotation(0);
            m_state.effectOn[k - 1] = false;
            m_effects[k - 1]->stopSystem();
        }
    }
    return any;
}

// ---- Camera -------------------------------------------------------------------------------------

void view_6_camara::pressCamera()
{
    pressFeedback(m_cameraButton);
    if (oneInThree())
        sayLine(kCameraLine);
    // Set before the photo is taken: it sends later taps to the popup, and it makes a
    // `dropPhotoPopup` still pending from the last close leave the new popup alone. The settings
    // menu stays off until `closePhoto`.
    m_state.photoOpen = true;
    enableSettingMenu(false);
    photo_set_work();
}
