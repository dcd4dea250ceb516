// What each tool of the flower bath does under the finger: which touch picks it up, what follows
// the finger, what every move changes, when a task is done, and what is put back when the finger
// lifts.
#include "levels/bath/flower_bath.h"

#include "app/globals.h"
#include "effects/entry_effects.h"
#include "effects/hint_animation.h"
#include "effects/particle_setup.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/random.h"

#include <algorithm>

using namespace bath;
using engine::Ptr;
using engine::Sprite;

namespace {

engine::AudioEngine& audio() { return engine::AudioEngine::current(); }

// One chance in three.
bool oneInThree() { return engine::random() % 3 == 1; }

// Takes a place in layout units and scales it by POSX and POSY. Constants such as kParked and
// kToolPlaces come through here; touch points are already in node space and go straight to
// setPosition, as scaling them again would move them off the finger.
void placeAt(engine::Node* node, Vec2 point) { node->setPosition(point.x * POSX(), point.y * POSY()); }

// Rocks forever and lifts one unit above its panel place: a bottle in use.
void rockBottle(Sprite* bottle, Vec2 place)
{
    // This rock has no end, so numberOfRunningActions stays above zero and `idle` in
    // ccTouchesBegan turns down further taps on a bottle in use until its actions are stopped.
    bottle->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::RotateTo::create(1.0f, -10), engine::RotateTo::create(1.0f, 10))));
    // The target is absolute, taken from the panel place, so picking the same bottle up again does
    // not make it climb one unit more.
    bottle->runAction(engine::MoveTo::create(0.3f, {place.x * POSX(), (place.y + 1) * POSY()}));
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------

void Flower_Bath::readTouch(const std::vector<engine::Touch*>& touches)
{
    // With no touch to read, both points keep their last values and the callers carry on with
    // those.
    if (touches.empty() || !touches.front()) return;
    const Vec2 world = touches.front()->getLocation();
    // The same finger is kept in two spaces: scene_point for nodes of the bath layer,
    // character_point for boxes compared with the princess's parts. The two layers can differ in
    // scale and offset, so one point does not stand in for the other.
    m_state.scene_point = convertToNodeSpace(world);
    m_state.character_point = m_character->convertToNodeSpace(world);
}

// Takes the bath point back through the tool layer's own transform, since bounding boxes are given
// in the parent's space. Testing scene_point directly would shift the touch areas by the layer's
// offset.
bool Flower_Bath::hitsTool(int number) const
{
    // Tools live in the tool layer, which stands a little lower than the bath layer.
    const Vec2 inToolLayer = m_toolLayer->nodeToParentTransform().inverse().apply(m_state.scene_point);
    return tool(number)->boundingBox().containsPoint(inToolLayer);
}

bool Flower_Bath::hitsZone(Sprite* zone) const { return zone->boundingBox().containsPoint(m_state.scene_point); }

// Sparkles while the task's flag is still unset, so it has to be called before the flag is set.
// Task numbers start at 1 and the array at 0: task 9 is tasks[8].
void Flower_Bath::sparkleOnce(int task, Vec2 point)
{
    if (!m_state.tasks[task - 1]) m_sparkles->ResetParticle(false, point, 0);
}

// Marks a task done and asks for the completion check a little later. The sparkle comes first
// because sparkleOnce reads the flag that the next line sets. Repeating a finished task shows no
// new sparkle but still schedules the check.
void Flower_Bath::finishTask(int task, Vec2 sparkle, float checkDelay)
{
    sparkleOnce(task, sparkle);
    m_state.tasks[task - 1] = true;
    scheduleOnce(&Flower_Bath::view_complete, checkDelay);
}

// Move handlers call this on each touch event; while the window is open the call does nothing, so
// the sound does not stack. The callback must be the one that clears this same window's flag, or
// the sound would stay silent after its first play.
void Flower_Bath::openWindow(SoundWindow& window, const char* file, float seconds,
                             void (Flower_Bath::*callback)(float))
{
    if (window.active) return;
    window.sound = audio().playEffect(file);
    window.active = true;
    scheduleOnce(callback, seconds);
}

void Flower_Bath::closeWindow(SoundWindow& window, void (Flower_Bath::*callback)(float))
{
    // The timer goes first: left running, it could clear the flag of a window opened shortly
    // afterwards and let that sound start a second time too early.
    unschedule(callback);
    audio().stopEffect(window.sound);
    window.active = false;
}

// These four timer callbacks just reopen the way for the sound; they do not stop it. If the tool
// is still moving, the next move plays it again.
void Flower_Bath::shampoo_sound(float) { m_state.shampoo_rub.active = false; }
void Flower_Bath::shower_sound(float) { m_state.shower.active = false; }
void Flower_Bath::towel_sound(float) { m_state.towel_rub.active = false; }
void Flower_Bath::dryer_sound(float) { m_state.dryer.active = false; }

void Flower_Bath::stop_particle(float)
{
    // Stopped emitters are not lost: moveShampoo resets those it finds inactive at the next rub.
    for (engine::ParticleSystem* bubbles : m_bubbles) bubbles->stopSystem();
}

void Flower_Bath::dripDrop(Sprite* drop)
{
    // A fall lasts between 1 and 5 seconds, drawn once per drop, so the drops do not run in step.
    // The drop slides 30 units down at 0.9 scale, then jumps back up at full scale in no time. The
    // two moves cancel out, so it does not wander over many rounds.
    const float seconds = 1.0f + 4.0f * engine::random01();
    drop->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::Spawn::create(engine::MoveBy::create(seconds, {0, -30 * POSY()}),
                              engine::ScaleTo::create(0, 0.9f * POSS())),
        engine::Spawn::create(engine::MoveBy::create(0, {0, 30 * POSY()}),
                              engine::ScaleTo::create(0, 1.0f * POSS())))));
}

