// The spa's paint surface and its shower.
//
// Painting: the mask image lies in the character layer under a render texture that starts as an
// exact picture of the bare face; each brush stroke stamps an eraser into that surface, so the mask
// shows through where the brush went. Progress is measured on the face sample points the eraser
// crosses. Washing: while the shower moves, colliders along its spray wash bubbles away (page 1),
// wear the mask down (pages 2 and 4) or wash the cucumbers off (page 5), and a finished wash leaves
// water drops for the towel.
#include "levels/spa/spa_view.h"

#include "levels/spa/spa_points.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/random.h"

#include <cmath>

using namespace engine;
using namespace spa;

namespace {

AudioEngine& audio() { return AudioEngine::current(); }

}  // namespace

// ---- paint surface ------------------------------------------------------------------------------

void Spa_View::visitRenderTexture()
{
    // The mask of this page, under a new surface
    const char* picture = "spa_blueFaceMask.png";
    Vec2 at{356, 610};
    // Pages other than 4 and 7 keep the blue mask and its position set above.
    if (m_state.page == 4) {
        picture = "spa_creamFaceMask.png";
        at = {357, 612};
    } else if (m_state.page == 7) {
        picture = "spa_FoundationFaceMask.png";
        at = {357, 612};
    }
    // The old mask and surface leave before their replacements go in, so a repeated call does not
    // stack layers. The new mask sits at z 10 and the surface at 11, directly over it, which is
    // what lets an erased spot reveal the mask.
    m_maskImage->removeFromParent();
    m_paintSurface->removeFromParent();
    m_maskImage = addSprite(m_character, picture, at, 10);
    Ptr<RenderTexture> surface = RenderTexture::create(768, 1024);
    surface->setPosition(384, 512);
    m_paintSurface = surface;
    m_character->addChild(surface, 11);
    resetSamples();

    // The face as it is now, drawn into the surface; the eyes stay live behind it
    m_eyeWhites->setVisible(false);
    // Both eye parts are hidden during the capture, so their visits below add nothing to the
    // picture. They are shown again after `end`.
    m_irises->setVisible(false);
    m_paintSurface->begin();
    for (Node* part : {static_cast<Node*>(m_eyeWhites), static_cast<Node*>(m_irises), static_cast<Node*>(m_body),
                       static_cast<Node*>(m_spots), static_cast<Node*>(m_dirt), static_cast<Node*>(m_faceDots),
                       static_cast<Node*>(m_darkCircles[0]), static_cast<Node*>(m_darkCircles[1])})
        part->visit();
    for (Sprite* hair : m_eyeHairs) hair->visit();
    for (Sprite* pimple : m_pimples) pimple->visit();
    m_paintSurface->end();
    m_paintSurface->setVisible(true);
    m_eyeWhites->setVisible(true);
    m_irises->setVisible(true);

    // Lashes and the head towel over the surface, the drawn parts under it
    m_eyeLashes->setZOrder(18);
    // The layers end up as face parts at 0, mask at 10, surface at 11, and lashes and towel at 18.
    // A part left above 11 would cover the painting.
    m_towelHead->setZOrder(18);
    for (Sprite* part : {m_eyeWhites, m_irises, m_body, m_spots, m_dirt, m_faceDots, m_darkCircles[0], m_darkCircles[1]})
        part->setZOrder(0);
    for (Sprite* hair : m_eyeHairs) hair->setZOrder(0);
    for (Sprite* pimple : m_pimples) pimple->setZOrder(0);
}

// Empties the surface to full transparency and hides the mask, so the live face parts below both
// are what shows. If painting was never finished, the surface still lies over the face and would
// otherwise keep showing its old picture.
void Spa_View::clearRenderTexture()
{
    m_paintSurface->clear(0, 0, 0, 0);
    m_maskImage->setVisible(false);
}

