// The spa level's scene: the face, the tool panel and its pages, the hint hand, the eyes, the
// task list's completion and the back key. The tools themselves are in spa_tools.cpp and
// spa_paint_wash.cpp.
#include "levels/spa/spa_view.h"

#include "levels/spa/spa_points.h"

#include "app/globals.h"
#include "app/screen.h"
#include "app/screen_registry.h"
#include "effects/entry_effects.h"
#include "effects/particle_setup.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/transition.h"

#include <cstdio>

using namespace engine;
using namespace spa;

namespace {

const ScreenRegistration kRegistration(ScreenId::Spa, &Spa_View::scene);

// Soap bottles on page 1, in the panel's order.
constexpr std::array<Vec2, 3> kBottlePoints{{{134.918f, 99.08203f}, {243.8477f, 98.60547f}, {354.9023f, 100.6953f}}};

Ptr<RepeatForever> forever(Ptr<FiniteTimeAction> action) { return RepeatForever::create(action); }

}  // namespace

Ptr<Spa_View> Spa_View::create() { return app::createScreen(new Spa_View()); }

Ptr<Scene> Spa_View::scene() { return app::sceneWith<Spa_View>(); }

Sprite* Spa_View::addSprite(Node* parent, const std::string& picture, Vec2 at, int z)
{
    Ptr<Sprite> sprite = Sprite::create(picture);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite.get();
}

bool Spa_View::init()
{
    if (!Layer::init()) return false;

    // Back key after 3 s, touch from the next frame on
    setKeypadEnabled(false);
    scheduleOnce(&Spa_View::start_keyback, 3.0f);
    setTouchEnabled(false);
    scheduleOnce(&Spa_View::start_touch, 0);
    m_state.page = 1;

    // Settings panel and completion bursts on top of everything
    Ptr<SettingPanel> panel = SettingPanel::create();
    m_settingPanel = panel;
    addChild(panel, 100000);
    m_settingPanel->setSettingPanel(true, true, 1);
    Ptr<ParticleSetup> bursts = ParticleSetup::create();
    m_particleSetup = bursts;
    addChild(bursts, 100000);

    // Hint hand, parked until it is armed
    m_hintHand = addSprite(this, "Hand_indication.png", kParked, 10000);

    // The princess asks for her treatment
    scheduleOnce(&Spa_View::Start_Sound, 0.5f);

    // Background, and the hand pointing at the soap bottles two seconds in
    m_background = addSprite(this, "spa_ipadBg.png", {384, 512}, 0);
    setIndication(150, 0.7f, 2, true, {258, 240}, {258, 300});

    // The face and everything drawn on it
    buildCharacter();
    startBlink();

    // Tool panel, its buttons and its seven pages
    buildPanel();

    // Tools in the hand, hit zones and aids
    buildToolSprites();
    buildAuxiliarySprites();

    scheduleUpdate();

    // Tall-screen layout
    applyTallScreenLayout(*this, *m_background);
    return true;
}

void Spa_View::buildCharacter()
{
    Ptr<Layer> character = Layer::create();
    character->setScaleX(1.1f);
    m_character = character;
    addChild(character, 1);
    Layer* c = m_character;

    // Eyes, face and blemishes
    m_eyeWhites = addSprite(c, "spa_eye_whitePart.png", {371, 635});
    m_irises = addSprite(c, "spa_lense.png", {371, 632});
    m_body = addSprite(c, "spa_body.png", {367.4414f, 476.3906f});
    m_spots = addSprite(c, "spa_spot.png", {364, 596});
    m_dirt = addSprite(c, "spa_dirt.png", {358, 595});
    m_faceDots = addSprite(c, "spa_face_dot.png", {377, 571});
    m_darkCircles[0] = addSprite(c, "spa_dark_circles_L.png", {371, 645});
    m_darkCircles[1] = addSprite(c, "spa_dark_circles_R.png", {373, 644});

    // Lashes and the two kinds of lids
    m_eyeLashes = addSprite(c, "spa_eye-lashes.png", {373, 638}, 20);
    m_blinkLids = addSprite(c, "spa_EB.png", {369, 643}, 1000);
    m_closedLids = addSprite(c, "spa_EB.png", {369, 643}, 998);
    m_closedLids->setVisible(false);

    // Stray brow hairs, four a side
    char name[40];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "spa_EyeHair_%s_%d.png", i < 4 ? "L" : "R", i % 4 + 1);
        m_eyeHairs[size_t(i)] = addSprite(c, name, kEyeHairPoints[size_t(i)]);
    }

    // Pimples
    for (size_t i = 0; i < kPimplePoints.size(); ++i)
        m_pimples[i] = addSprite(c, "spa_pimple.png", kPimplePoints[i] + Vec2{1, -1});

    // Towel round the hair
    m_towelHead = addSprite(c, "spa_towel_head.png", {381, 789});

    // The mask waiting under the paint surface, and the surface itself
    m_maskImage = addSprite(c, "spa_blueFaceMask.png", {356, 610}, 10);
    m_maskImage->setVisible(false);
    Ptr<RenderTexture> surface = RenderTexture::create(768, 1024);
    surface->setPosition(384, 512);
    m_paintSurface = surface;
    c->addChild(surface, 11);
}

