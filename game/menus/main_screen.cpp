/*
 * Builds the game's opening menu and reacts to touches on it, leading through the loading screen
 * into play. init places the pictures, lets Btn_all and multi_lang add the buttons and the title,
 * and then leaves the rest to timed callbacks: voice, idle motion, music and promotion, and
 * finally the unlocking of touch and back key. ccTouchesBegan tests the buttons in a fixed order,
 * and most branches lock touch first and schedule a callback that opens it again. The globals
 * music and effects hold the state of the two switches, so the switch pictures and volumes have to
 * follow them.
 */
#include "menus/main_screen.h"

#include "app/globals.h"
#include "app/screen.h"
#include "app/screen_registry.h"
#include "effects/entry_effects.h"
#include "services/host_bridge.h"
#include "services/screen_capture.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/particles.h"
#include "engine/texture.h"
#include "engine/transition.h"

namespace {

constexpr const char* kClick = "Other button.mp3";
constexpr const char* kTitleVoice = "moonpetal salon.mp3";
// Btn_all creates both switches with their "on" picture; init swaps in the "off" one when the flag
// is 0, and a touch swaps it on every toggle.
constexpr const char* kMusicOn = "main_soundon.png";
constexpr const char* kMusicOff = "main_soundoff.png";
constexpr const char* kEffectsOn = "Setting_4_1.png";
constexpr const char* kEffectsOff = "Setting_4_2.png";
// The effects switch rests at 1.2 times POSS(), so the pop after a touch has to end at this same
// factor or the button would change size.
constexpr float kEffectsScale = 1.2f;

engine::AudioEngine& audio() { return engine::AudioEngine::current(); }

// Scales a layout point separately on each axis: with POSX() 2 and POSY() 1.5, the background's
// (384, 512) lands at (768, 768).
engine::Vec2 at(float x, float y) { return {x * POSX(), y * POSY()}; }

// Rocks a node between two angles forever.
void rock(engine::Node* node, float seconds1, float degrees1, float seconds2, float degrees2)
{
    // RotateTo takes absolute angles, so the swing does not drift however long it runs; the first
    // leg starts from whatever angle the node has. With 1.8 s, 15, 1.8 s, -18 one full swing takes
    // 3.6 s.
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::RotateTo::create(seconds1, degrees1), engine::RotateTo::create(seconds2, degrees2))));
}

// Constructing this constant ties ScreenId::Home to the scene function, which is how Level_Screen
// gets back here through createScreenScene without including this class.
const ScreenRegistration kRegistration(ScreenId::Home, &Main_Screen::scene);

}  // namespace

engine::Ptr<Main_Screen> Main_Screen::create() { return app::createScreen(new Main_Screen()); }

engine::Ptr<engine::Scene> Main_Screen::scene() { return app::sceneWith<Main_Screen>(); }

