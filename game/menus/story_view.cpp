// The story screen's frame around its pages: the text panel and skip button, touches, the back
// key, the timed steps and the page changes. The pages themselves are built in story_pages.cpp.
#include "menus/story_view.h"

#include "app/globals.h"
#include "app/screen.h"
#include "app/screen_registry.h"
#include "effects/entry_effects.h"
#include "effects/particle_setup.h"
#include "services/host_bridge.h"
#include "services/multi_language.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/texture.h"
#include "engine/transition.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kClick = "Other button.mp3";
// Order matters: `story4_sound1` unloads the first four entries by index, so "Story_4_2.mp3" and
// "Story_4_3.mp3" have to stay behind them.
constexpr const char* kVoices[] = {"Story_1.mp3", "Story_2.mp3", "Story_3.mp3",
                                   "Story_4_1.mp3", "Story_4_2.mp3", "Story_4_3.mp3"};
// Page 4's second and third texts (the first is shown by `init`).
constexpr const char* kPage4Text2 = "The hole was too deep, there were also dice, candle, kiwi and jug.";
// The English sentence is itself the key handed to `KelMultiLanguageString`, so changing even one
// letter, odd spelling included, asks for a different key.
constexpr const char* kPage4Text3 =
    "Atlast Emma reached the ground. She was astonished to see five different houses flashing in the mirror. "
    "In curiosity, she touched the mirror and then her magical journey began.";
// Shared by all three texts of page 4, so each starts from the same size before `showText` shrinks
// it on its own.
constexpr float kPage4FontSize = 27;
// The gestures of `Char_Anim_random`, by the random number modulo 6.
constexpr const char* kGestures[] = {"Idle_EB", "Left", "Right", "Up", "Down", "Happy"};
// The text is dark on the light panel.
constexpr engine::Color3B kTextColour{92, 52, 38};
// Room kept free between the last line of text and the panel's lower edge, which sits about 20
// units below the screen's edge on every page.
constexpr float kPanelBottomMargin = 30;

// The text and font size `init` shows on each page, 1 to 4.
struct PageText {
    const char* key;
    float fontSize;
};
// Indexed by page number minus one; the clamp at the start of `init` keeps that index between 0
// and 3.
constexpr PageText kPageTexts[] = {
    {"Long long ago, there was a beautiful little girl named Emma. One evening, she was playing in the forest near "
     "her house. Just then, a white rabbit passed by her and whispered, Oh my God! I am running short of time!",
     23},
    {"Emma had never seen such cute white rabbit. So she hurriedly ran after the rabbit until he stopped near a "
     "tree hole. But suddenly, the rabbit vanished.",
     26},
    {"Oh! I think there is some magic here. Let me look deep inside. As Emma tried to look inside the hole. She "
     "fell into the deep hole. It seemed there was some magical power that pulled her.",
     25},
    {"Really! There were loads of surprises. When Emma floated down gradually, she saw eggs, jar, playing cards, "
     "lid.",
     kPage4FontSize},
};

engine::AudioEngine& audio() { return engine::AudioEngine::current(); }

// Turns a design point into screen units, each axis with its own factor: with factors of 1.5 and
// 2, (384, 65) becomes (576, 130). Pictures take the single factor `POSS()` for both axes instead,
// so they keep their proportions.
engine::Vec2 at(float x, float y) { return {x * POSX(), y * POSY()}; }

// Stops the actions of a node and of its whole subtree.
void stopAllActionsBelow(engine::Node* node)
{
    // Covers actions only; callbacks set with `scheduleOnce` live on and have to be removed
    // separately, as `stopPage` does.
    node->stopAllActions();
    for (const engine::Ptr<engine::Node>& child : node->getChildren()) stopAllActionsBelow(child.get());
}

// Fades over to a new scene of the screen; false (logged by the registry) when it cannot be built.
bool goTo(ScreenId id, float seconds)
{
    // The next scene is built right here, before the fade begins, so globals it reads while being
    // built, such as `Which_Story`, must be set before this call.
    engine::Ptr<engine::Scene> next = createScreenScene(id);
    if (!next) return false;
    engine::Director::current().replaceScene(engine::RoundFade::create(seconds, std::move(next)));
    return true;
}

// Gives JSON null both for a missing skeleton and for a track with nothing playing, so `dumpState`
// can ask for any track.
nlohmann::json trackName(const engine::SkeletonAnimation* skeleton, int track)
{
    const engine::TrackEntry* entry = skeleton ? skeleton->getCurrent(track) : nullptr;
    return entry ? nlohmann::json(entry->name()) : nlohmann::json();
}

// Constructed during static initialisation, before `main`; it ties the screen id to the factory,
// so that `goTo` can build a story page from the id alone.
const ScreenRegistration kRegistration(ScreenId::Story, &Story_View::scene);

}  // namespace