void Spa_View::startBlink()
{
    // The princess blinks for 0.3 s every 3.3 s
    m_eyeLashes->runAction(forever(Sequence::create(Hide::create(), DelayTime::create(0.3f), Show::create(),
                                                    DelayTime::create(3.0f))));
    m_blinkLids->runAction(forever(Sequence::create(Show::create(), DelayTime::create(0.3f), Hide::create(),
                                                    DelayTime::create(3.0f))));
}

void Spa_View::buildPanel()
{
    // Panel and its page buttons
    m_panel = addSprite(this, "main_panel.png", {383.7773f, 70.03906f}, 15);
    m_nextButton = addSprite(this, "Ci_next.png", {719.707f, 199.6484f}, 35);
    m_previousButton = addSprite(this, "Ci_previous.png", {44.52734f, 198.4023f}, 35);
    m_previousButton->setOpacity(150);

    // Seven page layers: page 1 rises into place after 0.5 s, the others wait to the right
    for (size_t i = 0; i < m_pages.size(); ++i) {
        Ptr<Layer> page = Layer::create();
        page->setPosition(i == 0 ? Vec2{0, -300} : Vec2{kPageShift, 0});
        m_pages[i] = page;
        addChild(page, 25);
    }
    m_pages[0]->runAction(Sequence::create(DelayTime::create(0.5f), MoveTo::create(0.3f, {0, 0})));

    // Page 1: soap bottles, shower, towel
    char name[40];
    for (size_t i = 0; i < m_bottles.size(); ++i) {
        std::snprintf(name, sizeof name, "Spa_panelItem_bot%d.png", int(i) + 1);
        m_bottles[i] = addSprite(m_pages[0], name, kBottlePoints[i]);
    }
    m_showerItems[0] = addSprite(m_pages[0], "Spa_panelItem_shower.png", {468, 126});
    m_towelItems[0] = addSprite(m_pages[0], "Spa_panelItem_towel.png", {620, 88}, 10);

    // Page 2: blue mask, shower, towel
    m_blueJar = addSprite(m_pages[1], "Spa_panelItem_blueMask.png", {237, 90});
    m_blueBrushItem = addSprite(m_pages[1], "Spa_panelItem_blueMaskbrush.png", {295, 129});
    m_showerItems[1] = addSprite(m_pages[1], "Spa_panelItem_shower.png", {449, 127});
    m_towelItems[1] = addSprite(m_pages[1], "Spa_panelItem_towel.png", {613, 88}, 10);

    // Page 3: pimple remover, cotton box and bud
    m_pimpleRemoverItem = addSprite(m_pages[2], "Spa_panelItem_Pimple_Remover.png", {233, 74}, 10);
    m_cottonBox = addSprite(m_pages[2], "Spa_panelItem_clean.png", {559, 104}, 10);
    m_budItem = addSprite(m_pages[2], "Spa_panelItem_bud.png", {539, 126}, 10);

    // Page 4: cream mask, shower, towel
    m_creamJar = addSprite(m_pages[3], "Spa_panelItem_creamMask.png", {221, 133});
    m_creamBrushItem = addSprite(m_pages[3], "Spa_panelItem_creamMaskBrush.png", {269, 142});
    m_showerItems[2] = addSprite(m_pages[3], "Spa_panelItem_shower.png", {439, 130});
    m_towelItems[2] = addSprite(m_pages[3], "Spa_panelItem_towel.png", {612, 89}, 10);

    // Page 5: cucumber plate, shower, towel
    m_plate = addSprite(m_pages[4], "Spa_panelItem_plate.png", {224, 80});
    m_plateCucumbers[0] = addSprite(m_pages[4], "Spa_panelItem_cucumber1.png", {177, 113});
    m_plateCucumbers[1] = addSprite(m_pages[4], "Spa_panelItem_cucumber2.png", {249, 113});
    m_showerItems[3] = addSprite(m_pages[4], "Spa_panelItem_shower.png", {436, 130});
    m_towelItems[3] = addSprite(m_pages[4], "Spa_panelItem_towel.png", {614, 89}, 10);

    // Page 6: eye roller, tweezers
    m_eyeRollerItem = addSprite(m_pages[5], "Spa_panelItem_eye_roller.png", {257, 65}, 10);
    m_tweezersItem = addSprite(m_pages[5], "Spa_panelItem_tweezer.png", {547, 83}, 10);

    // Page 7: foundation, powder and its brush
    m_foundationItem = addSprite(m_pages[6], "Spa_panelItem_Foundation.png", {242, 127}, 10);
    m_powderItem = addSprite(m_pages[6], "Spa_panelItem_powder.png", {532, 90}, 10);
    m_powderBrushItem = addSprite(m_pages[6], "Spa_panelItem_powder_brush.png", {607, 88}, 10);

    // The towels wait for a wash
    for (Sprite* towel : m_towelItems) towel->setOpacity(150);
}