// The order matters: the buttons must exist before the saved switch states are applied to them,
// and the layout step comes last, when all the nodes are in place.
bool Main_Screen::init()
{
    if (!Layer::init()) return false;

    // Nothing reacts while the screen comes in
    setTouchEnabled(false);
    setKeypadEnabled(false);
    // Uses the same delay as set_varaible below, so the back key and touch come on together.
    scheduleOnce(&Main_Screen::keyPadTouch, kOpeningLock);

    // A fresh game
    Which_Story = 1;
    // Level_Screen stores 1 to 5 here when a picture is touched, so 0 stands for no level picked
    // yet.
    Which_Level = 0;
    resetMakeoverState();

    // Background
    engine::Ptr<engine::Sprite> background = engine::Sprite::create("Main_Bgipad.png");
    background->setPosition(at(384, 512));
    // Stretched per axis like the other scenery, while the buttons of Btn_all use the single
    // factor POSS() and keep their proportions.
    background->setScale(POSX(), POSY());
    m_background = background;
    addChild(background, 0);

    // Fluttering wings
    engine::Ptr<engine::Sprite> wings = engine::Sprite::create("char_wing1.png");
    wings->setPosition(at(410, 524));
    wings->setScale(POSX(), POSY());
    m_wings = wings;
    addChild(wings, 0);
    // The loop runs through pictures 2 to 5; picture 1 is just the starting image and does not
    // come back.
    wings->runAction(engine::RepeatForever::create(engine::Animate::create(engine::Animation::createWithPictures(
        {"char_wing2.png", "char_wing3.png", "char_wing4.png", "char_wing5.png"}, 0.15f))));

    // The princess, who blinks every 3 s
    engine::Ptr<engine::Sprite> princess = engine::Sprite::create("character1.png");
    princess->setPosition(at(418, 402));
    princess->setScale(0.75f * POSS());
    m_princess = princess;
    addChild(princess, 0);
    engine::Ptr<engine::Sprite> eyesClosed = engine::Sprite::create("character2.png");
    eyesClosed->setPosition(at(418, 402));
    eyesClosed->setScale(0.75f * POSS());
    eyesClosed->setVisible(false);
    m_princessEyesClosed = eyesClosed;
    addChild(eyesClosed, 0);
    // Two pictures at the same place and scale swap visibility. Both loops last 3.3 s: at 3.0 s
    // the open eyes hide and the closed ones show, at 3.3 s they change back. Alter the delays in
    // both or the princess will vanish or show twice.
    princess->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(3.0f), engine::Hide::create(), engine::DelayTime::create(0.3f), engine::Show::create())));
    eyesClosed->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(3.0f), engine::Show::create(), engine::DelayTime::create(0.3f), engine::Hide::create())));

    // The title voice
    scheduleOnce(&Main_Screen::startVocal, 0.5f);

    // More games, rocking
    engine::Ptr<engine::Sprite> more = engine::Sprite::create("more.png");
    // The height offset matches that of the share button, so the two stay level: with I5_Height 10
    // both stand at 949 + 54 = 1003 before scaling.
    more->setPosition(at(680, 949 + 5.4f * I5_Height));
    more->setScale(POSX(), POSY());
    m_moreButton = more;
    addChild(more, 1);
    rock(more, 1.8f, 15, 1.8f, -18);

    // Menu music
    audio().stopBackgroundMusic();
    audio().playBackgroundMusic("Main Screen.mp3", true);

    // Has to run before the switch check below, which changes the textures of buttons created
    // here.
    Btn_all();
    multi_lang();

    // Needs the buttons from Btn_all; the wait puts the idle motion after the start of their
    // entry.
    scheduleOnce(&Main_Screen::Btn_ideal, 1.2f);
    scheduleOnce(&Main_Screen::LoadKelPromotion, 1.0f);

    // Switches already off
    if (music == 0) {
        m_musicButton->setTexture(kMusicOff);
        audio().setBackgroundMusicVolume(0);
    }
    if (effects == 0) {
        m_effectsButton->setTexture(kEffectsOff);
        audio().setEffectsVolume(0);
    }

    scheduleOnce(&Main_Screen::set_varaible, kOpeningLock);

    // Tall-screen layout
    applyTallScreenLayout(*this, *m_background);
    return true;
}

