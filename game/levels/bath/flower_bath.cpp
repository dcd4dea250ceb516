/*
 * Builds the bath scene once in `init` and from then on mostly shows, hides, moves or recolours
 * the same nodes. The nodes belong to their parents; the members are plain pointers to them, so
 * those that another step uses must be created before it. `m_state.page` steers the play: a page
 * turn changes it, clears the half-done work of the old page, adjusts hair, zones and princess,
 * and then brings in the tools of the new one. Finished tasks and leaf flags survive page turns.
 * Once all tasks are set, `view_complete` celebrates a single time.
 */
#include "levels/bath/flower_bath.h"

#include "app/globals.h"
#include "app/screen.h"
#include "app/screen_registry.h"
#include "effects/custom_actions.h"
#include "effects/entry_effects.h"
#include "effects/hint_animation.h"
#include "effects/particle_setup.h"
#include "services/host_bridge.h"

#include "engine/actions.h"
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/texture.h"
#include "engine/transition.h"

#include <cstdio>

using namespace bath;
using engine::Ptr;
using engine::Sprite;

namespace {

// A namespace-scope object, so its constructor runs during static initialisation and receives the
// screen's id with the function that builds its scene.
const ScreenRegistration kRegistration(ScreenId::FlowerBath, &Flower_Bath::scene);

// Indexed by `praise_index`. Slot 0 is null so that index 0 can mean "no praise";
// `play_appreciation_vocal` must reject it before playing. The texts are file names and are passed
// on exactly as written.
constexpr const char* kPraiseLines[] = {
    nullptr,
    "THAT'S BEAUTIFUL.mp3",
    "VERY REFRESHING .mp3",
    "HMM SO FRESH .mp3",
    "THAT'S AWESOME .mp3",
    "LOVE THE SHOWER.mp3",
    "SO COOL .mp3",
    "LOVELY .mp3",
    "I LVOE YOU FOR THIS .mp3",
    "THAT'S AMAZING .mp3",
};
// Counts the null slot too: 10 entries, so the playable indices are 1 to 9.
constexpr int kPraiseLineCount = int(std::size(kPraiseLines));

engine::AudioEngine& audio() { return engine::AudioEngine::current(); }

// A sprite of `picture` at `point`, added to `parent` at `z`.
Sprite* addSprite(engine::Node* parent, const char* picture, Vec2 point, int z)
{
    Ptr<Sprite> sprite = Sprite::create(picture);
    // Callers pass design coordinates and the factors turn them into screen units here. Code that
    // later sets a position itself has to multiply by POSX() and POSY() too.
    sprite->setPosition(point.x * POSX(), point.y * POSY());
    sprite->setScale(POSS());
    // The local `Ptr` ends with this function. The returned pointer stays good only as long as the
    // parent keeps the child.
    Sprite* raw = sprite;
    parent->addChild(sprite, z);
    return raw;
}

engine::ParticleSystem* addParticles(engine::Node* parent, const char* file, Vec2 point, int z)
{
    Ptr<engine::ParticleSystem> system = engine::ParticleSystem::create(file);
    system->setPosition(point.x * POSX(), point.y * POSY());
    system->setScale(POSS());
    engine::ParticleSystem* raw = system;
    parent->addChild(system, z);
    return raw;
}

}  // namespace

engine::Ptr<Flower_Bath> Flower_Bath::create() { return app::createScreen(new Flower_Bath()); }

engine::Ptr<engine::Scene> Flower_Bath::scene() { return app::sceneWith<Flower_Bath>(); }

