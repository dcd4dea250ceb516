// The spa tools under the child's finger: page buttons and pickups on touch down, each tool's
// action on every move, and what each tool leaves behind on touch up. Painting and the shower are
// in spa_paint_wash.cpp.
#include "levels/spa/spa_view.h"

#include "levels/spa/spa_points.h"

#include "effects/particle_setup.h"

#include "engine/actions.h"
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/random.h"

using namespace engine;
using namespace spa;

namespace {

// Turns one finger's touch into the use of one tool at a time. On touch down a page button is
// tried first, then pickUpTool, which puts a tool in the hand and marks it in m_state;
// ccTouchesMoved reads those marks to choose the move method, and releaseTool reads them again to
// put the tool back. A move method that completes its job calls finishTask and usually clears the
// mark itself, so the finger may still be down with nothing in the hand. Scale, opacity and
// position double as state: scale 0 is gone, opacity above 200 is enabled, and kParked is out of
// reach of hit tests.
AudioEngine& audio() { return AudioEngine::current(); }

}  // namespace

// ---- shared helpers -----------------------------------------------------------------------------

Vec2 Spa_View::characterToLayer(Vec2 point) const { return m_character->nodeToParentTransform().apply(point); }

// Inverse of characterToLayer, for points such as the touch that have to be compared with
// positions on the face.
Vec2 Spa_View::layerToCharacter(Vec2 point) const
{
    return m_character->nodeToParentTransform().inverse().apply(point);
}

// A bounding box is given in the parent's coordinates, so boxes of nodes with different parents
// can't be compared directly. One parent transform is applied at most: the node has to be a child
// of this layer or of one of its direct children.
Rect Spa_View::boxInLayer(const Node* node) const
{
    const Rect box = node->boundingBox();
    if (node->getParent() == this) return box;
    // One level down (the character layer or a page): map the box into this layer's space.
    return node->getParent()->nodeToParentTransform().applyToRect(box);
}

// Opacity above 200 means enabled. An item dimmed to 150, like a used towel, is still drawn but
// does not answer the touch.
bool Spa_View::itemTouched(const Node* item) const
{
    return item->getOpacity() > 200 && boxInLayer(item).containsPoint(m_touch);
}

bool Spa_View::randomBit() const { return engine::random() % 2 == 1; }

void Spa_View::playVoice(const std::string& file)
{
    // One voice at a time
    audio().stopEffect(m_voice);
    // The id is kept so that the next voice can cut this one off.
    m_voice = audio().playEffect(file);
}

// Tasks are numbered from 1 but stored from 0, so task 4 is read from tasks[3]. The prompt is left
// out once its task is done, and otherwise plays on about one pickup in three.
void Spa_View::playPrompt(const std::string& file, int task)
{
    if (!m_state.tasks[size_t(task - 1)] && engine::random() % 3 == 1) playVoice(file);
}

// Move events come far faster than a rub sound lasts. The first call starts the sound and closes
// the gate; rearm opens it after the given seconds, and the next move then starts the sound again.
// The id outlives the gate so that stopRubSounds can still stop the sound.
void Spa_View::playRub(RubSound& sound, const std::string& file, void (Spa_View::*rearm)(float), float seconds)
{
    if (sound.playing) return;
    sound.id = audio().playEffect(file);
    sound.playing = true;
    scheduleOnce(rearm, seconds);
}

// The rearm callbacks handed to playRub. They open the gate but leave the id alone.
void Spa_View::soapMoveSFX(float) { m_soapSound.playing = false; }
void Spa_View::maskMoveSFX(float) { m_maskSound.playing = false; }
void Spa_View::towelMoveSFX(float) { m_towelSound.playing = false; }
void Spa_View::darkCircleMoveSFX(float) { m_darkCircleSound.playing = false; }
void Spa_View::powderMoveSFX(float) { m_powderSound.playing = false; }

// Unlike the callbacks above, this one starts its sound when it fires. stopRubSounds unschedules
// it as well, so a finger lifted before then does not set the water running afterwards.
void Spa_View::showerMoveSFX(float)
{
    m_showerSound.id = audio().playEffect("Shower.mp3", true);
    m_showerSound.playing = true;
}

void Spa_View::stopRubSounds()
{
    // An id of 0 means there is nothing to stop.
    for (RubSound* sound : {&m_showerSound, &m_towelSound, &m_darkCircleSound, &m_soapSound, &m_powderSound, &m_maskSound}) {
        if (sound->id) audio().stopEffect(sound->id);
        sound->id = 0;
        sound->playing = false;
    }
    // A callback left over from this stroke would open the gate early in the next one. With the
    // soap's 1.28 seconds, for example, a quick second rub would start a new sound on top of the
    // one still playing.
    unschedule(&Spa_View::showerMoveSFX);
    unschedule(&Spa_View::soapMoveSFX);
    unschedule(&Spa_View::maskMoveSFX);
    unschedule(&Spa_View::towelMoveSFX);
    unschedule(&Spa_View::darkCircleMoveSFX);
    unschedule(&Spa_View::powderMoveSFX);
}

// Takes the task number from 1. A second call for the same task does nothing, so the burst can't
// be repeated by further moves. Task 15 passes false for burst because finishDarkCircleSide shows
// one on each side of the face.
void Spa_View::finishTask(int task, bool burst, float burstDelay)
{
    bool& done = m_state.tasks[size_t(task - 1)];
    if (done) return;
    done = true;
    if (burst) m_particleSetup->ResetParticle(false, {384, 512}, burstDelay);
}