void Spa_View::buildToolSprites()
{
    // Each tool waits invisible (scale 0) until it is in the hand
    auto tool = [this](const char* picture, int z) {
        Sprite* sprite = addSprite(this, picture, kParked, z);
        sprite->setScale(0);
        return sprite;
    };
    m_soapHand = tool("hand.png", 60);
    m_showerHead = tool("ph2_face_hower.png", 1000);
    m_showerHead->setAnchorPoint({1.5f, 0});
    m_towel = tool("spa_move_towel.png", 1000);
    m_blueBrush = tool("spa_move_BlueBrush.png", 1000);
    m_creamBrush = tool("spa_move_CreamBrush.png", 1000);
    m_foundationHand = tool("hand.png", 1000);
    m_pimpleRemover = tool("spa_move_pimple_remover.png", 1000);
    m_cottonBud = tool("spa_move_bud.png", 1000);
    m_cucumbers[0] = tool("spa_cucumberOnEye.png", 1000);
    m_cucumbers[1] = tool("spa_cucumberOnEye.png", 1000);
    m_eyeRoller = tool("spa_move_roller.png", 30);
    m_tweezers = tool("spa_move_tweezer1.png", 1000);
    m_powderBrush = tool("Spa_move_powder_brush.png", 1000);
}

void Spa_View::buildAuxiliarySprites()
{
    Layer* c = m_character;

    // Face sample points: invisible markers behind everything
    for (size_t i = 0; i < m_samples.size(); ++i) {
        m_samples[i] = addSprite(c, "DummyMove.png", kFacePoints[i], -1080);
        m_samples[i]->setScale(0.2f);
    }

    // Water drops, shown once a wash ends
    for (size_t i = 0; i < m_waterDrops.size(); ++i) {
        m_waterDrops[i] = addSprite(c, "spa_sprywater.png", kWaterPoints[i], 9);
        m_waterDrops[i]->setScale(0.8f);
        m_waterDrops[i]->setVisible(false);
    }

    // Hit zones: the shower on the panel, the slices on the plate, the eyes
    auto zone = [this](Vec2 at, float sx, float sy, int z) {
        Sprite* sprite = addSprite(this, "spa_cucumberOnEye.png", at, z);
        sprite->setScale(sx, sy);
        sprite->setVisible(false);
        return sprite;
    };
    m_showerZone = zone({kShowerZoneX[0], kShowerZoneY}, 0.5f, 3.4f, -10000);
    for (size_t i = 0; i < 2; ++i) {
        m_cucumberZones[i] = zone(kCucumberPickPoints[i], 0.6f, 0.6f, -10000);
        m_eyeZones[i] = zone(kEyeZonePoints[i], 0.4f, 0.4f, -10);
    }

    // Spray colliders and the towel's contact: they follow the finger while washing or drying
    for (Sprite*& collider : m_sprayColliders) collider = zone(kParked, 1.2f, 1.2f, -10);
    m_towelContact = zone(kParked, 0.4f, 0.4f, -100000);

    // The small tip of the pimple remover, the cotton bud and the tweezers
    m_tip = addSprite(this, "hint-circle.png", kParked, -1000);
    m_tip->setScale(0.1f);
    m_tip->setVisible(false);

    // The eraser: it clears the paint surface where it is opaque. It lives in the character layer,
    // so its stamps land on the canvas exactly under the brush tip.
    m_eraser = addSprite(c, "spa_cucumberOnEye.png", kParked, 11111);
    m_eraser->setScale(0.2f);
    m_eraser->setVisible(false);
    m_eraser->setBlendFunc(BlendFunc::erase());

    // Pulsing hint circles on the pimples: one set for the remover, one for the cotton bud
    for (auto& set : m_pimpleCircles) {
        for (size_t i = 0; i < set.size(); ++i) {
            set[i] = addSprite(c, "hint-circle.png", kPimplePoints[i], 1000);
            set[i]->setScale(0.3f);
            set[i]->setVisible(false);
            set[i]->runAction(forever(Sequence::create(ScaleTo::create(0.3f, 0.25f, 0.2f),
                                                       ScaleTo::create(0.3f, 0.2f, 0.25f))));
        }
    }
    // Brow hint circles for the tweezers
    for (Sprite*& circle : m_browCircles) {
        circle = addSprite(c, "hint-circle.png", kParked, 1000);
        circle->setScale(0.3f);
        circle->setVisible(false);
        circle->runAction(forever(Sequence::create(ScaleTo::create(0.3f, 0.25f), ScaleTo::create(0.3f, 0.3f))));
    }
    // White dots under the eyes for the roller
    for (size_t i = 0; i < 2; ++i) {
        m_whiteDots[i] = addSprite(this, "spa_white_dot.png", kWhiteDotPoints[i], 10);
        m_whiteDots[i]->setScale(0);
    }
    m_whiteDots[0]->setFlipX(true);

    // Particle systems, parked until used
    auto particles = [this](const char* file, int z) {
        Ptr<ParticleSystem> system = ParticleSystem::create(file);
        system->setPosition(kParked);
        ParticleSystem* raw = system;
        addChild(system, z);
        return raw;
    };
    m_spray = particles("showerI5Partical.plist", 1000);
    m_spray->stopSystem();
    m_oil = particles("hairoilparticle1.plist", 50);
    m_glitter = particles("Z_doorGlow.plist", 50);
    m_puff = particles("eyebrow_pra.plist", 10000);
    m_puff->stopSystem();

    // Three bubble batches, one per soap
    char name[32];
    for (size_t i = 0; i < m_bubbleBatches.size(); ++i) {
        std::snprintf(name, sizeof name, "Spa_bubble%d.png", int(i) + 1);
        Ptr<SpriteBatchNode> batch = SpriteBatchNode::create(name, kBubblesPerSoap);
        m_bubbleBatches[i] = batch;
        addChild(batch, 50);
    }
}