// ---- Touch began ----------------------------------------------------------------------------

void Flower_Bath::ccTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    // The points must be fresh before any hit test below, as hitsTool and hitsZone read
    // scene_point and not the touch itself.
    readTouch(touches);
    // A tool that is still flying in, wobbling or rocking does not count as idle. Picking it up
    // then would let the running action fight with the new position.
    auto idle = [this](int n) { return hitsTool(n) && tool(n)->numberOfRunningActions() == 0; };
    // The shower and the towel are picked up by their zones, but like every tool they wait until
    // their icon has stopped moving: an icon still flying in would land on the panel while the same
    // tool is in the child's hand.
    auto iconIdle = [this](int n) { return tool(n)->numberOfRunningActions() == 0; };

    switch (m_state.page) {
    case 1:
        // The lowest-numbered idle tool under the finger wins, and the return keeps one touch from
        // picking up two.
        for (int n = 1; n <= 4; ++n)
            if (idle(n)) return beganOnPage1(n);
        break;
    case 2:
        for (int n = 5; n <= 7; ++n)
            if (idle(n) && tool(n)->getOpacity() == 255) return beganOnPage2(n);
        break;
    case 3:
        for (int n = 8; n <= 10; ++n)
            if (idle(n)) return beganOnShampoo(n);
        // Zones lie in the bath layer, so they are tested without the tool layer's transform.
        // Where both zones cover the finger the shower wins. The towel also needs opacity 255,
        // which moveShower gives it once the hair is wet through; after the wiping it is dimmed to
        // 150.
        if (hitsZone(m_showerZone)) {
            if (iconIdle(11)) pickUpShower(11);
        } else if (hitsZone(m_towelZone) && tool(12)->getOpacity() == 255 && iconIdle(12)) {
            pickUpTowel(12);
        }
        break;
    case 4:
        // Same pattern as page 3, with tool 15 made ready by moveRinse instead of moveShower.
        if (idle(13)) beganOnBottle(13);
        else if (hitsZone(m_showerZone)) {
            if (iconIdle(14)) pickUpShower(14);
        } else if (hitsZone(m_towelZone) && tool(15)->getOpacity() == 255 && iconIdle(15)) {
            pickUpTowel(15);
        }
        break;
    case 5:
        if (idle(16)) {
            m_state.current_tool = 16;
            Stop_Eyeblink();
            TapSound();
            EntryEffects::EntryAction(tool(16), 0.2f, 0, Jelly);
            placeAt(tool(16), kParked);
            m_dryer->setPosition(m_state.scene_point);
        } else if (idle(17)) {
            // The number is taken even while the towel is dimmed. ccTouchesMoved tests the opacity
            // again, so a dimmed towel does not follow the finger; moveDryer sets the 255 that
            // makes it usable.
            m_state.current_tool = 17;
            if (tool(17)->getOpacity() == 255) {
                Stop_Eyeblink();
                TapSound();
                EntryEffects::EntryAction(tool(17), 0.2f, 0, Jelly);
            }
        }
        break;
    default:
        break;
    }
}

void Flower_Bath::beganOnPage1(int number)
{
    TapSound();
    EntryEffects::EntryAction(tool(number), 0.2f, 0, Jelly);
    m_hint->HideHint();
    m_state.current_tool = number;

    if (number == 1) {
        // Feather duster: the hand shows a sweep across the leaves until the first one falls
        if (!m_state.tasks[0]) {
            Stop_Eyeblink();
            m_hint->OneWayHintAnimation(0, 441, 741, 318, 738, -1, 1);
        }
        placeAt(tool(1), kParked);
        m_duster->setPosition(m_state.scene_point);
        return;
    }
    // Tools 2, 3 and 4 become candle pairs 0, 1 and 2.
    tapCandles(number - 2);
}

// Turns a pair of candles on and off by the parity of its tap count. Example: the third tap on
// tool 3 is pair 1 with taps 3, which is odd, so candles 2 and 3 are lit and task 3 is marked.
// From a count of zero the first tap lights, so the flag is first set by a lighting.
void Flower_Bath::tapCandles(int pair)
{
    const int taps = ++m_state.candle_taps[pair];
    const bool light = taps % 2 == 1;
    const int task = 2 + pair;

    for (int c = 0; c < 2; ++c) {
        Sprite* candle = m_candles[pair * 2 + c];
        Sprite* flame = m_flames[pair * 2 + c];
        if (light) {
            if (oneInThree()) {
                stopVoiceLines();
                m_state.candle_prompt_sound = audio().playEffect("ARRANGE THE CANDLES NICELY .mp3");
            }
            // Only the height changes, to full when lighting and to 0 when putting out. The flame
            // waits 0.2 s for its candle to stand; when putting out, both shrink together.
            candle->runAction(engine::EaseOut::create(engine::ScaleTo::create(0.2f, POSS(), POSS()), 0.5f));
            flame->runAction(engine::Sequence::create(engine::DelayTime::create(0.2f),
                                                      engine::ScaleTo::create(0.2f, POSS(), POSS())));
        } else {
            candle->runAction(engine::EaseOut::create(engine::ScaleTo::create(0.2f, POSS(), 0), 0.5f));
            flame->runAction(engine::ScaleTo::create(0.2f, POSS(), 0));
        }
        // The pause outlasts the 0.4 s that lighting takes, so a second tap cannot start opposite
        // scalings on a moving candle. A later call replaces the pending switch-on, so calling it
        // for both candles does not add up to 1.6 s.
        Set_Touch_Enabled(0.8f);
    }

    // The first lighting of a pair sparkles at both of its points
    if (light && !m_state.tasks[task - 1]) {
        const CandlePair& p = kCandlePairs[pair];
        m_sparkles->ResetParticle(false, p.sparkles[0], 0.1f);
        // m_sparkles has just been sent to the first point, so the second point gets an emitter of
        // its own. The layer keeps it alive after the local Ptr is gone, and the flag test above
        // limits this to the first lighting of the pair.
        Ptr<ParticleSetup> second = ParticleSetup::create();
        ParticleSetup* raw = second;
        addChild(second, 100);
        raw->ResetParticle(false, p.sparkles[1], 0.1f);
    }
    m_state.tasks[task - 1] = true;
    scheduleOnce(&Flower_Bath::view_complete, 0.2f);
}