engine::Ptr<Story_View> Story_View::create() { return app::createScreen(new Story_View()); }

engine::Ptr<engine::Scene> Story_View::scene() { return app::sceneWith<Story_View>(); }

bool Story_View::init()
{
    if (!Layer::init()) return false;

    // The page to tell; a page number outside the story tells the nearest page
    m_state.page = std::clamp(Which_Story, 1, 4);
    if (m_state.page != Which_Story) engine::log("story: no page %d; telling page %d", Which_Story, m_state.page);
    const int page = m_state.page;

    // Touch at once, the back key after the first moments; the host's promotions out of the way
    setKeypadEnabled(false);
    scheduleOnce(&Story_View::EnabledKeyBack, kKeyBackDelay);
    setTouchEnabled(true);
    // Has to run before the first `addPicture`, or the cache would drop the textures this page has
    // just loaded.
    engine::TextureCache::current().removeAllTextures();
    demoClass::KELPromotion_ShowHomeScreenPopup(false);
    demoClass::KELPromotion_HideMoreButton();

    // Text panel and skip button
    engine::Sprite* panel = addPicture(this, "Story_panel.png", at(384, 65), 5);
    // Replaces the even scale given by `addPicture`: the panel stretches with the screen's width
    // and height separately.
    panel->setScale(POSX(), 1.12f * POSY());
    m_panel = panel;
    m_skip = addPicture(this, "story_skip.png", at(647, 950), 5);
    if (isIphone5) {
        if (page == 1) {
            m_panel->setScaleY(1.25f * POSY());
            m_panel->setPosition(at(384, 60 - 1.5f * I5_Height));
            m_skip->setPosition(at(647, 950 + 2.0f * I5_Height));
        } else {
            m_panel->setPosition(at(384, 65 + float(I5_Height)));
            m_skip->setScaleY(0.85f * POSY());
        }
    }
    EntryEffects::EntryAction(m_panel, 0.5f, 0.5f, EnterFromBottom);

    // The page's text in the panel
    const engine::Size panelSize = m_panel->getContentSize();
    engine::Ptr<engine::Label> text = engine::Label::create("", "Arial", kPageTexts[page - 1].fontSize,
                                                            engine::Size{kTextWidth, kTextBoxHeight},
                                                            engine::TextHAlignment::Center);
    text->setScale(POSS());
    text->setColor(kTextColour);
    // With the box centred here, its top edge lies 400 - 350 = 50 units above the panel's middle
    // on page 1 and 40 units above it on the other pages. `showText` derives the room for the text
    // from this position.
    text->setPosition(panelSize.width / 2, panelSize.height / 2 - (page == 1 ? 350.0f : 360.0f));
    m_text = text;
    m_panel->addChild(text);
    // `showText` uses both `m_text` and `m_panel`, so it can run only once the label is placed in
    // the panel.
    showText(kPageTexts[page - 1].key, kPageTexts[page - 1].fontSize);

    // The page
    if (page == 1) Story_1();
    else if (page == 4) Story_4();
    else Story_2();

    // Every voice of the story, ready to play
    for (const char* voice : kVoices) audio().preloadEffect(voice);
    return true;
}

void Story_View::showText(const char* key, float fontSize)
{
    m_state.text = KelMultiLanguageString(key);
    // Start again from the full size: on page 4 the label is reused, and the text before may have
    // left it with a shrunken font.
    m_text->setFontSize(fontSize);
    m_text->setString(m_state.text);

    // Shrink the font until the text is no wider than its box
    const float width = m_text->getRenderedSize().width;
    // An empty text can have no width, which must not become a divisor below.
    if (width > 0) {
        // Width grows roughly in step with font size. A text 900 wide at size 27 gets 27 * 750 /
        // 900 = 22.5, rounded down to 22 so that it does not end up slightly too wide.
        const float fitted = std::floor(fontSize * kTextWidth / width);
        if (fitted < fontSize) m_text->setFontSize(std::max(fitted, kMinFontSize));
    }

    // ... and until its lines end above the panel's lower edge: a long translation must not run
    // off the panel (the box reaches far below it)
    const float boxTop = m_text->getPositionY() + kTextBoxHeight / 2;
    // Measured in the panel's own units from its lower edge, so the panel's scale and its entry
    // movement do not matter. On page 1 this is half the panel's height + 50 - 30.
    const float room = boxTop - kPanelBottomMargin;
    if (m_panel->getContentSize().height > 0 && room > 0) {
        // The rendered height is in the label's units, so its scale is applied before comparing it
        // with the panel's. Each pass takes one point off the font, and the loop ends at
        // `kMinFontSize` even if the text is still too tall.
        while (m_text->getRenderedSize().height * m_text->getScaleY() > room && m_text->getFontSize() > kMinFontSize)
            m_text->setFontSize(std::max(m_text->getFontSize() - 1, kMinFontSize));
    }
    m_state.fontSize = m_text->getFontSize();
}