// Erases from `from`, the newest touch, back towards `to`, the previous one; `shift` moves each
// stamp from the finger to the brush tip. The eraser keeps the position of its last stamp, and
// `movePaint` reads its box from there.
void Spa_View::paintStroke(Vec2 from, Vec2 to, Vec2 shift)
{
    // One stamp per unit of the way back to the previous touch
    const float d = from.distance(to);
    m_paintSurface->begin();
    // A move of one unit or less stamps nothing, which also keeps the division by `d` away from
    // zero.
    if (d > 1) {
        const int steps = int(std::floor(d));
        for (int i = 0; i < steps; ++i) {
            // Dividing by `d` makes each step one unit long. With d = 10.4 there are 10 stamps, 0
            // to 9 units from `from`, and the previous touch itself gets none.
            const Vec2 p = from + (to - from) * (float(i) / d) + shift;
            m_eraser->setPosition(layerToCharacter(p));
            m_eraser->setRotation(float(randomBelow(360)));
            // The eraser is visible just for its own visit, so it draws into the surface but never
            // appears on the screen.
            m_eraser->setVisible(true);
            m_eraser->visit();
            m_eraser->setVisible(false);
        }
    }
    m_paintSurface->end();
}

// Handles one move of the brush or hand: erases along the way, then counts at most one face point.
// Progress therefore depends on how many moves reach a new point, not on the length of a stroke.
void Spa_View::movePaint()
{
    SpaState& s = m_state;
    m_settingPanel->HideSettingPanel();
    // The flag makes the eyes close once per stroke instead of on each move; `finishPainting`
    // clears it.
    if (!s.eyesClosedForStroke) {
        s.eyesClosedForStroke = true;
        closeEye();
    }
    const bool foundation = s.foundation == 1;
    // A tool's state is 1 while it is in use. With neither brush in use, the foundation hand is
    // the one that moves.
    Sprite* tool = s.blueBrush == 1 ? m_blueBrush : s.creamBrush == 1 ? m_creamBrush : m_foundationHand;
    tool->setPosition(m_touch + (foundation ? kFoundationOffset : kBrushOffset));
    paintStroke(m_touch, m_previousTouch, foundation ? kFoundationEraserShift : kBrushEraserShift);

    // The first face point under the eraser's last stamp counts
    const Rect eraser = m_eraser->boundingBox();
    Sprite* contact = nullptr;
    for (Sprite* sample : m_samples) {
        if (sample->boundingBox().intersectsRect(eraser)) {
            contact = sample;
            break;
        }
    }
    if (!contact) return;

    s.toolTouched = true;
    // The first contact of a mask brush builds a fresh mask and surface, so stamps made before it
    // are lost with the old surface. The foundation has no such step here.
    if (s.blueBrush == 1 && !s.blueFirstContact) {
        s.blueFirstContact = true;
        visitRenderTexture();
        s.paintedCount = 0;
        m_towelItems[1]->setOpacity(150);
    } else if (s.creamBrush == 1 && !s.creamFirstContact) {
        s.creamFirstContact = true;
        visitRenderTexture();
        s.paintedCount = 0;
    }
    if (s.creamBrush == 1) m_towelItems[2]->setOpacity(150);
    hideIndication();
    if (foundation) playRub(m_maskSound, "pink mask.mp3", &Spa_View::maskMoveSFX, 0.7f);
    else playRub(m_maskSound, "green mask.mp3", &Spa_View::maskMoveSFX, 1.2f);
    // Parking the point takes it out of the brush's path, so it is not counted twice. This has to
    // follow `visitRenderTexture`, which resets the samples.
    contact->setPosition(kParked);
    // The 33rd counted point finishes the painting.
    if (++s.paintedCount > 32) finishPainting();
}