void Flower_Bath::beganOnPage2(int number)
{
    TapSound();
    EntryEffects::EntryAction(tool(number), 0.2f, 0, Jelly);
    // A pad can be picked up again only after 2.2 s
    tool(number)->runAction(engine::Sequence::create(
        engine::FadeTo::create(0, 254), engine::DelayTime::create(2.2f), engine::FadeTo::create(0, 255)));
    m_state.current_tool = number;

    // The hand blinks over the tub
    m_hint->getHand()->setRotation(-120);
    m_hint->BlinkHint(kBlinkOverTub);
    if (oneInThree()) {
        stopVoiceLines();
        m_state.flower_prompt_sound = audio().playEffect("SELECT THE FLOWER YOU LOVE.mp3");
    }
    Stop_Eyeblink();

    Sprite* pick = m_flowerPicks[number - 5];
    // The last drop's jump and shrink may still be running on this picture. Unless they are
    // stopped first, the shrink would go on and make the flower vanish in the hand.
    pick->stopAllActions();
    pick->setScale(POSS());
    pick->setPosition(m_state.scene_point);
}

void Flower_Bath::beganOnShampoo(int number)
{
    static constexpr const char* kFoamOfBottle[3] = {"Fb_foam2.png", "Fb_foam1.png", "Fb_foam3.png"};
    TapSound();
    m_state.current_tool = number;
    m_rubbingHand->setVisible(false);
    // Put the other bottles back first, so that this bottle's jelly is not cut short
    Reset_Action();
    EntryEffects::EntryAction(tool(number), 0.2f, 0, Jelly);
    if (oneInThree()) {
        stopVoiceLines();
        m_state.voice_sound = audio().playEffect("TIME TO SHAMPOO THE HAIR .mp3");
    }
    // The bottle stays on the panel and rocks there while the rubbing hand follows the finger.
    // current_tool is kept when the finger lifts, so later strokes go on foaming without another
    // tap on the bottle.
    rockBottle(tool(number), kToolPlaces[number - 1]);
    m_rubbingHand->setVisible(true);
    // Bottles 8, 9 and 10 own foam layers 0, 1 and 2. moveShampoo reads the picture when it makes
    // a blob, so blobs already on the hair keep theirs.
    m_state.foam_pictures[number - 8] = kFoamOfBottle[number - 8];
}

void Flower_Bath::beganOnBottle(int number)
{
    TapSound();
    EntryEffects::EntryAction(tool(number), 0.2f, 0, Jelly);
    m_state.current_tool = number;
    rockBottle(tool(number), kToolPlaces[number - 1]);
    m_rubbingHand->setVisible(true);
}

// What picking up the shower or the towel share: the tool leaves the panel for the hand.
void Flower_Bath::pickUpInHand(int number)
{
    // The order matters further down: Reset_Action runs before the tool's own jelly and before the
    // tool is parked, so the reset cannot undo either of them.
    m_state.current_tool = number;
    TapSound();
    Reset_Action();
    EntryEffects::EntryAction(tool(number), 0.2f, 0, Jelly);
    m_rubbingHand->setVisible(false);
    // On page 4 a rub sound started by the conditioner plays on
    if (m_state.page == 3) closeWindow(m_state.shampoo_rub, &Flower_Bath::shampoo_sound);
    Stop_Eyeblink();
    placeAt(tool(number), kParked);
}

void Flower_Bath::pickUpShower(int number)
{
    pickUpInHand(number);

    // Shower head and its spray
    m_showerHead->setPosition(m_state.scene_point);
    // putShowerBack stops the spray, so it has to be started again at each pick-up.
    m_showerSpray->resetSystem();
    // The spray stands 10 left of and 130 above the head's position. moveShower and moveRinse
    // repeat this offset, and all three must agree or the water jumps at the first move.
    m_showerSpray->setPosition(m_showerHead->getPositionX() - 10, m_showerHead->getPositionY() + 130);
    m_showerSpray->setZOrder(15);

    if (!m_state.shower.active) {
        // Drops a towel has parked come home, dry, for the next shower. They are found by their
        // parked place alone: the wet box may still stand where the shampoo left it, and a drop left
        // parked could never be wetted again.
        for (int d = 0; d < kDropCount; ++d) {
            if (m_drops[d]->getPositionX() > kParkedDropX) {
                m_drops[d]->setPosition(kDropHomes[d].x * POSX(), kDropHomes[d].y * POSY());
                // With its flag cleared the drop counts as dry again, and moveShower can wet it
                // once more.
                m_state.drop_flags[d] = false;
            }
        }
        openWindow(m_state.shower, "Shower.mp3", kShowerWindow, &Flower_Bath::shower_sound);
    }
}