void Main_Screen::Btn_all()
{
    // Bottom bar
    engine::Ptr<engine::Sprite> bar = engine::Sprite::create("MS_panel.png");
    bar->setPosition(at(384, 60));
    bar->setScale(POSX(), 1.05f * POSY());
    m_bottomBar = bar;
    addChild(bar, 5);

    // Music switch, flying in from the left
    engine::Ptr<engine::Sprite> musicButton = engine::Sprite::create(kMusicOn);
    musicButton->setPosition(at(213, 105));
    musicButton->setScale(POSS());
    m_musicButton = musicButton;
    // Shares layer 5 with the bar and is drawn over it because it is added later.
    addChild(musicButton, 5);
    EntryEffects::EntryAction(m_musicButton, 1.0f, 1.1f, EnterFromLeft);

    // Share, from the top
    engine::Ptr<engine::Sprite> shareButton = engine::Sprite::create("main_share.png");
    shareButton->setPosition(at(72, 949 + 5.4f * I5_Height));
    shareButton->setScale(POSS());
    m_shareButton = shareButton;
    addChild(shareButton, 11);
    EntryEffects::EntryAction(m_shareButton, 1.0f, 0.9f, EnterFromTop);

    // Play, from the bottom
    engine::Ptr<engine::Sprite> playButton = engine::Sprite::create("main_play.png");
    playButton->setPosition(at(384, 98));
    playButton->setScale(POSS());
    m_playButton = playButton;
    addChild(playButton, 7);
    EntryEffects::EntryAction(m_playButton, 1.0f, 0.7f, EnterFromBottom);

    // Sound-effect switch, from the right
    engine::Ptr<engine::Sprite> effectsButton = engine::Sprite::create(kEffectsOn);
    effectsButton->setPosition(at(555, 105));
    effectsButton->setScale(kEffectsScale * POSS());
    m_effectsButton = effectsButton;
    addChild(effectsButton, 11);
    EntryEffects::EntryAction(m_effectsButton, 1.0f, 0.5f, EnterFromRight);
}

// Chooses no language despite its name: it adds the sky particles, the shine and the title.
void Main_Screen::multi_lang()
{
    // Night-sky particles
    engine::Ptr<engine::ParticleSystem> sky = engine::ParticleSystem::create("SkyNight.plist");
    sky->setPosition(at(384, 800));
    sky->setScale(POSS());
    addChild(sky, 0);

    // Shine behind the title, fading out and in
    engine::Ptr<engine::Sprite> shine = engine::Sprite::create("main_Shining.png");
    shine->setPosition(at(361, 629 + 6.0f * I5_Height));
    shine->setScale(POSX(), POSY());
    m_shine = shine;
    addChild(shine, 5);
    // One cycle takes 3 s: 1 s fading out, 1 s invisible, 1 s fading in.
    shine->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::FadeTo::create(1.0f, 0), engine::DelayTime::create(1.0f), engine::FadeTo::create(1.0f, 255))));

    // Title: drops in, then breathes, hops and sways every few seconds
    engine::Ptr<engine::Sprite> title = engine::Sprite::create("main_title.png");
    title->setPosition(at(411, 920 - 60 + 4.0f * I5_Height));
    title->setScale(POSX(), POSY());
    m_title = title;
    addChild(title, 8);
    EntryEffects::EntryAction(m_title, 1.0f, 0.5f, EnterFromTop);
    const float s = POSS();
    // One round takes 7.0 s: 2.0 waiting, 0.8 breathing, 0.2 pause, 1.0 for three hops and 3.0
    // swaying. The jump has a zero offset and the last turn ends at 0 degrees, so each round
    // starts from the same place and angle.
    title->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(2.0f), engine::ScaleTo::create(0.2f, 0.9f * s), engine::ScaleTo::create(0.2f, 1.0f * s),
        engine::ScaleTo::create(0.2f, 0.9f * s), engine::ScaleTo::create(0.2f, 1.0f * s), engine::DelayTime::create(0.2f),
        engine::JumpBy::create(1.0f, engine::Vec2{0, 0}, 10 * POSY(), 3), engine::RotateTo::create(1.0f, -5),
        engine::RotateTo::create(1.0f, 5), engine::RotateTo::create(1.0f, 0))));
}

void Main_Screen::keyPadTouch(float) { setKeypadEnabled(true); }
// Ends the lock after a switch or the share button was touched; set_varaible does the same for the
// opening lock.
void Main_Screen::setTouch(float) { setTouchEnabled(true); }
void Main_Screen::set_varaible(float) { setTouchEnabled(true); }

void Main_Screen::startVocal(float) { playVocal(kTitleVoice); }

void Main_Screen::Btn_ideal(float)
{
    // Shrinks to 0.8 and returns to full size every 2 s. This loop drives the scale, so the play
    // branch must stop it before its own pop.
    m_playButton->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(1.0f, 0.8f * POSS()), engine::ScaleTo::create(1.0f, 1.0f * POSS()))));
    rock(m_effectsButton, 1.9f, -17, 1.7f, 12);
    rock(m_shareButton, 1.8f, 15, 1.8f, -18);
    rock(m_musicButton, 1.6f, -13, 1.6f, 10);
}