// ---- timers -------------------------------------------------------------------------------------

void Spa_View::start_touch(float) { setTouchEnabled(true); }

void Spa_View::start_keyback(float) { setKeypadEnabled(true); }

void Spa_View::Start_Sound(float) { playVoice("I WISH TO TAKE THE SPA TREATMENT.mp3"); }

void Spa_View::touchOffFor(float seconds)
{
    setTouchEnabled(false);
    unschedule(&Spa_View::start_touch);
    scheduleOnce(&Spa_View::start_touch, seconds);
}

// ---- hint hand ----------------------------------------------------------------------------------

void Spa_View::setIndication(float rotation, float moveTime, float delay, bool flip, Vec2 from, Vec2 to)
{
    m_hintHand->setScale(0.7f);
    m_hintHand->stopAllActions();
    m_hintHand->setRotation(rotation);
    m_hintHand->setFlipX(flip);
    m_hintFrom = from;
    m_hintTo = to;
    m_hintMoveTime = moveTime;
    unschedule(&Spa_View::callIndication);
    scheduleOnce(&Spa_View::callIndication, delay);
}

void Spa_View::callIndication(float)
{
    m_hintHand->setPosition(m_hintFrom);
    m_hintHand->runAction(forever(Sequence::create(MoveTo::create(m_hintMoveTime, m_hintTo),
                                                   MoveTo::create(m_hintMoveTime, m_hintFrom))));
}

void Spa_View::hideIndication()
{
    unschedule(&Spa_View::callIndication);
    m_hintHand->stopAllActions();
    m_hintHand->setPosition(kParked);
}

// ---- eyes ---------------------------------------------------------------------------------------

void Spa_View::closeEye()
{
    m_eyeLashes->setScale(0);
    m_blinkLids->setScale(0);
    m_closedLids->setVisible(true);
}

void Spa_View::openEye()
{
    m_eyeLashes->setScale(1);
    m_blinkLids->setScale(1);
    m_closedLids->setVisible(false);
}