void Flower_Bath::pickUpTowel(int number)
{
    pickUpInHand(number);
    m_towelInHand->setPosition(m_state.scene_point);
}

// ---- Touch moved ----------------------------------------------------------------------------

void Flower_Bath::ccTouchesMoved(const std::vector<engine::Touch*>& touches)
{
    readTouch(touches);
    DoEyeRotation();
    // The tool number is checked against the page, so a number that does not belong to the page
    // moves nothing.
    const int t = m_state.current_tool;
    switch (m_state.page) {
    case 1:
        if (t == 1) moveDuster();
        break;
    case 2:
        if (t >= 5 && t <= 7) moveFlower();
        break;
    case 3:
        if (t >= 8 && t <= 10) moveShampoo();
        else if (t == 11) moveShower();
        else if (t == 12) {
            m_settingPanel->HideSettingPanel();
            Towel_Clean_Action();
        }
        break;
    case 4:
        if (t == 13) moveConditioner();
        else if (t == 14) moveRinse();
        else if (t == 15) {
            m_settingPanel->HideSettingPanel();
            Towel_Clean_Action();
        }
        break;
    case 5:
        if (t == 16) moveDryer();
        else if (t == 17 && tool(17)->getOpacity() == 255) moveHeadTowel();
        break;
    default:
        break;
    }
}

void Flower_Bath::moveDuster()
{
    m_settingPanel->HideSettingPanel();
    m_duster->setPosition(m_state.scene_point);
    // The box that touches the leaves is kept in the character layer's space, 180 to the left of
    // the finger and 5 below it, apart from the duster picture, which sits on the finger.
    m_dusterTip->setPosition(m_state.character_point.x - 180, m_state.character_point.y - 5);
    const engine::Rect tip = m_dusterTip->boundingBox();

    for (int l = 0; l < kLeafCount; ++l) {
        Sprite* leaf = m_leaves[l];
        if (!m_state.leaf_flags[l] || leaf->getOpacity() != 255 || !leaf->boundingBox().intersectsRect(tip))
            continue;
        m_state.comb_sound = audio().playEffect("comb.mp3");
        m_hint->HideHint();
        // Opacity 254 is the mark for a swept leaf; the allSwept test below counts it. The leaf is
        // hidden by visibility and scale, so the near-full opacity is not seen.
        leaf->setOpacity(254);
        leaf->setVisible(false);
        leaf->setScale(0);
        m_state.leaf_flags[l] = false;

        // A copy of the leaf falls off the princess
        Ptr<Sprite> falling = Sprite::create(leaf->pictureName());
        falling->setPosition(m_state.scene_point.x - 220, m_state.scene_point.y);
        falling->runAction(engine::Sequence::create(engine::MoveBy::create(1.0f, {0, -200 * POSY()}),
                                                    engine::RemoveSelf::create()));
        addChild(falling, 3);

        const bool allSwept = std::all_of(m_leaves.begin(), m_leaves.end(),
                                          [](const Sprite* s) { return s->getOpacity() == 254; });
        if (allSwept) {
            // With no tool in the hand, further moves of the same touch do nothing, although the
            // finger is still down.
            m_state.current_tool = 0;
            EyeBlink();
            stopVoiceLines();
            m_state.voice_sound = audio().playEffect("THAT'S BETTER .mp3");
            m_settingPanel->ShowSettingPanel();
            audio().stopEffect(m_state.comb_sound);
            placeAt(tool(1), kDusterRest);
            placeAt(m_dusterTip, kParked);
            placeAt(m_duster, kParked);
            finishTask(1, kHairSparkle);
            return;
        }
    }
}

void Flower_Bath::moveFlower()
{
    m_settingPanel->HideSettingPanel();
    const int colour = m_state.current_tool - 5;
    Sprite* pick = m_flowerPicks[colour];
    pick->setPosition(m_state.scene_point.x, m_state.scene_point.y + 50 * POSY());
    // A small 5 by 5 box with its corner on the finger; it is the finger that must reach the tub,
    // not the flower drawn 50 units above it.
    const engine::Rect finger{m_state.scene_point, {5, 5}};
    if (!finger.intersectsRect(m_flowerHitZone->boundingBox())) return;

    // Dropped into the tub
    EyeBlink();
    m_hint->HideHint();
    m_settingPanel->ShowSettingPanel();
    // The flower hops 100 units up and back while it shrinks to nothing. The third flower takes
    // 1.0 s to shrink, the other two 0.5 s.
    pick->runAction(engine::Spawn::create(engine::JumpBy::create(1.0f, {0, 0}, 100 * POSY(), 1),
                                          engine::ScaleTo::create(colour == 2 ? 1.0f : 0.5f, 0)));

    // The water takes the flower's colour
    m_plainWater->runAction(engine::FadeOut::create(0.2f));
    // The reset comes before the fade-in of the new water and its flowers, so that it cannot undo
    // them.
    Reset_Water();
    m_waters[colour]->runAction(engine::FadeIn::create(0.2f));
    for (Sprite* flower : m_floatingFlowers[colour]) flower->runAction(engine::FadeIn::create(0.2f));

    // Flower tools 5, 6 and 7 are colours 0, 1 and 2 and also tasks 5, 6 and 7. The praise number
    // below is drawn from 1 to 3.
    const int task = 5 + colour;
    sparkleOnce(task, kTubSparkle);
    m_state.praise_index = 1 + int(engine::random() % 3);
    play_appreciation_vocal();
    m_state.tasks[task - 1] = true;
    scheduleOnce(&Flower_Bath::view_complete, 0.2f);
    // Clearing the tool here also protects the hop: letGoOfTool would otherwise stop the flower's
    // actions and send it home as soon as the finger lifts.
    m_state.current_tool = 0;
    Set_Touch_Enabled(0.7f);
}