// The order of the steps matters. The hint must exist before `CreateBottomPanel`, which starts it;
// the character layer before `createCarriedObjects`, which puts hit boxes into it; the background
// before the tall-screen layout, which takes it as an argument.
bool Flower_Bath::init()
{
    if (!Layer::init()) return false;

    // Nothing reacts until the welcome line has been spoken
    m_state.wipe_count = 0;
    setKeypadEnabled(false);
    setTouchEnabled(false);
    // True means the leaf still lies on the princess; `onClickNextPrevious` reads the flags to
    // restore the leaves on page 1.
    m_state.leaf_flags.fill(true);
    // Must come before the first sprite is made, or the pictures this screen has just loaded would
    // be dropped from the cache again.
    engine::TextureCache::current().removeAllTextures();

    // The host's promotion popup and button stay away during play
    demoClass::KELPromotion_ShowHomeScreenPopup(false);
    demoClass::KELPromotion_HideMoreButton();

    // Welcome line, then touch
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f),
        SoundAction::create("IT'S TIME TO TAKE BATH WITH FRESH FLOWERS.mp3", 2.58f),
        engine::CallFunc::create([this] { TouchOn(); })));

    // Settings panel, hint hand and completion sparkles
    Ptr<SettingPanel> panel = SettingPanel::create();
    m_settingPanel = panel;
    // Far above the other children of this layer, whose highest z is 100, so the panel stays on
    // top of carried tools and sparkles.
    addChild(panel, 100000);
    m_settingPanel->setSettingPanel(false, true, 1);
    Ptr<HintAnimation> hint = HintAnimation::create();
    m_hint = hint;
    addChild(hint, 100);
    Ptr<ParticleSetup> sparkles = ParticleSetup::create();
    m_sparkles = sparkles;
    addChild(sparkles, 100);

    // Background and the bath water
    m_background = addSprite(this, "Fb_bg.png", {384, 512}, 0);
    // Replaces the uniform scale from `addSprite` with separate factors for width and height, so
    // the picture stretches with the screen in both directions.
    m_background->setScale(POSX(), POSY());
    createWaters();

    Create_Character();

    // Floating flowers, candles, carried objects, the panel and the pick-up zones
    createFloatingFlowers();
    createCandles();
    createCarriedObjects();
    CreateBottomPanel();
    createPickUpZones();

    applyTallScreenLayout();
    // The back key has its own timer and does not wait for the welcome sequence that turns touch
    // on.
    scheduleOnce(&Flower_Bath::EnabledKeyBack, 1.5f);
    return true;
}

void Flower_Bath::createWaters()
{
    // The height works out as 513 + 2.4 * 44 = 618.6 design units.
    const Vec2 waterPoint{384, 513 + 2.4f * kI5Height};
    m_plainWater = addSprite(this, "Fb_bgA-back.png", waterPoint, 0);
    const char* colours[3] = {"Fb_waterD-back.png", "Fb_waterB-back.png", "Fb_waterC-back.png"};
    for (int c = 0; c < 3; ++c) {
        m_waters[c] = addSprite(this, colours[c], waterPoint, 0);
        // The coloured waters lie exactly over the plain one, at the same z but added later.
        // Raising an opacity is enough to colour the bath, and setting it to 0 brings the plain
        // water back.
        m_waters[c]->setOpacity(0);
    }
}

void Flower_Bath::Create_Character()
{
    // The character layer, a see-through colour layer over the water
    Ptr<engine::LayerColor> character = engine::LayerColor::create({0, 0, 0, 0});
    character->setPosition(0, 0);
    // Parts added to this layer move and grow with it when page 5 enlarges the princess. The
    // waves, foam anchors and bubbles below are added to the scene layer instead and do not
    // follow.
    m_character = character;
    addChild(character, 1);

    // Face, body and hair
    addSprite(m_character, "fb_charwhite.png", {379, 674}, 0);
    m_lenses = addSprite(m_character, "fb_charlense.png", kLensHome, 0);
    // Read back from the sprite so that it is already in screen units. The eye movement measures
    // from this point and returns to it.
    m_lensHome = m_lenses->getPosition();
    addSprite(m_character, "fb_charbody.png", {373, 567}, 1);
    m_openEyes = addSprite(m_character, "fb_chareye-lashes.png", {378, 677}, 1);
    m_closedEyes = addSprite(m_character, "Fb_charEB.png", {378, 679}, 1);
    // Closed lids lie over the open eyes at the same z, so blinking only has to show and hide this
    // one sprite.
    m_closedEyes->setVisible(false);
    m_hair = addSprite(m_character, "fb_charhair-dry.png", {375, 564}, 1);
    m_conditionerMask = addSprite(m_character, "Fb_conditoner-mask.png", {376, 564}, 1);
    m_conditionerMask->setOpacity(0);

    // Water waves round the princess
    m_waves[0] = addParticles(this, "WaterWaves.plist", {380, 241}, 0);
    m_waves[1] = addParticles(this, "WaterWaves.plist", {374, 300}, 0);
    // Narrows only the width; the height keeps the uniform scale set by `addParticles`.
    m_waves[1]->setScaleX(0.7f * POSS());

    // Foam anchors (markers) and the bubbles on the first twenty
    for (int k = 0; k < kAnchorCount; ++k) {
        m_anchors[k] = addSprite(this, "Fb_foam1.png", kFoamAnchors[k], 10);
        m_anchors[k]->setScale(0.7f * POSS());
        // Never drawn, so its opacity is free to serve as a mark: `kAnchorPlain` normally,
        // `kAnchorConditioned` once conditioned. `dumpState` counts the anchors by that value.
        m_anchors[k]->setVisible(false);
    }
    for (int k = 0; k < kBubbleCount; ++k) {
        m_bubbles[k] = addParticles(this, "shampooBubbles(2).plist", kFoamAnchors[k], 20);
        // Stopped at once, since no bubbles should rise before there is any foam.
        m_bubbles[k]->stopSystem();
    }

    // Water drops, the head towel and the leaves
    for (int d = 0; d < kDropCount; ++d) {
        m_drops[d] = addSprite(m_character, "sprywater.png", kDropHomes[d], 5);
        // Opacity 0 means the drop is not there; `dumpState` counts a drop as shown at any other
        // value.
        m_drops[d]->setOpacity(0);
    }
    m_headTowel = addSprite(m_character, "Fb_towel-head.png", {382, 762}, 6);
    m_headTowel->setOpacity(0);
    for (int l = 0; l < kLeafCount; ++l) {
        m_leaves[l] = addSprite(m_character, "FB_leaf.png", kLeafPlaces[l], 20);
        m_leaves[l]->setRotation(kLeafTurns[l]);
    }

    // Needs both eye sprites, so it can only run after they have been created above.
    EyeBlink();
}