// Ends painting for whichever tool is in use and sets its state to 2, so it no longer counts as in
// use.
void Spa_View::finishPainting()
{
    SpaState& s = m_state;
    s.eyesClosedForStroke = false;
    m_settingPanel->ShowSettingPanel();
    touchOffFor(kTaskTouchPause);
    s.paintedCount = 0;
    // With the surface moved away the whole mask shows, including the places the brush missed.
    m_paintSurface->setPosition(kParked);
    m_eraser->setPosition(kParked);
    openEye();

    if (s.blueBrush == 1) {
        // The blue mask now covers the face
        finishTask(4);
        playVoice(randomBit() ? "SO REFRESHING .mp3" : "WOW FEELING GOOD .mp3");
        s.blueBrush = 2;
        returnTool(m_blueBrush, m_blueBrushItem);
        m_blueBrushItem->setOpacity(255);
    } else if (s.creamBrush == 1) {
        finishTask(9);
        static constexpr const char* kPraise[3] = {"THIS IS MY FAVORITE .mp3", "WOW .mp3", "FEELING FRESH .mp3"};
        playVoice(kPraise[engine::random() % 3]);
        s.creamBrush = 2;
        returnTool(m_creamBrush, m_creamBrushItem);
        m_creamBrushItem->setOpacity(255);
    } else if (s.foundation == 1) {
        // Once this task is set, applying the foundation again brings no second praise, just the
        // fade of the mask.
        if (!s.tasks[16]) {
            finishTask(17, true, 0.5f);
            playVoice("AHA I LOVE THIS FOUNDATION .mp3");
        }
        s.foundation = 2;
        m_foundationHand->setScale(0);
        m_maskImage->runAction(FadeTo::create(0.5f, 0));
    }
    if (m_maskSound.id) audio().stopEffect(m_maskSound.id);
    m_maskSound = {};
    // The timer goes together with the sound, so it cannot fire after the painting is over.
    unschedule(&Spa_View::maskMoveSFX);
}

// ---- shower -------------------------------------------------------------------------------------

void Spa_View::pickUpShower()
{
    SpaState& s = m_state;
    m_spray->resetSystem();
    // Painting parks the points it counts, and the washes test those same points against the
    // spray, so they are reset before washing starts.
    resetSamples();
    if (s.page == 1) {
        s.bottle = 0;
        m_soapHand->setScale(0);
        parkBottles();
    } else if (s.page == 2) {
        // Clearing the first contact makes the next stroke of this page's brush build a new mask
        // and surface.
        s.blueFirstContact = false;
    } else if (s.page == 4) {
        // As on page 2, the next cream stroke starts from a new surface.
        s.creamFirstContact = false;
    } else if (s.page == 5 && !s.page5FirstShower) {
        // The drops and the hit count are cleared just on the first pick-up, so putting the shower
        // down and taking it again keeps the progress.
        s.page5FirstShower = true;
        hideWaterDrops();
        s.washHits = 0;
    }
    s.shower = true;
}

void Spa_View::moveShower()
{
    SpaState& s = m_state;
    const int wash = washPageIndex();
    // A negative index means that this page has no shower, and it must not reach the item arrays.
    if (wash < 0) return;
    m_showerItems[size_t(wash)]->setScale(0);
    m_spray->setZOrder(999);
    m_showerHead->setZOrder(1000);
    m_showerHead->setScale(1);
    m_showerHead->setPosition(m_touch + kShowerOffset);
    m_spray->setPosition(m_touch + kSprayOffset);
    // Starts the stroke's timers once; `endWashCommon` clears the flag so the next wash can start
    // them again.
    if (!s.showerStroke) {
        s.showerStroke = true;
        scheduleOnce(&Spa_View::showerMoveSFX, 0.1f);
        closeEye();
        m_settingPanel->HideSettingPanel();
        // Nothing is washed at first: `showerMove` comes after a second and starts
        // `changeOpacity`, which does the washing about every 0.15 seconds.
        schedule(&Spa_View::showerMove, 1.0f);
    }

    // The colliders run down the spray
    for (size_t i = 0; i < m_sprayColliders.size(); ++i) {
        Sprite* collider = m_sprayColliders[i];
        if (s.page == 1) {
            collider->setScale(1.6f);
            collider->setPosition(m_touch + kPage1Colliders[i]);
        } else if (i < kMaskColliders.size()) {
            collider->setScale(1.2f);
            collider->setPosition(m_touch + kMaskColliders[i]);
        } else {
            // Off page 1 the spray uses fewer colliders, and the spare ones are parked so that
            // none stays on the face.
            collider->setPosition(kParked);
        }
    }
}

void Spa_View::showerMove(float) { schedule(&Spa_View::changeOpacity, 0.15f); }

void Spa_View::changeOpacity(float)
{
    switch (m_state.page) {
    case 1: washPage1(); break;
    case 2:
    case 4: washMask(); break;
    case 5: washCucumbers(); break;
    default: break;
    }
}