void Flower_Bath::moveShampoo()
{
    Stop_Eyeblink();
    const Vec2 p = m_state.scene_point;
    m_rubbingHand->setPosition(p.x, p.y + 150 * POSY());
    m_wetBox->setPosition(p);
    m_settingPanel->HideSettingPanel();
    // Outside this strip the hand still follows the finger, but no foam is made and no sound
    // starts.
    if (!(p.x > kFoamMinX * POSX() && p.x < kFoamMaxX * POSX())) return;

    const int layer = m_state.current_tool - 8;
    engine::Node* foam = m_foamLayers[layer];
    for (int k = 0; k < kAnchorCount; ++k) {
        if (!m_anchors[k]->boundingBox().containsPoint(p)) continue;

        // A pulsing foam blob on the anchor
        if (int(foam->getChildrenCount()) < kFoamLayerCapacity) {
            Ptr<Sprite> blob = Sprite::create(m_state.foam_pictures[layer]);
            blob->setPosition(m_anchors[k]->getPosition());
            blob->setTag(m_state.foam_blob_count);
            blob->setScale(0);
            const float grow = 0.3f + 0.3f * engine::random01();
            const float shrink = 0.3f + 0.3f * engine::random01();
            blob->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::ScaleTo::create(grow, 0.7f * POSS()), engine::ScaleTo::create(shrink, 0.5f * POSS()))));
            foam->addChild(blob);
            foam->setZOrder(13);
            ++m_state.foam_blob_count;
        }

        // Bubbles rise from every anchor while the hair is rubbed; an emitter still running is left
        // alone, as restarting it would clear its bubbles on every move.
        for (engine::ParticleSystem* bubbles : m_bubbles)
            if (!bubbles->isActive()) bubbles->resetSystem();

        // While the rub sound's window is open the function ends here, so an anchor is counted
        // only by the stroke that opens a window. Sweeping over five anchors within one window
        // counts just the first; steady rubbing counts more over time.
        if (m_state.shampoo_rub.active) return;
        openWindow(m_state.shampoo_rub, "shampoo rub.mp3", kShampooWindow, &Flower_Bath::shampoo_sound);

        if (!m_state.anchor_counted[k]) {
            m_state.anchor_counted[k] = true;
            // The count is compared for equality, so the sparkle comes at the one step that
            // reaches the number, not at later ones. The task itself is already done with the
            // first counted anchor.
            if (++m_state.counted_anchor_count == kCountedAnchorsForSparkle)
                m_sparkles->ResetParticle(false, kHairSparkle, 0);
            m_state.tasks[7] = true;
            scheduleOnce(&Flower_Bath::view_complete, 2.0f);
        }
    }
}

void Flower_Bath::moveShower()
{
    m_settingPanel->HideSettingPanel();
    m_showerHead->setPosition(m_state.scene_point);
    m_showerSpray->setPosition(m_showerHead->getPositionX() - 10, m_showerHead->getPositionY() + 130);
    m_wetBox->setPosition(m_state.character_point.x - 80, m_state.character_point.y + 30);
    openWindow(m_state.shower, "Shower.mp3", kShowerWindow, &Flower_Bath::shower_sound);
    // The bubbles die down a second after rinsing starts
    if (!isScheduled(&Flower_Bath::stop_particle)) scheduleOnce(&Flower_Bath::stop_particle, 1.0f);
    // Reads the wet box, so it must come after the box has been moved to the new touch.
    bubble_remove();

    const engine::Rect wet = wetBox();
    for (int d = 0; d < kDropCount; ++d) {
        Sprite* drop = m_drops[d];
        // The flag makes a drop count once towards the total, however long the shower stays on it.
        if (m_state.drop_flags[d] || !drop->boundingBox().intersectsRect(wet)) continue;
        m_state.drop_flags[d] = true;
        m_hair->setTexture("Fb_hair-wet.png");
        ++m_state.wet_drop_count;
        drop->setOpacity(255);
        drop->stopAllActions();
        dripDrop(drop);

        if (m_state.wet_drop_count >= kWetDropsToFinish) {
            // The hair is wet through: the last foam goes and the towel may be used
            bubble_remove_next_previous();
            m_state.praise_index = 4 + int(engine::random() % 2);
            scheduleOnce(&Flower_Bath::play_appreciation_vocal, 2.0f);
            EyeBlink();
            m_state.current_tool = 0;
            m_settingPanel->ShowSettingPanel();
            // Both counters start again from zero so that a repeated shower has to wet the hair
            // anew. Opacity 255 is what ccTouchesBegan looks for before it hands out the towel.
            m_state.wet_drop_count = 0;
            m_state.foam_blob_count = 0;
            tool(12)->setOpacity(255);
            putShowerBack(11);
            finishTask(9, kHairSparkle);
            return;
        }
    }
}