void Flower_Bath::createFloatingFlowers()
{
    const char* pictures[3] = {"Fb_blue-flower.png", "Fb_yellow-flower.png", "Fb_red-flower.png"};
    // A generic lambda because the place arrays differ in length: six blue flowers, five yellow
    // and five red.
    auto add = [&](int colour, const auto& places) {
        for (Vec2 point : places) {
            Sprite* flower = addSprite(this, pictures[colour], point, 2);
            flower->setOpacity(0);
            m_floatingFlowers[colour].push_back(flower);
        }
    };
    add(0, kBlueFlowers);
    add(1, kYellowFlowers);
    add(2, kRedFlowers);
}

void Flower_Bath::createCandles()
{
    // Six candles and their flames, all at height 0 until a candle tool lights them
    std::vector<std::string> frames;
    // The pictures are numbered from 1. Twelve frames of 0.2 seconds make a flame loop of 2.4
    // seconds.
    for (int f = 1; f <= kFlameFrames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "fb_candelburn%d.png", f);
        frames.push_back(name);
    }
    for (int pair = 0; pair < 3; ++pair) {
        for (int c = 0; c < 2; ++c) {
            const CandlePair& p = kCandlePairs[pair];
            Vec2 candlePoint = p.candles[c];
            // The table leaves out the tall offset of 2.5 * 44 = 110, so the first candle, at y
            // 643 there, stands at 753.
            candlePoint.y += kCandleTallOffset;
            Vec2 flamePoint = p.flames[c];
            flamePoint.y += kCandleTallOffset;
            Sprite* candle = addSprite(this, p.art[c], candlePoint, 0);
            // Flattens only the height. The width keeps its proper scale, so lighting the candle
            // means growing it in y alone.
            candle->setScaleY(0);
            Sprite* flame = addSprite(this, frames.front().c_str(), flamePoint, 0);
            flame->setScaleY(0);
            // The flicker already runs while the flame is flat, so lighting it needs no new
            // animation.
            flame->runAction(engine::RepeatForever::create(engine::Animate::create(
                engine::Animation::createWithPictures(frames, kFlameFrameDelay))));
            // Both arrays are flat and follow `kCandlePairs`: the second candle of pair 1, a
            // yellow one, gets index 1 * 2 + 1 = 3.
            m_candles[pair * 2 + c] = candle;
            m_flames[pair * 2 + c] = flame;
        }
    }

    // Flower picks above their pads, and the tub's hit zone behind the background
    const char* pictures[3] = {"Fb_blue-flower.png", "Fb_yellow-flower.png", "Fb_red-flower.png"};
    for (int c = 0; c < 3; ++c) {
        m_flowerPicks[c] = addSprite(this, pictures[c], kFlowerPickPlaces[c], 100);
        // Scale 0 keeps the pick out of sight until it is grown above its pad.
        m_flowerPicks[c]->setScale(0);
    }
    // z -10 puts it behind the background at z 0, which hides it without switching it invisible.
    m_flowerHitZone = addSprite(this, "Fb_bgA-front copy.png", {382, 292}, -10);
    m_flowerHitZone->setScale(0.9f * POSS(), 0.5f * POSS());
}