// Sample i belongs to kFacePoints[i], so there must be no more samples than points in that table.
// The positions are in the character layer's space.
void Spa_View::resetSamples()
{
    for (size_t i = 0; i < m_samples.size(); ++i) m_samples[i]->setPosition(kFacePoints[i]);
}

void Spa_View::resetWaterDrops()
{
    for (size_t i = 0; i < m_waterDrops.size(); ++i) {
        Sprite* drop = m_waterDrops[i];
        // Stopped first, since an action still running could go on changing the values set below.
        drop->stopAllActions();
        drop->setPosition(kWaterPoints[i]);
        drop->setOpacity(255);
        // Visibility is the wetness mark: moveTowel wipes visible drops and finishDryingIfDone
        // waits for them. A reset therefore leaves the face dry.
        drop->setVisible(false);
        drop->setZOrder(9);
    }
}

void Spa_View::hideWaterDrops()
{
    for (Sprite* drop : m_waterDrops) {
        drop->stopAllActions();
        drop->setVisible(false);
    }
}

// Maps the washing pages 1, 2, 4 and 5 to 0 to 3, the index into m_showerItems and m_towelItems.
// Other pages give -1, which a caller must rule out before casting to size_t.
int Spa_View::washPageIndex() const
{
    switch (m_state.page) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 5: return 3;
    default: return -1;
    }
}

// The reverse of the take lambda in pickUpTool: the sprite in the hand shrinks to nothing at the
// item's place and the item shows again. The caller still has to clear the tool's mark in m_state,
// or the next move would drag the hidden sprite.
void Spa_View::returnTool(Sprite* inHand, Node* item)
{
    inHand->stopAllActions();
    inHand->setScale(0);
    inHand->setPosition(boxInLayer(item).center());
    item->setScale(1);
}

// Set 0 belongs to the pimple remover and set 1 to the cotton bud. Circles already dealt with stay
// parked, so making them visible again does not bring them back to the face.
void Spa_View::setHintCircles(int set, bool visible)
{
    for (Sprite* circle : m_pimpleCircles[size_t(set)]) circle->setVisible(visible);
}

// ---- touch handlers -----------------------------------------------------------------------------

void Spa_View::ccTouchesBegan(const std::vector<Touch*>& touches)
{
    if (touches.empty()) return;
    m_touch = convertToNodeSpace(touches.front()->getLocation());
    // Both points start equal, so a stroke begins with no movement.
    m_previousTouch = m_touch;
    // A stroke whose end was not seen (touch was off) must not leave its marks on this one.
    m_state.eyesClosedForStroke = m_state.showerStroke = m_state.towelStroke = false;

    // Page buttons come before the tools
    if (m_nextButton->boundingBox().containsPoint(m_touch) && m_nextButton->getOpacity() > 200 && m_state.page <= 6) {
        // Next works up to page 6 and previous from page 2, which keeps the pages within 1 to 7.
        // Returning here stops the same touch from also picking up a tool that lies under the
        // button.
        turnPage(true);
        return;
    }
    if (m_previousButton->boundingBox().containsPoint(m_touch) && m_previousButton->getOpacity() > 200 &&
        m_state.page >= 2) {
        turnPage(false);
        return;
    }
    if (pickUpTool()) {
        m_state.toolTouched = true;
        hideIndication();
        audio().playEffect("tap button.mp3");
    }
}

void Spa_View::ccTouchesMoved(const std::vector<Touch*>& touches)
{
    if (touches.empty()) return;
    m_touch = convertToNodeSpace(touches.front()->getLocation());
    m_previousTouch = convertToNodeSpace(touches.front()->getPreviousLocation());

    // The touch raised by 50 units, in each face sample's own space (the soap's bubble test)
    const Vec2 raised = convertToWorldSpace(m_touch + Vec2{0, 50});
    // Worked out before the dispatch below because shopBubbleMethod reads these points during the
    // same move. The way through world space is needed since the samples don't hang directly on
    // this layer.
    for (size_t i = 0; i < m_samples.size(); ++i) m_samplePoints[i] = m_samples[i]->convertToNodeSpace(raised);

    const SpaState& s = m_state;
    // The first mark that is set wins. The bottle comes first and stays chosen between touches, so
    // another tool gets its moves on page 1 only once the bottle has been cleared, as the towel's
    // pickup does.
    if (s.bottle) moveSoap();
    else if (s.blueBrush == 1 || s.creamBrush == 1 || s.foundation == 1) movePaint();
    else if (s.shower) moveShower();
    else if (s.towel == 1) moveTowel();
    else if (s.pimpleRemover) movePimpleRemover();
    else if (s.cottonBud) moveCottonBud();
    else if (s.powderBrush) movePowderBrush();
    else if (s.cucumber) moveCucumber();
    else if (s.eyeRoller) moveEyeRoller();
    else if (s.tweezers) moveTweezers();
}

void Spa_View::ccTouchesEnded(const std::vector<Touch*>& touches)
{
    // An end event without touches still releases the tool, at the last known point.
    if (!touches.empty()) m_touch = convertToNodeSpace(touches.front()->getLocation());
    releaseTool();
}

// ---- pickup -------------------------------------------------------------------------------------

