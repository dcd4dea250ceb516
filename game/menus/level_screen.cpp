#include "menus/level_screen.h"

#include "app/globals.h"
#include "app/screen.h"
#include "app/screen_registry.h"
#include "effects/entry_effects.h"
#include "services/host_bridge.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/particles.h"
#include "engine/texture.h"
#include "engine/transition.h"

#include <string>

namespace {

engine::AudioEngine& audio() { return engine::AudioEngine::current(); }

engine::Vec2 at(float x, float y) { return {x * POSX(), y * POSY()}; }

// Fades over to a new scene of the screen; nothing happens when it is missing from the build.
void fadeTo(ScreenId id, float seconds)
{
    engine::Ptr<engine::Scene> next = createScreenScene(id);
    if (next) engine::Director::current().replaceScene(engine::RoundFade::create(seconds, std::move(next)));
}

// Adds a plain picture.
engine::Sprite* addPicture(engine::Node* parent, const char* picture, engine::Vec2 position, int z)
{
    engine::Ptr<engine::Sprite> sprite = engine::Sprite::create(picture);
    sprite->setPosition(position);
    sprite->setScale(POSS());
    parent->addChild(sprite, z);
    return sprite.get();
}

const ScreenRegistration kRegistration(ScreenId::LevelScreen, &Level_Screen::scene);

}  // namespace

engine::Ptr<Level_Screen> Level_Screen::create() { return app::createScreen(new Level_Screen()); }

engine::Ptr<engine::Scene> Level_Screen::scene() { return app::sceneWith<Level_Screen>(); }

bool Level_Screen::init()
{
    if (!Layer::init()) return false;

    // From now on the home screen asks for its popup; none while the map is up
    isMainScreen = true;
    demoClass::KELPromotion_ShowHomeScreenPopup(false);

    // Touch after 1.0 s, the back key after 3.0 s, the host's requests after 1.5 s
    setKeypadEnabled(false);
    scheduleOnce(&Level_Screen::keyPadTouch, kKeyBackDelay);
    setTouchEnabled(false);
    scheduleOnce(&Level_Screen::Set_touch, kTouchDelay);
    scheduleOnce(&Level_Screen::ShowMorebtn, kHostDelay);
    scheduleOnce(&Level_Screen::Show_Fullad, kHostDelay);

    // Garden background
    engine::Ptr<engine::Sprite> background = engine::Sprite::create("Level_Bgipad.png");
    background->setPosition(at(384, 512));
    background->setScale(POSX(), POSY());
    m_background = background;
    addChild(background, 0);

    // The five level pictures, in place
    const float h = float(I5_Height);
    const engine::Vec2 levelPoints[kLevelCount] = {
        at(582, 132), at(209, 278 + h), at(538, 468 + 1.5f * h), at(210, 562 + 4 * h), at(491, 751 + 3.5f * h)};
    for (int i = 0; i < kLevelCount; ++i) {
        const std::string picture = "LevelImg0" + std::to_string(i + 1) + ".png";
        m_levels[i] = addPicture(this, picture.c_str(), levelPoints[i], 2);
    }

    // Trees, rocking about their foot. They stand behind the level pictures: three of them
    // overlap a picture's box so far that, drawn in front, they hid parts of the pictures a child
    // has to recognise and touch.
    const engine::Vec2 treePoints[] = {at(740, 43), at(69, 365), at(659, 590), at(19, 666)};
    for (engine::Vec2 point : treePoints) {
        engine::Sprite* tree = addPicture(this, "Level_Tree1.png", point, 1);
        tree->setAnchorPoint(engine::Vec2{0.7f, 0.3f});
        tree->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::RotateTo::create(1.2f, 1.2f), engine::RotateTo::create(1.2f, -1.2f))));
    }

    // Coin, small flowers along the edges, the big flower, lights. The coin and the left light
    // stand just above the Level 4 picture (which moves with it on tall screens), wholly clear of
    // it: drawn behind it, they used to peek out from under its top edge.
    addPicture(this, "level_coin.png", at(267, 714 + 4 * h), 0);
    const engine::Vec2 flowerPoints[] = {at(40, 180), at(728, 300), at(30, 880), at(740, 1010), at(360, 30)};
    for (engine::Vec2 point : flowerPoints) addPicture(this, "level_flower1.png", point, 0);
    addPicture(this, "level_flower2.png", at(382, 744), 0);
    addPicture(this, "Levellight.png", at(183, 749 + 4 * h), 0);
    addPicture(this, "Levellight.png", at(729, 819), 0);

    // Home button, flying in from the left
    m_homeButton = addPicture(this, "Setting_home.png", at(60, 955 + 5.5f * h), 0);
    EntryEffects::EntryAction(m_homeButton, 1.0f, 0.5f, EnterFromLeft);

    // Tall-screen layout
    applyTallScreenLayout(*this, *m_background);
    return true;
}