void Flower_Bath::createCarriedObjects()
{
    // Rubbing hand and the three foam layers
    m_rubbingHand = addSprite(this, "Fb_hand.png", {505, 513}, 20);
    m_rubbingHand->setScale(0.9f * POSS());
    m_rubbingHand->setVisible(false);
    for (int f = 0; f < kFoamLayerCount; ++f) {
        // The capacity is the room reserved for blobs that share this one picture. The three
        // layers get z 1, 2 and 3, and the lowest still draws over the character, which has z 1
        // but was added earlier.
        Ptr<engine::SpriteBatchNode> foam = engine::SpriteBatchNode::create("Fb_foam1.png", kFoamLayerCapacity);
        m_foamLayers[f] = foam;
        addChild(foam, f + 1);
    }

    // Towels and the feather duster, off screen until picked up
    m_towelInHand = addSprite(this, "Fb_towel-use.png", kParked, 100);
    m_headTowelInHand = addSprite(this, "Fb_towel-use new.png", kParked, 100);
    // With the anchor at the centre of the cloth, setting the position puts the cloth itself there
    // rather than the middle of the picture.
    m_headTowelInHand->setAnchorPoint(kHeadTowelClothCentre);
    m_duster = addSprite(this, "Fb_feather-duster-move.png", kParked, 100);
    m_duster->setAnchorPoint({0.95f, 0.55f});

    // Hit boxes that travel with the tools, in the character layer
    m_dusterTip = addSprite(m_character, "Setting_home.png", kParked, 120);
    m_dusterTip->setScale(0.6f * POSS());
    m_dusterTip->setVisible(false);
    m_wetBox = addSprite(m_character, "Setting_home.png", kParked, 120);
    m_wetBox->setScale(1.8f * POSS());
    m_wetBox->setVisible(false);

    // Shower spray, silent until the shower is picked up
    m_showerSpray = addParticles(this, "shower_view1_particle(Small).plist", kParked, 15);
    m_showerSpray->stopSystem();
}

void Flower_Bath::createPickUpZones()
{
    // Both zones sit behind the background. The same picture is stretched to fit: tall and narrow
    // for the shower, wide and low for the towel. Page turns between 3 and 4 move them.
    m_showerZone = addSprite(this, "spa_cucumberOnEye.png", kShowerZonePage3, -120);
    m_showerZone->setScale(0.5f * POSS(), 3.3f * POSS());
    m_towelZone = addSprite(this, "spa_cucumberOnEye.png", kTowelZonePage3, -120);
    m_towelZone->setScale(1.3f * POSS(), 0.5f * POSS());
}

void Flower_Bath::applyTallScreenLayout()
{
    ::applyTallScreenLayout(*this, *m_background);
}

void Flower_Bath::CreateBottomPanel()
{
    m_state.current_tool = 0;
    m_state.page = 1;

    // Tool layer and the panel under it
    Ptr<engine::Layer> tools = engine::Layer::create();
    // Tool places are relative to this layer, so a tool stands 3 units lower on screen than its
    // own position says.
    tools->setPosition(0, -3);
    m_toolLayer = tools;
    addChild(tools, 6);
    m_mainPanel = addSprite(this, "main_panel.png", {384, 77}, 5);
    m_mainPanel->setScale(POSX(), POSY());

    // Page arrows
    Ptr<engine::MenuItemImage> previous = engine::MenuItemImage::create(
        "Ci_previous.png", "Ci_previous.png", this, &Flower_Bath::onClickNextPrevious);
    previous->setTag(kPreviousArrowTag);
    // 150 marks a dead arrow. `onClickNextPrevious` ignores arrows at 160 or below, so page 1
    // cannot be turned back.
    previous->setOpacity(150);
    Ptr<engine::MenuItemImage> next = engine::MenuItemImage::create(
        "Ci_next.png", "Ci_next.png", this, &Flower_Bath::onClickNextPrevious);
    next->setTag(kNextArrowTag);
    m_previousArrow = previous;
    m_nextArrow = next;
    Ptr<engine::Menu> arrows = engine::Menu::create({previous, next});
    // The menu wants the gap between the items, not between their centres. For arrows 100 wide the
    // gap is 675 - 100 = 575, and half an arrow on each side brings the centres back to 675 apart.
    // This relies on both arrows having equal width.
    arrows->alignItemsHorizontally(kArrowCentreDistance - next->getContentSize().width);
    arrows->setPosition(kArrowMenuPoint.x * POSX(), kArrowMenuPoint.y * POSY());
    m_arrowMenu = arrows;
    addChild(arrows, 5);

    // The seventeen tools; only page 1's are shown
    for (int n = 1; n <= kToolCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Fb_Tool%d.png", n);
        Sprite* t = addSprite(m_toolLayer, name, kToolPlaces[n - 1], 0);
        // Tools count from 1 while arrays count from 0: tool 5 has tag 1005 and sits in
        // `m_tools[4]`.
        t->setTag(kToolTagBase + n);
        t->setVisible(n <= 4);
        // These two start faded, and `reset_all_thing` fades them again on each page turn.
        if (n == 12 || n == 15) t->setOpacity(150);
        // Moving the anchor also shifts the picture relative to its place, so the values in
        // `kToolPlaces` for these tools go with these anchors.
        if (n == 11 || n == 14) t->setAnchorPoint({0.4f, 0.8f});
        if (n == 16) t->setAnchorPoint({0.1f, 0.7f});
        m_tools[n - 1] = t;
    }

    // Dryer with its hot air, and the shower head
    m_dryer = addSprite(this, "Fb_dryeruse.png", kParked, 100);
    m_dryer->setAnchorPoint({0.2f, 0.92f});
    Ptr<engine::ParticleSystem> hotAir = engine::ParticleSystem::create("drier.plist");
    // Given in the dryer picture's own units, without screen factors. As a child, the air follows
    // the dryer's position, turn and scale.
    hotAir->setPosition(kDryerAirAt);
    m_dryer->addChild(hotAir);
    m_showerHead = addSprite(this, "ph2_face_hower.png", kParked, 100);
    m_showerHead->setAnchorPoint({0.5f, 0.2f});

    // The hand shows the way from the panel to the princess's head
    m_hint->OneWayHintAnimation(2.5f, 278, 22, 399, 780, -1, 2);

    // Comes last because it animates the panel, the arrows and the first four tools, which must
    // exist by now.
    PanelEntryEffect();
}