void Spa_View::washPage1()
{
    SpaState& s = m_state;
    std::vector<Node*> washed;
    for (const Sprite* collider : m_sprayColliders) {
        const Rect spray = collider->boundingBox();
        for (SpriteBatchNode* batch : m_bubbleBatches) {
            // Hits are gathered first and removed afterwards, because removing a child while
            // walking the batch's children would upset the loop.
            washed.clear();
            for (const Ptr<Node>& bubble : batch->getChildren())
                if (bubble->boundingBox().intersectsRect(spray)) washed.push_back(bubble.get());
            for (Node* bubble : washed) {
                RemoveChildBubble(bubble);
                if (!s.shower) return;  // that was the last bubble: the wash is over
            }
        }
    }

    // With no bubble on the face, a good long rinse ends the wash too
    const Rect first = m_sprayColliders[0]->boundingBox(), second = m_sprayColliders[1]->boundingBox();
    for (const Sprite* sample : m_samples) {
        // A point under either collider adds one hit per tick. With 10 points in the spray, 150
        // hits take 15 ticks, about 2.25 seconds. Hits also add up while bubbles remain, but
        // cannot end the wash until the bubble count is zero.
        const Rect box = boxInLayer(sample);
        if (box.intersectsRect(first) || box.intersectsRect(second)) ++s.page1ShowerHits;
    }
    if (s.bubbleCount == 0 && s.page1ShowerHits >= 150) endPage1Wash(false);
}

// `counted` is false for a plain rinse, which ends without praise or a finished task. Otherwise
// the praise plays, but task 2 also needs `tasks[0]`.
void Spa_View::endPage1Wash(bool counted)
{
    SpaState& s = m_state;
    s.bubbleCount = s.bubblesWashed = s.page1ShowerHits = 0;
    if (counted) {
        if (s.tasks[0]) {
            m_dirt->setScale(0);
            finishTask(2);
        }
        playVoice(randomBit() ? "REFRESHING SHOWER .mp3" : "I LOVE THE SHOWER .mp3");
    }
    endWashCommon();
}

// One wash tick for the mask pages. Each point in the spray can add a hit for a new water drop and
// another for wearing the mask down, so eight new points on a visible mask give 16 hits and end
// the wash.
void Spa_View::washMask()
{
    SpaState& s = m_state;
    for (size_t i = 0; i < m_samples.size(); ++i) {
        const Rect box = boxInLayer(m_samples[i]);
        bool hit = false;
        for (size_t c = 0; c < kMaskColliders.size(); ++c) hit |= box.intersectsRect(m_sprayColliders[c]->boundingBox());
        if (!hit) continue;
        hideIndication();
        // A drop's visibility doubles as the mark that its point was counted. At z -100 it stays
        // behind the face until `endWashCommon` brings it forward.
        if (i < 16 && !m_waterDrops[i]->isVisible()) {
            ++s.washHits;
            m_waterDrops[i]->setVisible(true);
            m_waterDrops[i]->setZOrder(-100);
            s.towel = 0;
        }
        if (m_maskImage->getScaleX() != 0) {
            // The subtraction is done in `int` and held at 0, since an opacity of 1 less 2 would
            // wrap to 255 as a byte.
            m_maskImage->setOpacity(uint8_t(std::max(0, int(m_maskImage->getOpacity()) - 2)));
            ++s.washHits;
        }
        if (s.washHits > 15) {
            endMaskWash(nullptr);
            // The wash has just parked the colliders and cleared the hits, so the remaining points
            // must not be tested.
            return;
        }
    }
    if (m_maskImage->getScaleX() != 0 && m_maskImage->getOpacity() <= 4) endMaskWash("FEELING FRESH .mp3");
}

// `praise` may be null, in which case one of the two shower lines is picked at random. The spots
// or dots go away only if this page's mask task was done before the wash.
void Spa_View::endMaskWash(const char* praise)
{
    SpaState& s = m_state;
    s.washHits = 0;
    if (s.page == 2 && s.tasks[3]) {
        finishTask(5);
        m_faceDots->setVisible(false);
    } else if (s.page == 4 && s.tasks[8]) {
        finishTask(10);
        m_spots->setVisible(false);
    }
    // Scale 0 is also how `washMask` knows that no mask is left to wear down.
    m_maskImage->setScale(0);
    playVoice(praise ? praise : randomBit() ? "REFRESHING SHOWER .mp3" : "I LOVE THE SHOWER .mp3");
    clearRenderTexture();
    endWashCommon();
}