void Level_Screen::keyPadTouch(float) { setKeypadEnabled(true); }
void Level_Screen::Set_touch(float) { setTouchEnabled(true); }

void Level_Screen::ShowMorebtn(float) { demoClass::KELPromotion_ShowMoreButton(); }

void Level_Screen::Show_Fullad(float)
{
    audio().stopBackgroundMusic();
    audio().playBackgroundMusic("Level Screen.mp3", true);
    if (music == 1) audio().setBackgroundMusicVolume(1.0f);
    demoClass::ShowFullScreenAd();
}

void Level_Screen::redirectToLevel(float)
{
    load_playArea = true;
    engine::TextureCache::current().removeAllTextures();
    fadeTo(ScreenId::Loading, 1.0f);
}

void Level_Screen::ccTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty()) return;
    m_state.touchPoint = convertToNodeSpace(touches.front()->getLocation());
    const engine::Vec2 point = m_state.touchPoint;

    // Home: a pending advert or promotion request is dropped
    if (m_homeButton->boundingBox().containsPoint(point)) {
        demoClass::KELPromotion_HideMoreButton();
        setTouchEnabled(false);
        setKeypadEnabled(false);
        audio().stopAllEffects();
        audio().playEffect("Other button.mp3");
        unscheduleAllCallbacks();
        m_homeButton->setScale(0);
        m_homeButton->runAction(engine::EaseBackOut::create(engine::ScaleTo::create(0.5f, POSS())));
        fadeTo(ScreenId::Home, 1.0f);
        return;
    }

    // Level pictures: every picture under the finger reacts; the last one's level is opened
    for (int i = 0; i < kLevelCount; ++i) {
        engine::Sprite* picture = m_levels[i];
        if (!picture->boundingBox().containsPoint(point)) continue;
        demoClass::KELPromotion_HideMoreButton();
        setTouchEnabled(false);
        picture->runAction(engine::Sequence::create(engine::ScaleTo::create(0.1f, 0.8f * POSS()),
                                                    engine::ScaleTo::create(0.1f, 1.0f * POSS())));
        audio().playEffect("particle 1.mp3");
        engine::Ptr<engine::ParticleSystem> burst = engine::ParticleSystem::create("toolComplete.plist");
        burst->setPosition(picture->getPosition());
        addChild(burst, 100);
        setTouchEnabled(false);
        setKeypadEnabled(false);
        Which_Level = i + 1;
        scheduleOnce(&Level_Screen::redirectToLevel, kLeaveDelay);
    }
}

void Level_Screen::ccTouchesMoved(const std::vector<engine::Touch*>& touches)
{
    if (!touches.empty()) m_state.touchPoint = convertToNodeSpace(touches.front()->getLocation());
}

void Level_Screen::ccTouchesEnded(const std::vector<engine::Touch*>& touches) { ccTouchesMoved(touches); }

void Level_Screen::keyBackClicked() { goHome(); }

void Level_Screen::goHome()
{
    setKeypadEnabled(false);
    setTouchEnabled(false);
    stopAllActions();
    unscheduleAllCallbacks();
    audio().stopAllEffects();
    fadeTo(ScreenId::Home, 1.0f);
}

nlohmann::json Level_Screen::dumpState() const
{
    return {{"touchPoint", {m_state.touchPoint.x, m_state.touchPoint.y}},
            {"touchEnabled", isTouchEnabled()},
            {"keyBackEnabled", isKeypadEnabled()},
            {"leavingForLevel", isScheduled(&Level_Screen::redirectToLevel)},
            {"Which_Level", Which_Level}};
}