void Main_Screen::LoadKelPromotion(float)
{
    // Starts the track again from init's first start. The volume is raised just when the switch is
    // on, so a muted game is not turned up here.
    audio().stopBackgroundMusic();
    audio().playBackgroundMusic("Main Screen.mp3", true);
    if (music == 1) audio().setBackgroundMusicVolume(1.0f);
    scheduleOnce(&Main_Screen::Custom_Popup, 0.1f);
}

void Main_Screen::Custom_Popup(float)
{
    // Level_Screen::init sets this flag, so coming back from the map passes this check.
    if (!isMainScreen) return;
    demoClass::KELPromotion_ShowMoreButton();
    demoClass::KELPromotion_ShowHomeScreenPopup(true);
}

void Main_Screen::ReplaceScene(float)
{
    // Set before the loading scene is created, just as Level_Screen sets load_playArea before its
    // own change.
    load_mainScreen = true;
    engine::TextureCache::current().removeAllTextures();
    engine::Ptr<engine::Scene> loading = createScreenScene(ScreenId::Loading);
    if (loading) engine::Director::current().replaceScene(engine::RoundFade::create(1.0f, std::move(loading)));
}

void Main_Screen::ccTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty()) return;
    // Child bounding boxes are in this layer's coordinates, so the touch must be converted before
    // the tests. Only the first finger counts, and the first button hit below ends the search,
    // apart from the more-games picture.
    m_state.touchPoint = convertToNodeSpace(touches.front()->getLocation());
    const engine::Vec2 point = m_state.touchPoint;

    // More games: the store, and the touch goes on to the other buttons
    if (m_moreButton->boundingBox().containsPoint(point)) demoClass::OpenStore();

    // Music switch
    if (m_musicButton->boundingBox().containsPoint(point)) {
        // The lock keeps a second tap from toggling again while the button is still popping.
        setTouchEnabled(false);
        scheduleOnce(&Main_Screen::setTouch, kButtonLock);
        pop(m_musicButton, POSS());
        audio().playEffect(kClick);
        if (music != 1) {
            music = 1;
            audio().setBackgroundMusicVolume(1.0f);
            m_musicButton->setTexture(kMusicOn);
        } else {
            // Only the volume drops; the track keeps running and is heard from its current
            // position when switched on again.
            audio().setBackgroundMusicVolume(0);
            m_musicButton->setTexture(kMusicOff);
            music = 0;
        }
        return;
    }

    // Sound-effect switch: the click is heard when switching on, cut when switching off
    if (m_effectsButton->boundingBox().containsPoint(point)) {
        setTouchEnabled(false);
        scheduleOnce(&Main_Screen::setTouch, kButtonLock);
        pop(m_effectsButton, kEffectsScale * POSS());
        audio().playEffect(kClick);
        if (effects != 1) {
            effects = 1;
            audio().setEffectsVolume(1.0f);
            m_effectsButton->setTexture(kEffectsOn);
        } else {
            audio().setEffectsVolume(0);
            m_effectsButton->setTexture(kEffectsOff);
            effects = 0;
        }
        return;
    }

    // Share a picture of the screen without its buttons
    if (m_shareButton->boundingBox().containsPoint(point)) {
        const float scale = m_shareButton->getScaleX();
        // Grows by 0.1 and returns to the scale read just before, for example 1.0 to 1.1 and back,
        // in 0.5 s before easing.
        m_shareButton->runAction(engine::EaseBackInOut::create(engine::Sequence::create(
            engine::ScaleTo::create(0.25f, scale + 0.1f), engine::ScaleTo::create(0.25f, scale))));
        audio().playEffect(kClick);
        engine::TextureCache::current().removeAllTextures();
        // The list names the nodes to leave out of the picture, so a new button has to be added to
        // it to stay out.
        captureAndShare(this, {m_effectsButton, m_musicButton, m_playButton, m_shareButton}, CaptureForm::AsShown);
        setTouchEnabled(false);
        setKeypadEnabled(false);
        scheduleOnce(&Main_Screen::setTouch, kShareLock);
        scheduleOnce(&Main_Screen::keyPadTouch, kShareLock);
        return;
    }

    // Play: a burst, then through the loading screen to the story
    if (m_playButton->boundingBox().containsPoint(point)) {
        // Ends the breathing loop of Btn_ideal, which would otherwise fight the pop over the
        // scale. The two switches merely rock, so they need no such stop.
        m_playButton->stopAllActions();
        pop(m_playButton, POSS());
        setTouchEnabled(false);
        audio().stopAllEffects();
        audio().playEffect("particle 1.mp3");
        engine::Ptr<engine::ParticleSystem> burst = engine::ParticleSystem::create("toolComplete.plist");
        burst->setPosition(m_playButton->getPosition());
        addChild(burst, 5000);
        demoClass::KELPromotion_HideMoreButton();
        setTouchEnabled(false);
        setKeypadEnabled(false);
        scheduleOnce(&Main_Screen::ReplaceScene, kPlayDelay);
        return;
    }

    // Title: says the game's name and hops, at most once every 3 s
    if (m_title->boundingBox().containsPoint(point) && m_background->numberOfRunningActions() == 0) {
        // The background serves as the cooldown timer: while this delay runs, its action count is
        // not 0 and touches on the title are ignored. Any other action put on the background would
        // silence the title for as long as it runs.
        m_background->runAction(engine::DelayTime::create(kTitleCooldown));
        playVocal(kTitleVoice);
        m_title->runAction(engine::Sequence::create(engine::JumpBy::create(0.5f, engine::Vec2{0, 0}, 50 * POSY(), 1),
                                                    engine::JumpBy::create(0.5f, engine::Vec2{0, 0}, 30 * POSY(), 1),
                                                    engine::JumpBy::create(0.4f, engine::Vec2{0, 0}, 10 * POSY(), 1)));
    }
}