bool Spa_View::pickUpTool()
{
    // Tries the items of the current page in order and takes the first one hit; false means the
    // touch picked up nothing.
    SpaState& s = m_state;
    const int wash = washPageIndex();
    // Shows the hand sprite at the touch and hides the item it came from. Callers pass null where
    // the item stays in view, as the soap and foundation do, or where the move method hides it
    // later, as moveTowel and moveCucumber do.
    auto take = [this](Sprite* inHand, Node* item, Vec2 offset, int z) {
        inHand->stopAllActions();
        inHand->setScale(1);
        inHand->setZOrder(z);
        inHand->setPosition(m_touch + offset);
        if (item) item->setScale(0);
    };

    // Soap bottles
    if (s.page == 1) {
        for (size_t i = 0; i < m_bottles.size(); ++i) {
            if (!itemTouched(m_bottles[i])) continue;
            parkBottles();
            // The swing and the small lift are separate actions that run side by side.
            m_bottles[i]->runAction(RepeatForever::create(
                Sequence::create(RotateTo::create(1, -10), RotateTo::create(1, 10))));
            m_bottles[i]->runAction(MoveBy::create(0.3f, {0, 3}));
            take(m_soapHand, nullptr, kSoapOffset, 60);
            if (s.soapedCount < 0) s.soaped = {};
            // Counted from 1, because 0 means no bottle; shopBubbleMethod takes the 1 off again to
            // find the bubble batch.
            s.bottle = int(i) + 1;
            playPrompt("SELECT THE WONDERFUL FACE WASH .mp3", 1);
            return true;
        }
    }

    // Shower and towel of the washing pages
    if (wash >= 0) {
        if (m_showerItems[size_t(wash)]->getOpacity() > 200 && m_showerZone->boundingBox().containsPoint(m_touch)) {
            pickUpShower();
            return true;
        }
        // The towel is 0 at rest, 1 in the hand and -1 once the face is dry. Only 0 allows a
        // pickup, so a finished drying can't be started over by touching the towel again.
        if (s.towel == 0 && itemTouched(m_towelItems[size_t(wash)])) {
            s.towel = 1;
            if (s.page == 1) {
                // The soap has to be put down here: ccTouchesMoved tests the bottle before the
                // towel, and a drag would go on soaping.
                s.bottle = 0;
                m_soapHand->setScale(0);
                parkBottles();
            }
            take(m_towel, nullptr, kTowelOffset, 1000);
            // take has just set the scale to 1; the towel is used at 0.8, as in moveTowel.
            m_towel->setScale(0.8f);
            return true;
        }
    }

    switch (s.page) {
    case 2:
    case 4:
        // Mask jars: the brush leaves the panel for the hand
        if (itemTouched(s.page == 2 ? m_blueJar : m_creamJar)) {
            if (s.page == 2) {
                s.blueBrush = 1;
                take(m_blueBrush, m_blueBrushItem, kBrushOffset, 1000);
                playPrompt("PUT ON THE FACE MASK .mp3", 4);
            } else {
                s.creamBrush = 1;
                take(m_creamBrush, m_creamBrushItem, kBrushOffset, 1000);
                playPrompt("APPLY ANOTHER MASK.mp3", 9);
            }
            return true;
        }
        break;
    case 3:
        if (!s.pimpleRemover && itemTouched(m_pimpleRemoverItem)) {
            s.pimpleRemover = true;
            take(m_pimpleRemover, m_pimpleRemoverItem, kRemoverOffset, 1000);
            playPrompt("REMOVE THE PIMPLES GENTLE .mp3", 7);
            return true;
        }
        if (!s.cottonBud && itemTouched(m_cottonBox)) {
            m_oil->setZOrder(-1000);
            // moveCottonBud finds out whether the bud is on the face from the samples, so they
            // must be back in place.
            resetSamples();
            s.cottonBud = true;
            take(m_cottonBud, m_budItem, kBudOffset, 1000);
            return true;
        }
        break;
    case 5:
        for (size_t i = 0; i < 2; ++i) {
            // Scale 0 on the plate means that this slice has already been moved away.
            if (s.cucumber || m_plateCucumbers[i]->getScaleX() == 0) continue;
            if (!m_cucumberZones[i]->boundingBox().containsPoint(m_touch)) continue;
            s.cucumber = true;
            // 1 or 2 for the slice in the hand. 0 means none, and -1 that both eyes are covered.
            s.cucumberChosen = int(i) + 1;
            take(m_cucumbers[i], nullptr, kCucumberOffset, 1000);
            playPrompt("SELECT THE BEST EYE MASK .mp3", 12);
            return true;
        }
        break;
    case 6:
        if (!s.eyeRoller && itemTouched(m_eyeRollerItem)) {
            s.eyeRoller = true;
            take(m_eyeRoller, m_eyeRollerItem, kRollerOffset, 30);
            // An earlier stroke may have faded a dot to 0 as the roller passed over it.
            for (Sprite* dot : m_whiteDots) dot->setOpacity(255);
            playPrompt("REMOVE THE DARK CIRCLES .mp3", 15);
            return true;
        }
        if (!s.tweezers && itemTouched(m_tweezersItem)) {
            s.tweezers = true;
            take(m_tweezers, m_tweezersItem, kTweezersOffset, 1000);
            for (size_t side = 0; side < 2; ++side) {
                bool left = false;
                // Here left means that hairs remain, not the left side. Hairs 0 to 3 belong to
                // side 0 and 4 to 7 to side 1; a plucked hair is recognised by its scale of 0.
                for (size_t i = side * 4; i < side * 4 + 4; ++i) left |= m_eyeHairs[i]->getScaleX() != 0;
                m_browCircles[side]->setPosition(left ? kBrowCirclePoints[side] : kParked);
                m_browCircles[side]->setVisible(left);
            }
            return true;
        }
        break;
    case 7:
        if (itemTouched(m_foundationItem)) {
            s.foundation = 1;
            take(m_foundationHand, nullptr, kFoundationOffset, 1000);
            visitRenderTexture();
            // releaseTool fades the foundation away, so the count starts again from 0 with each
            // pickup.
            s.paintedCount = 0;
            return true;
        }
        // Two items must be enabled: the powder itself as well as the brush that is touched.
        if (!s.powderBrush && m_powderItem->getOpacity() > 200 && itemTouched(m_powderBrushItem)) {
            m_glitter->setZOrder(-1000);
            s.powderBrush = true;
            take(m_powderBrush, m_powderBrushItem, kPowderBrushOffset, 1000);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

// ---- soap ---------------------------------------------------------------------------------------

void Spa_View::moveSoap()
{
    closeEye();
    const Vec2 soapPoint = m_touch + Vec2{0, 50};
    m_soapHand->setPosition(m_touch + kSoapOffset);
    // Uses the point 50 above the touch, the same height at which ccTouchesMoved measured
    // m_samplePoints.
    shopBubbleMethod(soapPoint);
    m_settingPanel->HideSettingPanel();

    // Soap on the face undoes an earlier drying: the towel waits for the next wash
    const Rect hand = m_soapHand->boundingBox();
    // One sample under the hand is enough to count as rubbing the face, hence the break.
    for (const Sprite* sample : m_samples) {
        if (!boxInLayer(sample).intersectsRect(hand)) continue;
        // At 150 the towel fails the opacity test in itemTouched and can't be picked up.
        m_towelItems[0]->setOpacity(150);
        resetSamples();
        hideWaterDrops();
        playRub(m_soapSound, "soap rub.mp3", &Spa_View::soapMoveSFX, 1.28f);
        break;
    }
}

void Spa_View::shopBubbleMethod(Vec2 point)
{
    SpaState& s = m_state;
    // The square lies to the left of the point. For a point at (300, 600) it covers x from 270 to
    // 290 and y from 600 to 620.
    const Rect square{point.x - 30, point.y, 20, 20};
    for (size_t i = 0; i < m_samples.size(); ++i) {
        // Each face point counts once towards the soaping
        if (s.soapedCount >= 0 && !s.soaped[i] && square.intersectsRect(boxInLayer(m_samples[i]))) {
            s.soaped[i] = true;
            // 33 soaped points are enough, one fewer than kFacePoints holds. The count then
            // becomes -1, which fails the test above and closes the counting, so the task and its
            // voice are not triggered again by the next move.
            if (++s.soapedCount >= 33) {
                s.soapedCount = -1;
                finishTask(1);
                m_soapHand->setScale(0);
                playVoice("HMM NICE SMELL .mp3");
            }
        }

        // At most one bubble a move, where the finger is over the face
        const Size size = m_samples[i]->getContentSize();
        // Tested in the sample's own space, with the box enlarged by 50 to the right and upwards.
        // A 10 by 10 sample, for example, would accept points from 0 to 60 on both axes.
        if (!Rect(0, 0, size.width + 50, size.height + 50).containsPoint(m_samplePoints[i])) continue;
        // Bottles 1 to 3 use batches 0 to 2. The clamp keeps the index valid for other values too.
        SpriteBatchNode* batch = m_bubbleBatches[size_t(std::clamp(s.bottle, 1, 3) - 1)];
        // A child may rub for minutes: a full batch gives up its oldest bubble for the new one, so
        // the face stays as soapy and the frame costs no more (each bubble pulses by itself).
        if (batch->getChildrenCount() >= kBubblesPerSoap) batch->removeChild(batch->getChildren().front().get(), true);
        Ptr<Sprite> bubble = Sprite::createWithTexture(batch->getTexture());
        bubble->setPosition(point);
        bubble->setScale(0);
        // Both times fall between 0.3 and 0.6 seconds and differ from bubble to bubble, so the
        // foam does not pulse in step.
        const float grow = 0.3f + 0.3f * random01(), shrink = 0.3f + 0.3f * random01();
        bubble->runAction(RepeatForever::create(
            Sequence::create(ScaleTo::create(grow, 0.5f), ScaleTo::create(shrink, 0.4f))));
        batch->addChild(bubble, 0, s.bubbleCount);
        ++s.bubbleCount;
        // Leaving the loop also ends the soap count for this move; samples further on get their
        // turn in a later one.
        break;
    }
}

void Spa_View::RemoveChildBubble(Node* bubble)
{
    // Taken off before the batches are checked. Otherwise the last bubble would still be counted
    // and the wash would not end.
    bubble->removeFromParent();
    ++m_state.bubblesWashed;
    // The wash ends with the last bubble on the face; the oldest ones a full batch gave up were
    // made but never washed.
    for (const SpriteBatchNode* batch : m_bubbleBatches)
        if (batch->getChildrenCount() != 0) return;
    endPage1Wash(true);
}

// ---- towel --------------------------------------------------------------------------------------

void Spa_View::moveTowel()
{
    // Reset on touch down and on release, so the panel is hidden once per stroke rather than on
    // every move.
    if (!m_state.towelStroke) {
        m_state.towelStroke = true;
        m_settingPanel->HideSettingPanel();
    }
    closeEye();
    m_towel->setScale(0.8f);
    m_towel->setZOrder(1000);
    m_towel->setPosition(m_touch + kTowelOffset);
    const int wash = washPageIndex();
    if (wash >= 0) m_towelItems[size_t(wash)]->setScale(0);
    // Wiping is measured on this separate node, 140 above the touch, and not on the towel sprite,
    // which sits at 100.
    m_towelContact->setPosition(m_touch + kTowelContactOffset);

    const Rect contact = m_towelContact->boundingBox();
    for (Sprite* drop : m_waterDrops) {
        if (!drop->isVisible() || !boxInLayer(drop).intersectsRect(contact)) continue;
        hideIndication();
        playRub(m_towelSound, "towel RUB.mp3", &Spa_View::towelMoveSFX, 0.7f);
        // The drop may still be running down the face, so its action is stopped before it is
        // hidden.
        drop->stopAllActions();
        drop->setVisible(false);
    }
    finishDryingIfDone();
}

// Runs after every towel move and does nothing while a drop is still visible. Once the last one is
// wiped it ends the drag itself, without waiting for touch up.
void Spa_View::finishDryingIfDone()
{
    for (const Sprite* drop : m_waterDrops)
        if (drop->isVisible()) return;

    m_settingPanel->ShowSettingPanel();
    if (m_towelSound.id) audio().stopEffect(m_towelSound.id);
    m_towelSound = {};
    unschedule(&Spa_View::towelMoveSFX);
    touchOffFor(kTaskTouchPause);
    // With -1 in place of 1, releaseTool skips its towel branch and pickUpTool refuses the towel.
    m_state.towel = -1;
    openEye();
    m_towel->setScale(0);

    // The enabled towel tells which page was dried
    struct Drying {
        int task;
        const char* praise1;
        const char* praise0;
    };
    // In the order of m_towelItems, that is pages 1, 2, 4 and 5, whose drying tasks are 3, 6, 11
    // and 14.
    static constexpr Drying kDrying[4] = {
        {3, "THIS IS AWESOME .mp3", "WONDERFUL.mp3"},
        {6, "THAT'S AWESOME .mp3", "GOOD JOB .mp3"},
        {11, "THIS IS AWESOME .mp3", "WONDERFUL.mp3"},
        {14, "THAT'S AWESOME .mp3", "GOOD JOB .mp3"},
    };
    for (size_t i = 0; i < m_towelItems.size(); ++i) {
        if (m_towelItems[i]->getOpacity() <= 200) continue;
        const Drying& d = kDrying[i];
        // The drying counts only if the task before it is done. The 2 is one step back plus one
        // for counting from 0: for task 3 this reads tasks[1], which is task 2.
        if (m_state.tasks[size_t(d.task - 2)]) finishTask(d.task);
        playVoice(randomBit() ? d.praise1 : d.praise0);
        m_towelItems[i]->setScale(1);
        // Dimmed below the limit of 200, so this towel is no longer the enabled one.
        m_towelItems[i]->setOpacity(150);
        m_towel->setPosition(m_towelItems[i]->getPosition());
        pulseToolNextButton();
        break;
    }
}

// ---- pimples ------------------------------------------------------------------------------------

void Spa_View::movePimpleRemover()
{
    m_settingPanel->HideSettingPanel();
    hideIndication();
    m_pimpleRemover->setPosition(m_touch + kRemoverOffset);
    // m_tip is shared by the remover, the cotton bud and the tweezers, and is placed where the
    // working end is drawn. With the touch at (400, 500) the remover is at (340, 620) and its tip
    // at (295, 720).
    m_tip->setPosition(m_touch + kRemoverTipOffset);
    setHintCircles(0, true);

    const Rect tip = m_tip->boundingBox();
    for (size_t i = 0; i < m_pimples.size(); ++i) {
        Sprite* circle = m_pimpleCircles[0][i];
        if (!boxInLayer(circle).intersectsRect(tip)) continue;
        audio().playEffect("pimple remove.mp3");
        Ptr<ParticleSystem> pop = ParticleSystem::create("pimpleRemoverPartical.plist");
        pop->setPosition(kPimplePoints[i]);
        // The effect removes itself when it has played out, so popped pimples leave no dead
        // systems on the face.
        pop->setAutoRemoveOnFinish(true);
        m_character->addChild(pop, 10000);
        // The circle is what the tip is tested against, so parking it makes each pimple pop once.
        circle->setPosition(kParked);
        // Opacity records the stage of a pimple: above 150 is untouched, 150 is popped and 0 is
        // cleaned. moveCottonBud looks for exactly 150.
        m_pimples[i]->setOpacity(150);
    }

    // Every pimple popped (half faded), or popped and already cleaned by the cotton bud: a child
    // who cleans some before popping the rest must still finish this task, or the level could
    // never end.
    for (const Sprite* pimple : m_pimples)
        if (pimple->getOpacity() > 150) return;
    if (m_state.tasks[6]) return;
    m_settingPanel->ShowSettingPanel();
    m_pimpleRemoverItem->setOpacity(255);
    finishTask(7);
    playVoice("HOO NO MORE PIMPLES .mp3");
    touchOffFor(kTaskTouchPause);
    returnTool(m_pimpleRemover, m_pimpleRemoverItem);
    // The finger is still down. With the mark cleared, further moves and the touch up leave the
    // returned remover alone.
    m_state.pimpleRemover = false;
    setHintCircles(0, false);
}

void Spa_View::moveCottonBud()
{
    m_settingPanel->HideSettingPanel();
    hideIndication();
    m_oil->setZOrder(1000);
    m_cottonBud->setPosition(m_touch + kBudOffset);
    m_tip->setPosition(m_touch + kBudTipOffset);

    // Oil flows while the bud is on the face
    const Rect bud = m_cottonBud->boundingBox();
    // The oil follows the bud only while the bud overlaps a face sample; off the face it stays
    // where it last was.
    for (const Sprite* sample : m_samples) {
        if (boxInLayer(sample).intersectsRect(bud)) {
            m_oil->setPosition(m_touch + kOilOffset);
            break;
        }
    }

    const Rect tip = m_tip->boundingBox();
    for (size_t i = 0; i < m_pimples.size(); ++i) {
        // Untouched and already cleaned pimples are both passed over, so the bud has no effect
        // before the remover has done its part.
        if (m_pimples[i]->getOpacity() != 150) continue;
        Sprite* circle = m_pimpleCircles[1][i];
        circle->setVisible(true);
        if (!boxInLayer(circle).intersectsRect(tip)) continue;
        audio().playEffect("Cotton bud clean.mp3");
        circle->setPosition(kParked);
        m_pimples[i]->setOpacity(0);
    }

    // An unpopped pimple is not at 0 either, so this task can't finish until all of them have been
    // popped and cleaned.
    for (const Sprite* pimple : m_pimples)
        if (pimple->getOpacity() != 0) return;
    if (m_state.tasks[7]) return;
    m_settingPanel->ShowSettingPanel();
    m_budItem->setOpacity(255);
    finishTask(8);
    playVoice("NO MORE MARKS ON MY FACE.mp3");
    m_oil->setZOrder(-1000);
    m_oil->setPosition(kParked);
    touchOffFor(kTaskTouchPause);
    returnTool(m_cottonBud, m_budItem);
    m_state.cottonBud = false;
    setHintCircles(1, false);
    pulseToolNextButton();
}

// ---- cucumbers ----------------------------------------------------------------------------------

void Spa_View::moveCucumber()
{
    SpaState& s = m_state;
    m_settingPanel->HideSettingPanel();
    hideIndication();
    // Without a chosen slice the index below would go under 0 and wrap to a huge size_t.
    if (s.cucumberChosen < 1) return;
    const size_t k = size_t(s.cucumberChosen - 1);
    Sprite* slice = m_cucumbers[k];
    slice->setZOrder(1000);
    slice->setPosition(m_touch + kCucumberOffset);
    m_plateCucumbers[k]->setScale(0);

    // A slice settles on the first free eye it touches
    const Rect box = slice->boundingBox();
    // The left eye is tried first, so a slice touching both free eyes settles on the left. A
    // covered eye is skipped.
    int side = -1;
    if (!s.leftEyeCovered && box.intersectsRect(m_eyeZones[0]->boundingBox())) side = 0;
    else if (!s.rightEyeCovered && box.intersectsRect(m_eyeZones[1]->boundingBox())) side = 1;
    if (side < 0) return;

    slice->setPosition(kEyeTargets[size_t(side)]);
    // One below the 1000 of a slice in the hand, which is therefore drawn over one that has
    // settled.
    slice->setZOrder(999);
    (side == 0 ? s.leftEyeCovered : s.rightEyeCovered) = true;
    // Holds 1 for the left eye, 2 for the right and 0 for neither. releaseTool reads it to keep
    // the eyes shut after a shower on page 5.
    s.sliceOnEye[k] = side + 1;
    closeEye();
    // The slice has left the hand. If this mark stayed set, touch up would send the slice back to
    // the plate.
    s.cucumber = false;
    s.cucumberChosen = 0;
    audio().playEffect("Cucumber put.mp3");
    m_towelItems[3]->setOpacity(150);
    s.page5FirstShower = false;
    // The face gets a fresh wash after a slice is placed: all samples are put back and old drops
    // cleared.
    resetSamples();
    resetWaterDrops();

    if (!s.leftEyeCovered || !s.rightEyeCovered) return;
    s.cucumberChosen = -1;
    finishTask(12);
    for (Sprite* placed : m_cucumbers) placed->setZOrder(999);
    playVoice(randomBit() ? "I AM FEELING VERY GOOD .mp3" : "THIS IS VERY NICE.mp3");
}

// ---- dark circles -------------------------------------------------------------------------------

void Spa_View::moveEyeRoller()
{
    SpaState& s = m_state;
    m_eyeRollerItem->setScale(0);
    const Vec2 contact = m_touch + kRollerContactOffset;
    m_eyeRoller->setPosition(m_touch + kRollerOffset);
    m_settingPanel->HideSettingPanel();
    // Release and finishDarkCircleSide shrink the dots to 0, so they are brought back here. The
    // dot of a finished side stays parked.
    for (Sprite* dot : m_whiteDots) dot->setScale(1);

    int side = -1;
    if (m_whiteDots[0]->boundingBox().containsPoint(contact)) side = 0;
    else if (m_whiteDots[1]->boundingBox().containsPoint(contact)) side = 1;
    if (side >= 0) {
        m_whiteDots[size_t(side)]->setOpacity(0);
        Sprite* circle = m_darkCircles[size_t(side)];
        // A closed gate blocks fading but still lets a faded side finish. From 60 the circle goes
        // to 40 and then 20, half a second apart; the next touch of the dot finds the gate closed
        // and the opacity at 20, and ends the side.
        if (s.darkCircleGateClosed[size_t(side)] || circle->getOpacity() <= 19) {
            if (circle->getOpacity() <= 20) finishDarkCircleSide(side);
        } else {
            // One step each half second, however fast the child rolls
            s.darkCircleGateClosed[size_t(side)] = true;
            // Reached with an opacity of 20 or more, so the subtraction can't wrap around below 0.
            circle->setOpacity(uint8_t(circle->getOpacity() - 20));
            // The sides have separate callbacks, so rolling one eye does not hold up the other.
            if (side == 0) scheduleOnce(&Spa_View::DarkCircleRemove, 0.5f);
            else scheduleOnce(&Spa_View::DarkCircleRemoveRight, 0.5f);
            playRub(m_darkCircleSound, "dark circle Remove.mp3", &Spa_View::darkCircleMoveSFX, 0.6f);
        }
    }

    if (m_darkCircles[0]->getOpacity() > 20 || m_darkCircles[1]->getOpacity() > 20 || s.tasks[14]) return;
    // No burst in the middle of the screen, as the sides show their own.
    finishTask(15, false);
    playVoice("OHHH NO MORE DARK CIRCLES .mp3");
    // Page 6 has two tasks, 15 and 16, which may be done in either order. Whichever ends second
    // pulses the button; moveTweezers makes the matching check on tasks[14].
    if (s.tasks[15]) pulseToolNextButton();
}

// Parks the dot so that this side can't be rolled again, and takes the roller out of the hand. The
// other eye needs a new pickup, which restores its dot.
void Spa_View::finishDarkCircleSide(int side)
{
    m_whiteDots[size_t(side)]->setPosition(kParked);
    m_darkCircles[size_t(side)]->setOpacity(0);
    m_particleSetup->ResetParticle(false, kDarkCircleBurstPoints[size_t(side)], 0);
    m_state.eyeRoller = false;
    returnTool(m_eyeRoller, m_eyeRollerItem);
    openEye();
    for (Sprite* dot : m_whiteDots) dot->setScale(0);
    if (m_darkCircleSound.id) audio().stopEffect(m_darkCircleSound.id);
    m_darkCircleSound = {};
    unschedule(&Spa_View::darkCircleMoveSFX);
}

// Open the gate of one side each, so that its next fading step can happen.
void Spa_View::DarkCircleRemove(float) { m_state.darkCircleGateClosed[0] = false; }
void Spa_View::DarkCircleRemoveRight(float) { m_state.darkCircleGateClosed[1] = false; }

// ---- brows --------------------------------------------------------------------------------------

void Spa_View::moveTweezers()
{
    SpaState& s = m_state;
    closeEye();
    m_settingPanel->HideSettingPanel();
    m_tweezers->setZOrder(1000);
    m_tweezers->setPosition(m_touch + kTweezersOffset);
    m_tweezersItem->setScale(0);
    m_tip->setPosition(m_touch + kTweezersTipOffset);

    const Rect tip = m_tip->boundingBox();
    for (size_t i = 0; i < m_eyeHairs.size(); ++i) {
        Sprite* hair = m_eyeHairs[i];
        if (hair->getScaleX() == 0 || !boxInLayer(hair).intersectsRect(tip)) continue;
        // Hairs 0 to 3 give circle 0 and hairs 4 to 7 circle 1.
        m_browCircles[i / 4]->setVisible(false);
        // Must come before the hair is parked below, or the puff would appear far off screen. The
        // hair's position is on the character layer and the puff's on this one, hence the
        // conversion.
        m_puff->setPosition(characterToLayer(hair->getPosition()));
        m_puff->resetSystem();
        // The scale of 0 is the plucked mark that the other checks look for, here and in
        // pickUpTool.
        hair->setScale(0);
        hair->setVisible(false);
        hair->setPosition(kParked);
        audio().playEffect("eyebrow hair pick.mp3");
        // When hairs go in quick succession, the running snap is cut off so that two animations
        // don't fight over the sprite.
        m_tweezers->stopAllActions();
        m_tweezers->runAction(Animate::create(
            Animation::createWithPictures({"spa_move_tweezer2.png", "spa_move_tweezer1.png"}, 0.1f)));
    }
    // A side with no hair left needs no circle
    for (size_t side = 0; side < 2; ++side) {
        // As in pickUpTool, left means hairs remaining on this side.
        bool left = false;
        for (size_t i = side * 4; i < side * 4 + 4; ++i) left |= m_eyeHairs[i]->getScaleX() != 0;
        if (!left) m_browCircles[side]->setPosition(kParked);
    }

    for (const Sprite* hair : m_eyeHairs)
        if (hair->getScaleX() != 0) return;
    if (s.tasks[15]) return;
    m_settingPanel->ShowSettingPanel();
    openEye();
    finishTask(16);
    playVoice("MY EYE BROWS ARE PERFECT NOW .mp3");
    touchOffFor(kTaskTouchPause);
    returnTool(m_tweezers, m_tweezersItem);
    s.tweezers = false;
    for (Sprite* circle : m_browCircles) {
        circle->setVisible(false);
        circle->setPosition(kParked);
    }
    if (s.tasks[14]) pulseToolNextButton();
}

// ---- powder -------------------------------------------------------------------------------------

void Spa_View::movePowderBrush()
{
    m_settingPanel->HideSettingPanel();
    hideIndication();
    m_glitter->setZOrder(1000);
    m_glitter->setPosition(m_touch + kGlitterOffset);
    m_powderBrush->setPosition(m_touch + kPowderBrushOffset);
    // Nothing is measured while powdering; releaseTool finishes the task when the brush is let go.
    playRub(m_powderSound, "Powder rub.mp3", &Spa_View::powderMoveSFX, 3.28f);
}

// ---- release ------------------------------------------------------------------------------------

void Spa_View::releaseTool()
{
    // The common clean-up runs first, whatever was held. The branches then follow the marks, and a
    // tool that already put itself down during the move matches none of them.
    SpaState& s = m_state;
    s.eyesClosedForStroke = s.showerStroke = s.towelStroke = false;
    unschedule(&Spa_View::showerMove);
    unschedule(&Spa_View::changeOpacity);
    stopRubSounds();
    m_settingPanel->ShowSettingPanel();
    for (ParticleSystem* system : {m_oil, m_glitter}) {
        system->setPosition(kParked);
        system->setZOrder(-1000);
    }

    if (s.bottle) {
        // The bottle stays chosen: the next drag soaps again
        if (s.page == 1) openEye();
    } else if (s.blueBrush == 1 || s.creamBrush == 1) {
        openEye();
        // Taken off the face so that the eraser does not rest where the brush was last.
        m_eraser->setPosition(kParked);
        if (s.blueBrush == 1) {
            returnTool(m_blueBrush, m_blueBrushItem);
            s.blueBrush = 0;
        } else {
            returnTool(m_creamBrush, m_creamBrushItem);
            s.creamBrush = 0;
        }
    } else if (s.foundation == 1) {
        // Foundation has to be spread in one go: letting go loses it
        openEye();
        m_eraser->setPosition(kParked);
        m_foundationHand->setScale(0);
        s.foundation = 0;
        touchOffFor(kFoundationTouchPause);
        // The half second fade takes what was spread with it, and the next pickup starts counting
        // afresh.
        m_maskImage->runAction(FadeTo::create(0.5f, 0));
    } else if (s.shower) {
        const int wash = washPageIndex();
        m_showerHead->setScale(0);
        if (wash >= 0) {
            m_showerHead->setPosition(m_showerItems[size_t(wash)]->getPosition());
            m_showerItems[size_t(wash)]->setScale(1);
        }
        // On page 5 the eyes stay closed as soon as one slice lies on an eye.
        if (s.page != 5 || (s.sliceOnEye[0] == 0 && s.sliceOnEye[1] == 0)) openEye();
        m_spray->stopSystem();
        m_spray->setPosition(kParked);
        for (Sprite* collider : m_sprayColliders) collider->setPosition(kParked);
        s.shower = false;
    } else if (s.towel == 1) {
        openEye();
        const int wash = washPageIndex();
        if (wash >= 0) returnTool(m_towel, m_towelItems[size_t(wash)]);
        else m_towel->setScale(0);
        // Back to 0 rather than -1: the drying was not finished, so the towel may be picked up
        // again.
        s.towel = 0;
    } else if (s.pimpleRemover) {
        openEye();
        returnTool(m_pimpleRemover, m_pimpleRemoverItem);
        setHintCircles(0, false);
        s.pimpleRemover = false;
    } else if (s.cottonBud) {
        returnTool(m_cottonBud, m_budItem);
        setHintCircles(1, false);
        s.cottonBud = false;
    } else if (s.powderBrush) {
        returnTool(m_powderBrush, m_powderBrushItem);
        s.powderBrush = false;
        // Letting go of the brush is what completes the powdering. The test keeps the praise from
        // being repeated on later strokes.
        if (!s.tasks[17]) {
            finishTask(18);
            playVoice(randomBit() ? "THAT'S AWESOME .mp3" : "GOOD JOB .mp3");
        }
    } else if (s.cucumber) {
        // A slice let go away from the eyes goes back to the plate
        const size_t k = size_t(std::max(s.cucumberChosen, 1) - 1);
        // The index is held at 0 or above even if no slice is recorded as chosen. A slice that
        // settled on an eye has cleared the cucumber mark and does not come through here.
        m_cucumbers[k]->setScale(0);
        m_cucumbers[k]->setPosition(kCucumberPickPoints[k]);
        m_plateCucumbers[k]->setScale(1);
        s.cucumberChosen = 0;
        s.cucumber = false;
    } else if (s.tweezers) {
        openEye();
        returnTool(m_tweezers, m_tweezersItem);
        for (Sprite* circle : m_browCircles) circle->setVisible(false);
        s.tweezers = false;
    } else if (s.eyeRoller) {
        openEye();
        returnTool(m_eyeRoller, m_eyeRollerItem);
        for (Sprite* dot : m_whiteDots) dot->setScale(0);
        s.eyeRoller = false;
    }
    // The tip is shared, so it is moved away from the face before another tool takes it over.
    m_tip->setPosition(kParked);
}