// ---- pages --------------------------------------------------------------------------------------

void Spa_View::turnPage(bool forward)
{
    // A tool still held by another finger goes back as if let go, on the page it belongs to: the
    // new page starts with empty hands, no shower timer left running and no rubbing sound.
    releaseTool();

    // The pressed button pulses; a waiting pulse of the next button stops
    Sprite* button = forward ? m_nextButton : m_previousButton;
    button->stopAllActions();
    button->setScale(1);
    EntryEffects::EntryAction(button, 0.2f, 0, PressPulse);
    AudioEngine::current().playEffect("Other button.mp3");

    Layer* oldPage = m_pages[size_t(m_state.page - 1)];
    m_state.page += forward ? 1 : -1;
    Layer* newPage = m_pages[size_t(m_state.page - 1)];
    const bool atEnd = forward ? m_state.page == 7 : m_state.page == 1;
    m_nextButton->setOpacity(forward && atEnd ? 150 : 255);
    m_previousButton->setOpacity(!forward && atEnd ? 150 : 255);

    // The old page slides out, the new one in from the other side
    oldPage->stopAllActions();
    newPage->stopAllActions();
    newPage->setPosition(forward ? Vec2{kPageShift, 0} : Vec2{-kPageShift, 0});
    oldPage->runAction(MoveBy::create(0.5f, {forward ? -kPageShift : kPageShift, 0}));
    newPage->runAction(MoveTo::create(0.5f, {0, 0}));
    touchOffFor(kPageTouchPause);

    resetMeth();
    hideIndication();
    clearRenderTexture();

    // The shower's hit zone follows the shower of the new page. The same spot whichever way the
    // child came, so the shower answers where it is drawn.
    const int wash = washPageIndex();
    if (wash >= 0) m_showerZone->setPosition(kShowerZoneX[size_t(wash)], kShowerZoneY);
}

void Spa_View::pulseToolNextButton()
{
    m_nextButton->stopAllActions();
    m_nextButton->setScale(1);
    m_nextButton->runAction(forever(Sequence::create(ScaleTo::create(0.4f, 0.95f), ScaleTo::create(0.4f, 1.0f))));
}

void Spa_View::parkBottles()
{
    for (size_t i = 0; i < m_bottles.size(); ++i) {
        m_bottles[i]->stopAllActions();
        m_bottles[i]->setRotation(0);
        m_bottles[i]->setPosition(kBottlePoints[i]);
    }
}

void Spa_View::resetMeth()
{
    m_state.toolTouched = true;

    // Bubbles go without counting a wash; markers and drops back in place
    for (SpriteBatchNode* batch : m_bubbleBatches) batch->removeAllChildren();
    resetSamples();
    resetWaterDrops();

    // No tool in the hand, no wash under way, no slice chosen
    m_state.bottle = 0;
    m_state.blueBrush = m_state.creamBrush = m_state.foundation = 0;
    // The paint surface is cleared with the page, so a mask painted again starts a new surface.
    m_state.blueFirstContact = m_state.creamFirstContact = false;
    m_state.shower = false;
    m_state.cucumber = false;
    m_state.bubbleCount = m_state.bubblesWashed = m_state.page1ShowerHits = m_state.washHits = 0;
    m_state.leftEyeCovered = m_state.rightEyeCovered = false;
    m_state.sliceOnEye = {};
    m_state.cucumberChosen = -1;

    openEye();
    for (Sprite* towel : m_towelItems) towel->setOpacity(150);
    if (m_state.towel == -1) m_state.towel = 0;

    // Slices back on the plate; those on the eyes drop out of the picture
    for (size_t i = 0; i < 2; ++i) {
        m_plateCucumbers[i]->setScale(1);
        m_cucumbers[i]->runAction(MoveBy::create(0.5f, {0, -1300}));
    }

    // Soap hand away, bottles upright in their places
    m_soapHand->setScale(0);
    parkBottles();
}

// ---- completion ---------------------------------------------------------------------------------

void Spa_View::update(float)
{
    if (m_state.completed || m_state.doneCount() < SpaState::kTaskCount) return;
    m_state.completed = true;

    // The settings panel's next arrow pulses until the child goes on
    if (MenuItemImage* next = m_settingPanel->getNextButton())
        next->runAction(forever(Sequence::create(ScaleTo::create(0.5f, 1.2f), ScaleTo::create(0.5f, 1.0f))));
    m_particleSetup->ResetParticle(true, {384, 512}, 0);
    scheduleOnce(&Spa_View::last_vocal, 0.2f);

    m_soapHand->setScale(0);
    parkBottles();
    unscheduleUpdate();
}