void Flower_Bath::PanelEntryEffect()
{
    EntryEffects::EntryAction(m_mainPanel, 0.5f, 2.0f, EnterFromBottom);
    EntryEffects::EntryAction(m_previousArrow, 0.5f, 2.0f, EnterFromBottom);
    EntryEffects::EntryAction(m_nextArrow, 0.5f, 2.0f, EnterFromBottom);
    // Staggered by a tenth each: 2.0, 2.1, 2.2 and 2.3 for tools 1 to 4.
    for (int n = 1; n <= 4; ++n)
        EntryEffects::EntryAction(tool(n), 0.5f, 2.0f + 0.1f * float(n - 1), EnterFromBottom);
    runAction(engine::Sequence::create(engine::DelayTime::create(2.0f),
                                       SoundAction::create("tool entry.mp3", 1.0f)));
}

// ---- Pages ----------------------------------------------------------------------------------

void Flower_Bath::onClickNextPrevious(engine::Node* button)
{
    // Valid only because both arrows, the items given this callback, are created as
    // `MenuItemImage`.
    auto* arrow = static_cast<engine::MenuItemImage*>(button);
    // Refuses an arrow that is still moving, a dead one, and any click during the lock. The
    // dead-arrow test also keeps `page` within 1 to 5, which `showPageTools` relies on when it
    // indexes its table.
    if (arrow->numberOfRunningActions() > 0 || arrow->getOpacity() <= 160 || m_state.arrow_lock) return;

    // Pulse, click and lock the arrows for a second
    arrow->runAction(engine::Sequence::create(engine::ScaleTo::create(0.2f, 1.2f * POSS()),
                                              engine::ScaleTo::create(0.2f, 0.8f * POSS()),
                                              engine::ScaleTo::create(0.2f, 1.0f * POSS())));
    audio().playEffect("Other button.mp3");
    // The running-action test covers only the clicked arrow, whose pulse lasts 0.6 seconds. The
    // lock holds for both arrows and for a full second.
    m_state.arrow_lock = true;
    unschedule(&Flower_Bath::setAllowedClick);
    scheduleOnce(&Flower_Bath::setAllowedClick, 1.0f);
    const bool next = arrow->getTag() == kNextArrowTag;
    if (next) m_hint->HideHint();
    // A tool another finger holds goes back on the page it belongs to
    putBackHeldTool();

    // Turn the page and reset what the last page left behind
    if (next) {
        // Unswept leaves vanish as well, but their flags stay true, so they can return with page
        // 1.
        for (Sprite* leaf : m_leaves) leaf->setOpacity(0);
        ++m_state.page;
    } else {
        --m_state.page;
    }
    m_rubbingHand->setVisible(false);
    reset_all_thing();
    Reset_Action();

    // Arrows that lead nowhere go dead
    if (next) {
        m_previousArrow->setOpacity(255);
        if (m_state.page == kPageCount) m_nextArrow->setOpacity(150);
    } else {
        m_nextArrow->setOpacity(255);
        if (m_state.page == 1) {
            m_previousArrow->setOpacity(150);
            // Leaves still on the princess come back; swept ones keep their mark, so the sweep
            // can still be finished after a round trip.
            for (int l = 0; l < kLeafCount; ++l)
                m_leaves[l]->setOpacity(m_state.leaf_flags[l] ? 255 : 254);
        }
    }

    // Hides the tools of every page first; `showPageTools` then reveals the range of the new page.
    for (Sprite* t : m_tools) t->setVisible(false);
    if (next) enterPageAfterNext();
    else enterPageAfterPrevious();
    showPageTools();
}