void Flower_Bath::moveConditioner()
{
    Stop_Eyeblink();
    m_settingPanel->HideSettingPanel();
    m_rubbingHand->setPosition(m_state.scene_point.x, m_state.scene_point.y + 150 * POSY());
    const engine::Rect brush{m_state.character_point.x - 100, m_state.character_point.y, 30, 30};

    for (Sprite* anchor : m_anchors) {
        // An anchor's opacity is its state: plain, or conditioned once the brush has met it. A
        // conditioned anchor adds nothing more, so the mask grows only when new hair is covered.
        // moveRinse turns the state back.
        if (anchor->getOpacity() != kAnchorPlain || !anchor->boundingBox().intersectsRect(brush)) continue;
        openWindow(m_state.shampoo_rub, "shampoo rub.mp3", kShampooWindow, &Flower_Bath::shampoo_sound);
        anchor->setOpacity(kAnchorConditioned);
        // Capped before the cast, because a uint8_t wraps: a sum of 260 would be stored as 4 and
        // the mask would almost vanish.
        m_conditionerMask->setOpacity(uint8_t(std::min(255, m_conditionerMask->getOpacity() + kMaskStep)));

        // Reaching 200 is enough, and the mask then jumps to 255, so the child need not find the
        // last anchors. Rinsing goes from 255 to 100 in the same steps, which takes no more
        // anchors than the climb from 0 to 200 did.
        if (m_conditionerMask->getOpacity() >= 200) {
            m_settingPanel->ShowSettingPanel();
            closeWindow(m_state.shampoo_rub, &Flower_Bath::shampoo_sound);
            m_conditionerMask->setOpacity(255);
            finishTask(11, kHairSparkle);
            m_rubbingHand->setVisible(false);
            m_state.current_tool = 0;
            return;
        }
    }
}

void Flower_Bath::moveRinse()
{
    m_settingPanel->HideSettingPanel();
    m_showerHead->setPosition(m_state.scene_point);
    m_showerSpray->setPosition(m_showerHead->getPositionX() - 10, m_showerHead->getPositionY() + 130);
    m_wetBox->setPosition(m_state.character_point.x - 80, m_state.character_point.y + 80);
    openWindow(m_state.shower, "Shower.mp3", kShowerWindow, &Flower_Bath::shower_sound);

    const engine::Rect wet = wetBox();
    for (Sprite* anchor : m_anchors) {
        // A mask this faint has nothing to rinse, so a shower used before the conditioner sprays
        // without finishing the task.
        if (m_conditionerMask->getOpacity() <= 99) break;
        if (anchor->getOpacity() != kAnchorConditioned || !anchor->boundingBox().intersectsRect(wet)) continue;
        anchor->setOpacity(kAnchorPlain);
        m_conditionerMask->setOpacity(uint8_t(m_conditionerMask->getOpacity() - kMaskStep));

        if (m_conditionerMask->getOpacity() < 101) {
            // Rinsed: the drops show again for the towel
            m_state.current_tool = 0;
            EyeBlink();
            for (Sprite* drop : m_drops) {
                drop->stopAllActions();
                // Towel_Clean_Action takes the task as done when no drop has opacity left, so the
                // drops must be visible again before the second towel is used.
                drop->setOpacity(255);
            }
            m_settingPanel->ShowSettingPanel();
            m_conditionerMask->setOpacity(0);
            tool(15)->setOpacity(255);
            m_state.praise_index = 4 + int(engine::random() % 2);
            play_appreciation_vocal();
            putShowerBack(14);
            finishTask(12, kHairSparkle);
            return;
        }
    }
}

void Flower_Bath::moveDryer()
{
    m_settingPanel->HideSettingPanel();
    m_dryer->setPosition(m_state.scene_point);
    // Progress is counted in move events, not in time or distance. Letting go does not reset the
    // count here, so drying can be done in several strokes; holding the dryer still adds nothing.
    ++m_state.dryer_move_count;
    openWindow(m_state.dryer, "hair dryer.mp3", kDryerWindow, &Flower_Bath::dryer_sound);
    if (m_state.dryer_move_count < kDryerMoves) return;

    // Dry: the head towel may be wrapped
    EyeBlink();
    m_state.current_tool = 0;
    m_settingPanel->ShowSettingPanel();
    m_state.dryer_move_count = 0;
    tool(17)->setOpacity(255);
    placeAt(tool(16), kToolPlaces[15]);
    placeAt(m_dryer, kParked);
    closeWindow(m_state.dryer, &Flower_Bath::dryer_sound);
    finishTask(13, kTopSparkle);
}

void Flower_Bath::moveHeadTowel()
{
    m_settingPanel->HideSettingPanel();
    const Vec2 p = m_state.scene_point;
    // The box is placed by the bath point inside the enlarged character layer, as the towel art
    // expects.
    m_wetBox->setPosition(p.x - 15, p.y + 150 * POSY());
    // Must follow the line above, since the glide is measured from the wet box. It runs before the
    // target test so that the cloth has already reached the head when the swap to m_headTowel
    // happens.
    holdHeadTowel(p);
    if (m_state.head_towel_placed || !wetBox().intersectsRect(kHeadTowelTarget)) return;

    m_state.current_tool = 0;
    EyeBlink();
    m_settingPanel->ShowSettingPanel();
    // The dimmed opacity keeps a placed towel from being used again, and head_towel_placed guards
    // the same step a second time.
    tool(17)->setOpacity(150);
    placeAt(tool(17), kParked);
    m_state.head_towel_placed = true;
    placeAt(m_headTowelInHand, kParked);
    placeAt(m_wetBox, kParked);
    m_hair->setVisible(false);
    m_headTowel->setOpacity(255);
    m_state.praise_index = 6 + int(engine::random() % 5);
    play_appreciation_vocal();
    finishTask(14, kTopSparkle);
}