void Spa_View::last_vocal(float) { playVoice("I AM LOOKING MUCH BETTER NOW .mp3"); }

void Spa_View::keyBackClicked()
{
    releaseTool();
    leaveScreenFor(*this, ScreenId::LevelScreen, 1.0f);
}

std::vector<Node*> Spa_View::shareHiddenNodes() { return {m_nextButton, m_previousButton, m_hintHand}; }

// ---- dump ---------------------------------------------------------------------------------------

nlohmann::json Spa_View::dumpState() const
{
    const SpaState& s = m_state;
    nlohmann::json opacities = nlohmann::json::array();
    for (const Sprite* pimple : m_pimples) opacities.push_back(pimple->getOpacity());
    int hairsLeft = 0;
    for (const Sprite* hair : m_eyeHairs) hairsLeft += hair->getScaleX() != 0;
    int bubbles = 0;
    for (const SpriteBatchNode* batch : m_bubbleBatches) bubbles += int(batch->getChildrenCount());
    int dropsShown = 0;
    for (const Sprite* drop : m_waterDrops) dropsShown += drop->isVisible();
    std::vector<bool> tasks(s.tasks.begin(), s.tasks.end());
    std::vector<bool> soaped(s.soaped.begin(), s.soaped.end());

    return {
        {"page", s.page},
        {"tasks", tasks},
        {"tasksDone", s.doneCount()},
        {"completed", s.completed},
        {"toolTouched", s.toolTouched},
        {"bottle", s.bottle},
        {"blueBrush", s.blueBrush},
        {"creamBrush", s.creamBrush},
        {"foundation", s.foundation},
        {"shower", s.shower},
        {"towel", s.towel},
        {"pimpleRemover", s.pimpleRemover},
        {"cottonBud", s.cottonBud},
        {"eyeRoller", s.eyeRoller},
        {"tweezers", s.tweezers},
        {"powderBrush", s.powderBrush},
        {"cucumber", s.cucumber},
        {"cucumberChosen", s.cucumberChosen},
        {"leftEyeCovered", s.leftEyeCovered},
        {"rightEyeCovered", s.rightEyeCovered},
        {"eyesClosed", m_closedLids->isVisible()},
        {"eyesClosedForStroke", s.eyesClosedForStroke},
        {"blueFirstContact", s.blueFirstContact},
        {"creamFirstContact", s.creamFirstContact},
        {"soapedCount", s.soapedCount},
        {"soaped", soaped},
        {"bubbleCount", s.bubbleCount},
        {"bubblesOnFace", bubbles},
        {"bubblesWashed", s.bubblesWashed},
        {"page1ShowerHits", s.page1ShowerHits},
        {"washHits", s.washHits},
        {"paintedCount", s.paintedCount},
        {"waterDropsShown", dropsShown},
        {"pimpleOpacity", opacities},
        {"darkCircleOpacity", {m_darkCircles[0]->getOpacity(), m_darkCircles[1]->getOpacity()}},
        {"darkCircleGateClosed", {s.darkCircleGateClosed[0], s.darkCircleGateClosed[1]}},
        {"eyeHairsLeft", hairsLeft},
        {"maskOpacity", m_maskImage ? int(m_maskImage->getOpacity()) : 0},
        {"maskScale", m_maskImage ? m_maskImage->getScaleX() : 0.0f},
        {"maskVisible", m_maskImage ? m_maskImage->isVisible() : false},
        {"dirtScale", m_dirt->getScaleX()},
        {"faceDotsVisible", m_faceDots->isVisible()},
        {"spotsVisible", m_spots->isVisible()},
        {"towelOpacity", {m_towelItems[0]->getOpacity(), m_towelItems[1]->getOpacity(),
                          m_towelItems[2]->getOpacity(), m_towelItems[3]->getOpacity()}},
        {"nextOpacity", m_nextButton->getOpacity()},
        {"previousOpacity", m_previousButton->getOpacity()},
        {"nextPulsing", m_nextButton->numberOfRunningActions() > 0},
        {"hintParked", m_hintHand->getPosition() == kParked},
        {"touchEnabled", isTouchEnabled()},
        {"keyBackEnabled", isKeypadEnabled()},
        {"settingPanelVisible", m_settingPanel->getMenu() ? m_settingPanel->getMenu()->isVisible() : false},
        {"settingPanel", m_settingPanel->dumpState()},
    };
}