// Handles what a step forward changes besides the tools. It runs after `m_state.page` has been
// raised; pages 2 and 3 need nothing here.
void Flower_Bath::enterPageAfterNext()
{
    if (m_state.page == 4) {
        m_showerZone->setPosition(kShowerZonePage4.x * POSX(), kShowerZonePage4.y * POSY());
        m_towelZone->setPosition(kTowelZonePage4.x * POSX(), kTowelZonePage4.y * POSY());
        bubble_remove_next_previous();
        m_hair->setTexture("Fb_hair-wet.png");
    } else if (m_state.page == 5) {
        // The princess is shown larger for drying
        m_waves[0]->runAction(engine::Sequence::create(ZorderChange::create(2), engine::DelayTime::create(1.0f),
                                                       ZorderChange::create(3)));
        // The layer grows to 1.2 and sinks by 80 in half a second. Its z ends at 4, above the foam
        // layers and the front waves at 3 but still below the panel at 5.
        m_character->runAction(engine::Sequence::create(
            engine::Spawn::create(engine::ScaleTo::create(0.5f, 1.2f), engine::MoveTo::create(0.5f, {0, -80}),
                                  ZorderChange::create(2)),
            ZorderChange::create(4)));
    }
}

// Undoes the forward changes according to the page now reached: zones and dry hair on page 3,
// size, place and wet hair on page 4.
void Flower_Bath::enterPageAfterPrevious()
{
    if (m_state.page == 2) {
        bubble_remove_next_previous();
    } else if (m_state.page == 3) {
        m_showerZone->setPosition(kShowerZonePage3.x * POSX(), kShowerZonePage3.y * POSY());
        m_towelZone->setPosition(kTowelZonePage3.x * POSX(), kTowelZonePage3.y * POSY());
        m_hair->setTexture("fb_charhair-dry.png");
        m_hair->setPosition(375 * POSX(), 564 * POSY());
    } else if (m_state.page == 4) {
        m_hair->setTexture("Fb_hair-wet.png");
        // The exact reverse of the page 5 move. z has to return to 1, or the princess would cover
        // the foam and waves.
        m_character->runAction(engine::Sequence::create(
            engine::Spawn::create(engine::ScaleTo::create(0.5f, 1.0f), engine::MoveTo::create(0.5f, {0, 0}),
                                  ZorderChange::create(2)),
            ZorderChange::create(1)));
        m_waves[0]->runAction(engine::Sequence::create(ZorderChange::create(2), engine::DelayTime::create(1.0f),
                                                       ZorderChange::create(3)));
        m_hair->setVisible(true);
        m_hair->setPosition(375 * POSX(), 564 * POSY());
        // Coming back from page 5 takes the wrapped towel off, so the flag is cleared with it and
        // the towel has to be placed again.
        m_headTowel->setOpacity(0);
        m_state.head_towel_placed = false;
    }
}

void Flower_Bath::showPageTools()
{
    // Pages count from 1: page 3 reads entry 2, tools 8 to 12.
    const auto [first, last] = kPageTools[m_state.page - 1];
    for (int n = first; n <= last; ++n) {
        const int k = n - first + 1;
        tool(n)->setVisible(true);
        EntryEffects::EntryAction(tool(n), 0.2f, 0.1f * float(k), EnterFromBottom);
        runAction(engine::Sequence::create(engine::DelayTime::create(0.2f),
                                           SoundAction::create("tool entry.mp3", 1.0f)));
    }
}

void Flower_Bath::setAllowedClick(float) { m_state.arrow_lock = false; }

// ---- Resets ---------------------------------------------------------------------------------