// Only the first touch counts. It is converted twice because each bounding box is in its parent's
// coordinates: the skip button's in this layer, the mirror's in the scrolling layer, which moves.
void Story_View::ccTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty()) return;
    const engine::Vec2 world = touches.front()->getLocation();
    m_state.touchPoint = convertToNodeSpace(world);
    if (m_scroll) m_state.scrollTouchPoint = m_scroll->convertToNodeSpace(world);

    // Skip: on to the next page, or from page 4 to the level screen
    if (m_skip->boundingBox().containsPoint(m_state.touchPoint)) {
        // Comes first, because it would also stop the button's bounce and remove the
        // `ReplaceScene` callback started below.
        stopPage();
        // Read back from the button instead of assuming `POSS()`, since `init` may have given it a
        // different height scale.
        const float scaleX = m_skip->getScaleX(), scaleY = m_skip->getScaleY();
        m_skip->runAction(engine::Sequence::create(engine::ScaleTo::create(0.1f, scaleX + 0.1f, scaleY + 0.1f),
                                                   engine::ScaleTo::create(0.1f, scaleX, scaleY)));
        audio().playEffect(kClick);
        // The bounce takes 0.1 + 0.1 = 0.2 s, so the delay of 0.3 s lets it finish before the page
        // changes.
        if (m_state.page < 4) scheduleOnce(&Story_View::ReplaceScene, kSkipDelay);
        else redirect_level();
        // A tap on the skip button must not go on to the mirror test and start a second page
        // change.
        return;
    }

    // Page 4: the mirror opens the level screen, wherever it is on its way up
    if (m_state.page == 4 && m_mirror && m_mirror->boundingBox().containsPoint(m_state.scrollTouchPoint)) {
        stopPage();
        m_state.leaving = true;
        engine::Ptr<ParticleSetup> burst = ParticleSetup::create();
        // Added after `stopPage`, which would otherwise halt it too; z 100 puts it above the panel
        // and the skip button, both at 5.
        addChild(burst, 100);
        burst->ResetParticle(false, at(211, 563), 0);
        goTo(ScreenId::LevelScreen, 1.5f);
    }
}

// Only records where the finger is, for `dumpState`; moving onto a button triggers nothing.
void Story_View::ccTouchesMoved(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty()) return;
    const engine::Vec2 world = touches.front()->getLocation();
    m_state.touchPoint = convertToNodeSpace(world);
    if (m_scroll) m_state.scrollTouchPoint = m_scroll->convertToNodeSpace(world);
}

void Story_View::ccTouchesEnded(const std::vector<engine::Touch*>& touches) { ccTouchesMoved(touches); }

void Story_View::keyBackClicked()
{
    stopPage();
    m_state.leaving = true;
    goTo(ScreenId::Home, 1.0f);
}

void Story_View::TouchOn(float) { setTouchEnabled(true); }

void Story_View::TouchOff(float) { setTouchEnabled(false); }

void Story_View::EnabledKeyBack(float) { setKeypadEnabled(true); }

// The slots are null until a page builder fills them, hence the check.
void Story_View::start_particle(float)
{
    for (engine::ParticleSystem* burst : m_leafBursts)
        if (burst) burst->resetSystem();
}

void Story_View::Char_Anim_random(float)
{
    // One pick serves all gesturing characters, so they move alike. The divisor must equal the
    // number of entries in `kGestures`: 14 modulo 6 is 2, which is "Right".
    const char* gesture = kGestures[engine::random() % 6];
    for (const Character& character : m_gesturing) {
        // Queued on track 1, so what plays there is not cut off and track 0 runs on underneath;
        // the looping idle queued next takes over when the gesture ends.
        character.addAnimation(1, gesture, false);
        character.addAnimation(1, kIdle, true);
    }
    m_state.gestures.push_back(gesture);
}

void Story_View::story4_sound1(float)
{
    showText(kPage4Text2, kPage4FontSize);
    // Frees the recordings of pages 1 to 3 and page 4's first one; the two still to be played stay
    // loaded.
    for (int i = 0; i < 4; ++i) audio().unloadEffect(kVoices[i]);
    m_state.voiceId = audio().playEffect("Story_4_2.mp3");
    // The third text is scheduled only from here, so a `stopPage` before or after this step
    // cancels the rest of the narration.
    scheduleOnce(&Story_View::story4_sound2, kStory4Sound2After);
}

void Story_View::story4_sound2(float)
{
    showText(kPage4Text3, kPage4FontSize);
    audio().unloadEffect("Story_4_2.mp3");
    m_state.voiceId = audio().playEffect("Story_4_3.mp3");
}