void Main_Screen::ccTouchesMoved(const std::vector<engine::Touch*>& touches)
{
    // Just records the position, which dumpState reports; buttons react when the touch begins. An
    // empty list keeps the last point.
    if (!touches.empty()) m_state.touchPoint = convertToNodeSpace(touches.front()->getLocation());
}

void Main_Screen::ccTouchesEnded(const std::vector<engine::Touch*>& touches) { ccTouchesMoved(touches); }

void Main_Screen::keyBackClicked()
{
    // The back key is handed to the host, and no scene change starts here, unlike on the level
    // screen.
    audio().stopAllEffects();
    demoClass::HomeBackKey();
}

void Main_Screen::playVocal(const char* file)
{
    // Stops the previous voice so that two never overlap, as when the title is touched during the
    // opening voice. Id 0 means none was started yet; the id is kept after a voice ends, so a
    // non-zero value does not prove that one is sounding.
    if (m_state.vocalId != 0) audio().stopEffect(m_state.vocalId);
    m_state.vocalId = audio().playEffect(file);
}

void Main_Screen::pop(engine::Node* button, float scale)
{
    // Springs from nothing to the given scale with a slight overshoot. The caller passes the
    // button's resting scale, since the current one may be in mid-animation, and must first stop
    // any loop that also scales the button.
    button->setScale(0);
    button->runAction(engine::EaseBackOut::create(engine::ScaleTo::create(0.5f, scale)));
}

nlohmann::json Main_Screen::dumpState() const
{
    // Reads the cooldown from the background's running actions, so it needs a screen whose init
    // has succeeded.
    return {{"touchPoint", {m_state.touchPoint.x, m_state.touchPoint.y}},
            {"touchEnabled", isTouchEnabled()},
            {"keyBackEnabled", isKeypadEnabled()},
            {"titleCoolingDown", m_background->numberOfRunningActions() != 0},
            {"vocalId", m_state.vocalId}};
}