void Flower_Bath::reset_all_thing()
{
    // From here on only unfinished work is cleared. `tasks`, the leaf flags and the foam counts
    // are left alone, so a page turn never costs a finished task.
    m_conditionerMask->setOpacity(0);
    tool(12)->setOpacity(150);
    tool(15)->setOpacity(150);
    m_state.wipe_count = 0;
    // A shower run starts again with the drops
    m_state.wet_drop_count = 0;
    tool(17)->setOpacity(255);
    // Tool 17 returns to its rest at (515, 75), which differs from its first place at (523, 69).
    tool(17)->setPosition(kHeadTowelRest.x * POSX(), kHeadTowelRest.y * POSY());
    for (int d = 0; d < kDropCount; ++d) {
        m_state.drop_flags[d] = false;
        m_drops[d]->setOpacity(0);
    }
    for (engine::ParticleSystem* bubbles : m_bubbles) bubbles->stopSystem();
    // Wipes the conditioned marks, so conditioning starts over after any page turn.
    for (Sprite* anchor : m_anchors) anchor->setOpacity(kAnchorPlain);
}

void Flower_Bath::Reset_Action()
{
    // Actions are stopped first, since a running move would carry the tool off again after its
    // place is set. For the same reason this must run before `showPageTools` starts the entry
    // moves.
    for (int n : {8, 9, 10, 13}) {
        tool(n)->stopAllActions();
        tool(n)->setRotation(0);
        tool(n)->setPosition(kToolPlaces[n - 1].x * POSX(), kToolPlaces[n - 1].y * POSY());
    }
}

void Flower_Bath::Reset_Water()
{
    for (auto& flowers : m_floatingFlowers)
        for (Sprite* flower : flowers) flower->setOpacity(0);
    for (Sprite* water : m_waters) water->setOpacity(0);
}

// ---- Eyes -----------------------------------------------------------------------------------

void Flower_Bath::EyeBlink()
{
    // Drawn once per call and then repeated. With u = 0.5 and v = 0.2 the eyes stay open 6.5
    // seconds, close for 0.5 and stay open 2.8, over and over until the next call.
    const float u = engine::random01();
    const float v = engine::random01();
    m_closedEyes->setVisible(false);
    m_openEyes->setVisible(true);
    // One blink rhythm at a time: every touch end asks for it again.
    m_closedEyes->stopAllActions();
    m_closedEyes->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(3 + 7 * u), engine::Show::create(), engine::DelayTime::create(0.5f),
        engine::Hide::create(), engine::DelayTime::create(1 + 9 * v))));
}

void Flower_Bath::Stop_Eyeblink()
{
    // Without this a pending `Hide` of the blink would open the eyes again. They stay closed until
    // `EyeBlink` is called.
    m_closedEyes->stopAllActions();
    m_closedEyes->setVisible(true);
    m_openEyes->setVisible(false);
}

void Flower_Bath::DoEyeRotation()
{
    // The lenses shift by 0.4 percent of the distance to the touch: 250 units to the right moves
    // them 1 unit. Measuring from home, not from the current place, keeps repeated calls from
    // adding up.
    const Vec2 offset = (m_state.scene_point - m_lensHome) * 0.004f;
    m_lenses->setPosition(m_lensHome + offset);
}

void Flower_Bath::StopEyeRotation() { m_lenses->setPosition(m_lensHome); }

// ---- Completion, praise, sounds -------------------------------------------------------------

void Flower_Bath::view_complete(float)
{
    for (bool task : m_state.tasks)
        if (!task) return;
    // The tasks stay true once done, so without this flag later calls would celebrate again.
    if (m_state.celebrated) return;

    // A praise still waiting would call `stopVoiceLines` and cut off the closing line started
    // below.
    unschedule(&Flower_Bath::play_appreciation_vocal);
    audio().stopAllEffects();
    m_state.voice_sound = audio().playEffect("I AM FEELING VERY GOOD NOW.mp3");
    m_state.celebrated = true;
    // The button may be absent; the rest of the celebration goes on without it.
    if (engine::MenuItemImage* next = m_settingPanel->getNextButton()) {
        next->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(0.5f, 1.2f * POSS()), engine::ScaleTo::create(0.5f, 1.0f * POSS()))));
    }
    // The loud variant on purpose of order: `ResetParticle1` would stop all effects and with them
    // the line just started.
    m_sparkles->ResetParticle(true, {384, 600}, 0);
}

void Flower_Bath::play_appreciation_vocal(float)
{
    // Half of all praise is left unsaid
    if (engine::random() % 2 == 1) return;
    const int index = m_state.praise_index;
    // Outside 1 to 9 there is nothing to say, so the running prompt and praise are stopped
    // instead. The coin toss above comes first and can skip this as well.
    if (index <= 0 || index >= kPraiseLineCount) {
        audio().stopEffect(m_state.flower_prompt_sound);
        audio().stopEffect(m_state.praise_sound);
        return;
    }
    // Has to precede the new sound, because it also zeroes `praise_sound`, which then takes the
    // new handle.
    stopVoiceLines();
    m_state.praise_sound = audio().playEffect(kPraiseLines[index]);
}