void Story_View::ReplaceScene(float)
{
    // A second call would raise `Which_Story` twice and jump over a page.
    if (m_state.leaving) return;
    m_state.leaving = true;
    const int page = Which_Story;
    // Must precede `goTo`, because the next page's `init` reads the new number while the scene is
    // being built.
    Which_Story += 1;
    if (page == 3) {
        load_sory4 = true;
        goTo(ScreenId::Loading, 1.5f);
    } else {
        goTo(ScreenId::Story, 1.5f);
    }
}

void Story_View::redirect_level(float)
{
    if (m_state.leaving) return;
    m_state.leaving = true;
    // Set before `goTo`, so the flag is already in place when the loading scene is built.
    load_levelScreen = true;
    goTo(ScreenId::Loading, 1.0f);
}

void Story_View::stopPage()
{
    setTouchEnabled(false);
    setKeypadEnabled(false);
    stopAllActionsBelow(this);
    // Also drops a pending `EnabledKeyBack`, which would switch the back key on again while the
    // page is leaving, and any timed narration or page change. Whatever a caller wants to happen
    // later must be scheduled after `stopPage`.
    unscheduleAllCallbacks();
    audio().stopAllEffects();
}

// The parent keeps the picture alive; the returned pointer is a plain one and is valid only while
// the picture stays in the tree.
engine::Sprite* Story_View::addPicture(engine::Node* parent, const char* file, engine::Vec2 point, int zOrder)
{
    engine::Ptr<engine::Sprite> picture = engine::Sprite::create(file);
    picture->setPosition(point);
    picture->setScale(POSS());
    parent->addChild(picture, zOrder);
    return picture;
}

Story_View::Character Story_View::addCharacter(engine::Node* parent, const std::string& name, engine::Vec2 position,
                                               int zOrder)
{
    engine::Ptr<engine::SkeletonAnimation> main = engine::SkeletonAnimation::create(name + ".json", name + ".atlas");
    engine::Ptr<engine::SkeletonAnimation> copy = engine::SkeletonAnimation::create(name + ".json", name + ".atlas");
    main->setPosition(position);
    main->setScale(POSS());
    // As a child, the copy inherits the position and scale of `main`, so it gets none of its own:
    // scaling both by 1.5 would draw it at 2.25.
    main->addChild(copy, -1);
    parent->addChild(main, zOrder);
    Character character{main, copy};
    // Stored by value, but both copies of the struct point to the same two skeletons; the list
    // lets `dumpState` report every character.
    m_characters.push_back(character);
    return character;
}

// Replaces what the track is playing at once, whereas `addAnimation` queues behind it. Both
// skeletons must get the same calls, or the copy would show a different pose behind the main one.
void Story_View::Character::setAnimation(int track, const char* name, bool loop) const
{
    main->setAnimation(track, name, loop);
    copy->setAnimation(track, name, loop);
}

void Story_View::Character::addAnimation(int track, const char* name, bool loop) const
{
    main->addAnimation(track, name, loop);
    copy->addAnimation(track, name, loop);
}

void Story_View::Character::setTimeScale(float scale) const
{
    main->setTimeScale(scale);
    copy->setTimeScale(scale);
}

nlohmann::json Story_View::dumpState() const
{
    nlohmann::json characters = nlohmann::json::array();
    for (const Character& character : m_characters) {
        characters.push_back({{"skeleton", character.main->pictureName()},
                              {"track0", trackName(character.main, 0)},
                              {"track1", trackName(character.main, 1)},
                              {"queued1", character.main->getState() ? character.main->getState()->queuedCount(1) : 0},
                              {"copyTrack0", trackName(character.copy, 0)},
                              {"copyTrack1", trackName(character.copy, 1)}});
    }
    nlohmann::json state = {{"page", m_state.page},
                            {"touchEnabled", isTouchEnabled()},
                            {"keyBackEnabled", isKeypadEnabled()},
                            {"text", m_state.text},
                            {"fontSize", m_state.fontSize},
                            {"textWidth", m_text->getRenderedSize().width},
                            {"textHeight", m_text->getRenderedSize().height},
                            {"gestures", m_state.gestures},
                            {"leaving", m_state.leaving},
                            {"touchPoint", {m_state.touchPoint.x, m_state.touchPoint.y}},
                            {"characters", characters}};
    // These keys appear only when the page has a scrolling layer, so a reader of the dump must
    // expect them to be absent.
    if (m_scroll) {
        state["scrollPoint"] = {m_state.scrollTouchPoint.x, m_state.scrollTouchPoint.y};
        state["scroll"] = {m_scroll->getPositionX(), m_scroll->getPositionY()};
    }
    if (m_mirror) state["mirror"] = m_mirror->pictureName();
    return state;
}