// One wash tick for page 5. Unlike the mask wash, a point counts just once, when its drop first
// becomes visible, so the slices come off after 11 different points have been hit.
void Spa_View::washCucumbers()
{
    SpaState& s = m_state;
    for (size_t i = 0; i < m_samples.size() && i < 16; ++i) {
        const Rect box = boxInLayer(m_samples[i]);
        bool hit = false;
        for (size_t c = 0; c < kMaskColliders.size(); ++c) hit |= box.intersectsRect(m_sprayColliders[c]->boundingBox());
        if (!hit) continue;
        hideIndication();
        if (m_waterDrops[i]->isVisible()) continue;
        ++s.washHits;
        m_waterDrops[i]->setVisible(true);
        m_waterDrops[i]->setZOrder(-100);
        s.towel = 0;
    }
    if (s.washHits <= 10) return;

    // The slices come off the eyes and new ones wait on the plate
    s.washHits = 0;
    audio().playEffect("Cucumber pick out.mp3");
    for (Sprite* slice : m_cucumbers) slice->runAction(MoveBy::create(0.5f, {0, -1300}));
    if (s.tasks[11]) finishTask(13);
    // Eyes, slices and choice all return to their empty state, with -1 for no slice chosen, so the
    // cucumbers can be used again.
    s.cucumber = false;
    s.leftEyeCovered = s.rightEyeCovered = false;
    s.sliceOnEye = {};
    s.cucumberChosen = -1;
    for (Sprite* slice : m_plateCucumbers) slice->setScale(1);
    openEye();
    playVoice(randomBit() ? "REFRESHING SHOWER .mp3" : "I LOVE THE SHOWER .mp3");
    endWashCommon();
}

// The shared end of every wash: puts the shower away, stops its sound and timers, and leaves the
// face wet for the towel.
void Spa_View::endWashCommon()
{
    SpaState& s = m_state;
    for (Sprite* collider : m_sprayColliders) collider->setPosition(kParked);
    m_spray->stopSystem();
    m_spray->setZOrder(-100);
    m_spray->setPosition(kParked);
    s.shower = false;
    s.showerStroke = false;
    m_settingPanel->ShowSettingPanel();
    if (m_showerSound.id) audio().stopEffect(m_showerSound.id);
    m_showerSound = {};
    unschedule(&Spa_View::showerMoveSFX);
    unschedule(&Spa_View::showerMove);
    // Without this the wash would go on ticking after the shower is back on the panel.
    unschedule(&Spa_View::changeOpacity);
    touchOffFor(kTaskTouchPause);
    // The stroke's end may fall in the pause and never arrive: the eyes open here
    openEye();

    // Shower back on the panel; the towel of this page can dry the face now
    const int wash = washPageIndex();
    m_showerHead->setScale(0);
    if (wash >= 0) {
        m_showerHead->setPosition(m_showerItems[size_t(wash)]->getPosition());
        m_showerItems[size_t(wash)]->setScale(1);
        m_towelItems[size_t(wash)]->setOpacity(255);
    }
    s.towel = 0;

    // Water runs down the face until it is dried
    for (size_t i = 0; i < m_waterDrops.size(); ++i) {
        Sprite* drop = m_waterDrops[i];
        // A drop may still run its loop from an earlier wash, and two loops would move it at once.
        drop->stopAllActions();
        drop->setPosition(s.page == 1 ? kFacePoints[i] : kWaterPoints[i]);
        drop->setOpacity(255);
        drop->setVisible(true);
        drop->setZOrder(10);
        // The wait is drawn once per drop, so the drops run out of step but each keeps its own
        // rhythm: a draw of 0.5 gives a 3 second wait and a 4.5 second cycle. `Place` returns the
        // drop to its start, or it would sink 10 units further each round.
        drop->runAction(RepeatForever::create(Sequence::create(
            DelayTime::create(1.5f + 3 * random01()), Place::create(kWaterPoints[i]), FadeIn::create(0),
            MoveBy::create(1.5f, {0, -10}), FadeOut::create(0))));
    }
}