void Flower_Bath::stopVoiceLines()
{
    // The prompts, the praise and the other lines each keep their own handle; a new line ends them all
    for (unsigned* sound : {&m_state.praise_sound, &m_state.flower_prompt_sound, &m_state.candle_prompt_sound,
                            &m_state.voice_sound}) {
        // Handle 0 stands for no sound. Zeroing after the stop keeps an old handle from being
        // stopped a second time.
        if (*sound != 0) audio().stopEffect(*sound);
        *sound = 0;
    }
}

void Flower_Bath::TapSound() { audio().playEffect("tap button.mp3"); }

void Flower_Bath::Set_Touch_Enabled(float seconds)
{
    TouchOff();
    // Drops an earlier timer so that the latest call decides. After a call with 3 seconds and, one
    // second later, one with 1 second, touch returns 2 seconds after the first call.
    unschedule(&Flower_Bath::TouchOn);
    scheduleOnce(&Flower_Bath::TouchOn, seconds);
}

void Flower_Bath::TouchOn(float) { setTouchEnabled(true); }

void Flower_Bath::TouchOff(float) { setTouchEnabled(false); }

void Flower_Bath::EnabledKeyBack(float) { setKeypadEnabled(true); }

void Flower_Bath::keyBackClicked()
{
    // Checked before anything is changed, so without a level screen the bath simply carries on,
    // held tool included.
    if (!isScreenRegistered(ScreenId::LevelScreen)) {
        engine::log("bath: no level screen to go back to");
        return;
    }
    putBackHeldTool();
    leaveScreenFor(*this, ScreenId::LevelScreen, 1.0f);
}

std::vector<engine::Node*> Flower_Bath::shareHiddenNodes() { return {m_nextArrow, m_previousArrow}; }

int Flower_Bath::foamBlobsOnScreen() const
{
    // Counts the blobs really present in the layers, which is separate from the running
    // `foam_blob_count` in the state.
    int blobs = 0;
    for (engine::Node* layer : m_foamLayers) blobs += int(layer->getChildrenCount());
    return blobs;
}

// Only reads. It follows the node pointers and the settings panel, so it may be called only after
// `init` has built them.
nlohmann::json Flower_Bath::dumpState() const
{
    const FlowerBathState& s = m_state;
    nlohmann::json foamPerLayer = nlohmann::json::array();
    for (engine::Node* layer : m_foamLayers) foamPerLayer.push_back(layer->getChildrenCount());
    auto windows = [](const SoundWindow& w) { return nlohmann::json{{"active", w.active}, {"sound", w.sound}}; };
    nlohmann::json anchorsConditioned = 0;
    int conditioned = 0;
    // The comparison yields 0 or 1, so adding it counts the matching anchors.
    for (const Sprite* anchor : m_anchors) conditioned += anchor->getOpacity() == kAnchorConditioned;
    anchorsConditioned = conditioned;
    int dropsShown = 0;
    for (const Sprite* drop : m_drops) dropsShown += drop->getOpacity() != 0;
    return {
        {"page", s.page},
        {"current_tool", s.current_tool},
        {"arrow_lock", s.arrow_lock},
        {"tasks", s.tasks},
        {"tasks_done", std::count(s.tasks.begin(), s.tasks.end(), true)},
        {"celebrated", s.celebrated},
        {"praise_index", s.praise_index},
        {"candle_taps", s.candle_taps},
        {"leaf_flags", s.leaf_flags},
        {"foam_blob_count", s.foam_blob_count},
        {"foam_blobs_on_screen", foamPerLayer},
        {"counted_anchor_count", s.counted_anchor_count},
        {"anchors_conditioned", anchorsConditioned},
        {"mask_opacity", m_conditionerMask->getOpacity()},
        {"drop_flags", s.drop_flags},
        {"drops_shown", dropsShown},
        {"wet_drop_count", s.wet_drop_count},
        {"wipe_count", s.wipe_count},
        {"dryer_move_count", s.dryer_move_count},
        {"head_towel_placed", s.head_towel_placed},
        {"shampoo_rub", windows(s.shampoo_rub)},
        {"shower", windows(s.shower)},
        {"towel_rub", windows(s.towel_rub)},
        {"dryer", windows(s.dryer)},
        {"touch_enabled", isTouchEnabled()},
        {"key_back_enabled", isKeypadEnabled()},
        {"scene_point", {s.scene_point.x, s.scene_point.y}},
        {"character_point", {s.character_point.x, s.character_point.y}},
        {"setting_panel", m_settingPanel->dumpState()},
    };
}