// Held, the cloth sits above the finger where the picture puts it. As the box nears its target the
// cloth glides and grows towards the towel on her head (she is drawn larger on this page), so that
// when the box meets the target the cloth already covers the towel that then shows there.
void Flower_Bath::holdHeadTowel(Vec2 finger)
{
    const engine::Rect box = wetBox(), target = kHeadTowelTarget;
    // The gap between the two boxes along x, or 0 where they overlap. Example: a box from 0 to 30
    // and a target from 50 to 90 give max(0, 50 - 30, 0 - 90) = 20.
    const float gapX = std::max({0.0f, target.getMinX() - box.getMaxX(), box.getMinX() - target.getMaxX()});
    const float gapY = std::max({0.0f, target.getMinY() - box.getMaxY(), box.getMinY() - target.getMaxY()});
    // The larger gap decides: closeness is 0 at kHeadTowelGlide or farther and 1 when the boxes
    // meet. The curve on the next line softens both ends: 0.25 becomes about 0.16, 0.5 stays 0.5.
    const float closeness = std::clamp(1 - std::max(gapX, gapY) / kHeadTowelGlide, 0.0f, 1.0f);
    const float k = closeness * closeness * (3 - 2 * closeness);

    const engine::Size picture = m_headTowelInHand->getContentSize();
    // The point where the cloth's centre lies if the middle of the picture is on the finger. A
    // centre at 0.75 of the height puts it a quarter of the picture above the finger.
    const Vec2 held = finger + Vec2{(kHeadTowelClothCentre.x - 0.5f) * picture.width,
                                    (kHeadTowelClothCentre.y - 0.5f) * picture.height};
    const engine::Rect wrapped = m_headTowel->boundingBox();
    const Vec2 wrappedCentre = wrapped.origin + Vec2{kWrappedTowelPart.getMidX() * wrapped.size.width,
                                                     kWrappedTowelPart.getMidY() * wrapped.size.height};
    // The towel's centre is known in the character layer, which is enlarged here, while the cloth
    // moves in the bath layer, so the point goes through world space. The width below needs the
    // layer's scale for the same reason.
    const Vec2 onHead = convertToNodeSpace(m_character->convertToWorldSpace(wrappedCentre));
    const float cloth = picture.width * kHeadTowelClothWidth;
    const float wrappedWidth = kWrappedTowelPart.size.width * wrapped.size.width * m_character->getScaleX();
    // A picture without width would divide by zero; the cloth then keeps its own size.
    const float wide = cloth > 0 ? wrappedWidth / cloth : 1;
    // k blends both place and size: 0 is the cloth as held, 1 is the cloth lying on the head. With
    // wide at 1.4 and k at 0.5 the scale is 1.2.
    m_headTowelInHand->setPosition(held + (onHead - held) * k);
    m_headTowelInHand->setScale(1 + (wide - 1) * k);
}

void Flower_Bath::Towel_Clean_Action()
{
    m_towelInHand->setPosition(m_state.scene_point);
    m_wetBox->setPosition(m_state.character_point.x - 30, m_state.character_point.y);

    // One drop per move: the lowest-numbered one under the towel
    const engine::Rect towel = m_towelInHand->boundingBox();
    Sprite* wiped = nullptr;
    int index = 0;
    for (int d = 0; d < kDropCount && !wiped; ++d) {
        if (m_drops[d]->boundingBox().intersectsRect(towel)) {
            wiped = m_drops[d];
            index = d;
        }
    }
    if (!wiped) return;
    openWindow(m_state.towel_rub, "towel RUB.mp3", kTowelWindow, &Flower_Bath::towel_sound);
    m_state.drop_flags[index] = false;
    ++m_state.wipe_count;
    // Parking takes the drop out of the towel's reach, so the next move finds another one.
    // pickUpShower later knows it by this place and brings it home.
    placeAt(wiped, kParked);
    wiped->stopAllActions();
    wiped->setOpacity(0);
    // One drop with opacity left means the job goes on; falling out of this loop means the last
    // one has been wiped.
    for (const Sprite* drop : m_drops)
        if (drop->getOpacity() != 0) return;

    // Every drop is wiped
    EyeBlink();
    m_settingPanel->ShowSettingPanel();
    m_state.drop_flags.fill(false);
    closeWindow(m_state.towel_rub, &Flower_Bath::towel_sound);
    // Both towels share this code, and the page tells them apart: tool 15 and task 15 on page 4,
    // tool 12 and task 10 on page 3. The sparkle again comes before the flag.
    if (m_state.page == 4) {
        tool(15)->setOpacity(150);
        placeAt(tool(15), kToolPlaces[14]);
        sparkleOnce(15, kHairSparkle);
        m_state.tasks[14] = true;
    } else {
        tool(12)->setOpacity(150);
        placeAt(tool(12), kPageThreeTowelRest);
        sparkleOnce(10, kHairSparkle);
        m_state.tasks[9] = true;
    }
    scheduleOnce(&Flower_Bath::view_complete, 0.2f);
    placeAt(m_wetBox, kParked);
    placeAt(m_towelInHand, kParked);
    m_state.current_tool = 0;
    m_state.wipe_count = 0;
}

// ---- Foam removal ---------------------------------------------------------------------------

void Flower_Bath::bubble_remove()
{
    const engine::Rect wet = wetBox();
    for (int f = 0; f < kFoamLayerCount; ++f) {
        // The blobs are collected first and removed afterwards, because removing a child during
        // the loop would change the list being walked.
        std::vector<engine::Node*> under;
        for (const Ptr<engine::Node>& blob : m_foamLayers[f]->getChildren())
            if (blob->boundingBox().intersectsRect(wet)) under.push_back(blob.get());
        // RemoveChildBubble takes its layer from the state, so this must be set before the calls.
        m_state.chosen_foam_layer = f;
        for (engine::Node* blob : under) RemoveChildBubble(blob);
    }
}

void Flower_Bath::bubble_remove_next_previous()
{
    // Empties the foam layers whatever the wet box covers, taking the last child until none is
    // left.
    for (int f = 0; f < kFoamLayerCount; ++f) {
        m_state.chosen_foam_layer = f;
        while (m_foamLayers[f]->getChildrenCount() > 0)
            RemoveChildBubble(m_foamLayers[f]->getChildren().back().get());
    }
}

void Flower_Bath::RemoveChildBubble(engine::Node* blob)
{
    if (!blob) return;
    // With cleanup: a rinsed blob takes its endless pulse with it, so nothing keeps it alive or
    // working after it is gone.
    m_foamLayers[m_state.chosen_foam_layer]->removeChild(blob, true);
}

// ---- Touch ended ----------------------------------------------------------------------------

void Flower_Bath::ccTouchesEnded(const std::vector<engine::Touch*>& touches)
{
    readTouch(touches);
    StopEyeRotation();
    EyeBlink();
    m_settingPanel->ShowSettingPanel();
    // Runs before the page 1 and 2 clean-up below, which clears current_tool; in the other order
    // letGoOfTool would not know what to put back.
    letGoOfTool();
    if (m_state.page == 1) {
        audio().stopEffect(m_state.comb_sound);
        placeAt(m_dusterTip, kParked);
        placeAt(m_duster, kParked);
    }
    if (m_state.page <= 2) {
        m_hint->HideHint();
        // A candle tap leaves nothing in the hand either
        m_state.current_tool = 0;
    }
}

// Sends the tool in the hand home by page and number. Bottles 8 to 10 and 13 have no case here on
// purpose of the later strokes: they stay current, and putBackHeldTool is what puts them down.
void Flower_Bath::letGoOfTool()
{
    // Only a tool in the hand goes back; an icon still flying in keeps its course
    const int t = m_state.current_tool;
    switch (m_state.page) {
    case 1:
        if (t == 1) {
            audio().stopEffect(m_state.comb_sound);
            placeAt(m_dusterTip, kParked);
            placeAt(m_duster, kParked);
            placeAt(tool(1), kDusterRest);
            m_state.current_tool = 0;
        }
        break;
    case 2:
        if (t >= 5 && t <= 7) {
            Sprite* pick = m_flowerPicks[t - 5];
            // Stops what is still running on the flower before hiding it at its starting place,
            // ready for the next pick-up.
            pick->stopAllActions();
            pick->setScale(0);
            placeAt(pick, kFlowerPickPlaces[t - 5]);
            m_state.current_tool = 0;
        }
        break;
    case 3:
        if (t == 11) putShowerBack(11);
        else if (t == 12) putTowelBack(12);
        break;
    case 4:
        if (t == 14) putShowerBack(14);
        else if (t == 15) putTowelBack(15);
        break;
    case 5:
        if (t == 16) {
            placeAt(tool(16), kToolPlaces[15]);
            placeAt(m_dryer, kParked);
            closeWindow(m_state.dryer, &Flower_Bath::dryer_sound);
            m_state.current_tool = 0;
        } else if (t == 17) {
            // The panel icon needs no move here, because picking up the head towel leaves it in
            // its place.
            placeAt(m_headTowelInHand, kParked);
            placeAt(m_wetBox, kParked);
            m_state.current_tool = 0;
        }
        break;
    default:
        break;
    }
}

void Flower_Bath::putBackHeldTool()
{
    // With an empty hand the settings panel and the eyes are left as they are.
    if (m_state.current_tool == 0) return;
    letGoOfTool();
    // A bottle stays picked up after the finger lifts, but not across a page or a leaving: its
    // rubbing stops with it.
    const int t = m_state.current_tool;
    // letGoOfTool has already cleared the tools it puts back, so current_tool is read again; a
    // number still standing here can be a bottle.
    if ((t >= 8 && t <= 10) || t == 13) {
        closeWindow(m_state.shampoo_rub, &Flower_Bath::shampoo_sound);
        m_rubbingHand->setVisible(false);
    }
    m_state.current_tool = 0;
    m_settingPanel->ShowSettingPanel();
    StopEyeRotation();
    EyeBlink();
}

// Used both when the finger lifts and when the shower's task is finished. It clears current_tool,
// so the remaining moves of the touch do nothing, and parks the wet box so that it no longer
// covers hair or foam.
void Flower_Bath::putShowerBack(int number)
{
    closeWindow(m_state.shower, &Flower_Bath::shower_sound);
    placeAt(tool(number), kToolPlaces[number - 1]);
    placeAt(m_showerHead, kParked);
    m_showerSpray->stopSystem();
    m_showerSpray->setZOrder(-10);
    placeAt(m_showerSpray, kParked);
    placeAt(m_wetBox, kParked);
    m_state.current_tool = 0;
}

void Flower_Bath::putTowelBack(int number)
{
    closeWindow(m_state.towel_rub, &Flower_Bath::towel_sound);
    // The page 3 towel has a resting place of its own, the same one Towel_Clean_Action uses. Its
    // opacity is left alone, so a towel put back before the last drop is wiped can be picked up
    // again.
    placeAt(tool(number), number == 12 ? kPageThreeTowelRest : kToolPlaces[number - 1]);
    placeAt(m_wetBox, kParked);
    placeAt(m_towelInHand, kParked);
    m_state.current_tool = 0;
}
