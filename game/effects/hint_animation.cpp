/*
 * Drives two sprites, a hand and a ring, that are created once in `init` and then reused by every
 * hint. A show call stops the sprite's actions, places it and starts new ones, often two in
 * parallel that handle different properties such as scale and opacity. Hidden sprites are both far
 * away and at opacity 0, so each show sequence has to raise the opacity itself. `init` must have
 * succeeded before any hint is requested, since the sprite pointers are used unchecked.
 */
#include "effects/hint_animation.h"

#include "app/globals.h"

#include "engine/actions.h"

using namespace engine;

namespace {

// Where hidden hint pictures wait.
constexpr Vec2 kFarAway{1000000, 1000000};
constexpr Vec2 kParked{10000, 100000};

// The endless blink of the hand: 1.5 s a cycle.
Ptr<RepeatForever> blinking()
{
    return RepeatForever::create(Sequence::create(FadeIn::create(0.5f), DelayTime::create(0.5f),
                                                  FadeOut::create(0.3f), DelayTime::create(0.2f)));
}

}  // namespace

Ptr<HintAnimation> HintAnimation::create()
{
    Ptr<HintAnimation> layer(new HintAnimation());
    if (!layer->init()) return nullptr;
    return layer;
}

Ptr<Scene> HintAnimation::scene()
{
    Ptr<Scene> scene = Scene::create();
    // If the layer cannot be made, the caller still gets a scene, only an empty one.
    if (Ptr<HintAnimation> layer = create()) scene->addChild(layer);
    return scene;
}

bool HintAnimation::init()
{
    if (!Layer::init()) return false;
    setTouchEnabled(true);

    // Hand, parked out of sight
    Ptr<Sprite> hand = Sprite::create("Hand_indication.png");
    hand->setScale(POSS());
    hand->setPosition(kFarAway);
    // A plain pointer is enough because the layer's child list owns the sprite; it stays valid
    // only while the sprite remains a child.
    m_hand = hand;
    addChild(hand);
    m_hand->setOpacity(0);

    // Ring, parked beside it
    Ptr<Sprite> ring = Sprite::create("Round_indication.png");
    ring->setScale(1.5f * POSS());
    ring->setPosition(kFarAway);
    m_ring = ring;
    addChild(ring);
    m_ring->setOpacity(0);
    return true;
}

void HintAnimation::OneWayHintAnimation(float delay, float fromX, float fromY, float toX, float toY,
                                        int times, int moveSeconds)
{
    // Only x is shifted: with a layout factor of 1, a slide from x = 200 starts with the picture
    // at 250.
    const float offset = kFingertipOffset * POSX();
    const Vec2 from{fromX + offset, fromY}, to{toX + offset, toY};

    m_hand->setFlipX(false);
    m_hand->stopAllActions();
    m_hand->setRotation(float(m_rotation));
    m_hand->setPosition(from);
    // An earlier slide stopped between its `Hide` and `Show` leaves the hand invisible, and this
    // brings it back.
    m_hand->runAction(Sequence::create(DelayTime::create(delay), Show::create()));

    // The hand is hidden before the zero-time move, so its jump back is not seen. One round takes
    // `moveSeconds` + 0.2 s: three rounds of 2 s last 6.6 s, after which the hand stays visible at
    // the first point.
    Ptr<Sequence> slide = Sequence::create(MoveTo::create(float(moveSeconds), to), Hide::create(),
                                           MoveTo::create(0, from), DelayTime::create(0.2f), Show::create());
    // The zero-length fade sets full opacity, which is 0 after `init` or `HideHint`.
    m_hand->runAction(Sequence::create(DelayTime::create(delay), FadeIn::create(0),
                                       Repeat::create(slide, static_cast<unsigned>(times))));
}

void HintAnimation::TwoWayHintAnimation(float delay, float fromX, float fromY, float toX, float toY,
                                        int times, int moveSeconds)
{
    // The points are used as given here, without the fingertip offset of the one-way slide.
    const Vec2 from{fromX, fromY}, to{toX, toY};

    m_hand->stopAllActions();
    m_hand->setRotation(float(m_rotation));
    m_hand->setVisible(true);
    m_hand->setPosition(from);

    Ptr<Sequence> slide = Sequence::create(MoveTo::create(float(moveSeconds), to),
                                           MoveTo::create(float(moveSeconds), from));
    m_hand->runAction(Sequence::create(DelayTime::create(delay), FadeIn::create(0),
                                       Repeat::create(slide, static_cast<unsigned>(times))));
}

void HintAnimation::HideHint()
{
    // Stopping comes first, as a move or fade still running would overwrite the parked position
    // and opacity on the next tick.
    m_hand->stopAllActions();
    m_hand->setPosition(kParked);
    m_hand->setOpacity(0);
}

void HintAnimation::BlinkHint(Vec2 point)
{
    m_hand->stopAllActions();
    m_hand->setVisible(true);
    m_hand->setPosition(point);
    m_hand->runAction(blinking());
}

void HintAnimation::BlinkHint(Vec2 point, float delay)
{
    // At scale 0 until the delay has passed, blinking meanwhile unseen.
    m_hand->setScale(0);
    m_hand->stopAllActions();
    // Runs beside the blink without conflict, one changing scale and the other opacity. The
    // blink's cycle counts from the call: after a delay of 2 s the hand appears 0.5 s into the
    // second cycle, fully lit.
    m_hand->runAction(Sequence::create(DelayTime::create(delay), ScaleTo::create(0, POSX(), POSY())));
    m_hand->setVisible(true);
    m_hand->setPosition(point);
    m_hand->runAction(blinking());
}

void HintAnimation::RoundHint(Vec2 point, float delay)
{
    const float s = POSS();
    m_ring->setScale(0);
    m_ring->stopAllActions();
    m_ring->setZOrder(100000);
    m_ring->runAction(Sequence::create(DelayTime::create(delay), FadeTo::create(0.01f, 255), ScaleTo::create(0, s)));
    m_ring->setRotation(float(m_rotation));
    m_ring->setVisible(true);
    m_ring->setPosition(point);
    // The pulse also runs from the call, not from the end of the delay; a ring that was hidden
    // stays unseen meanwhile because its opacity is 0 until the `FadeTo`. A cycle takes 1.02 s.
    m_ring->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(0.5f, 0.8f * s), DelayTime::create(0.01f),
                                                             ScaleTo::create(0.5f, 1.5f * s),
                                                             DelayTime::create(0.01f))));
}

void HintAnimation::HideRoundHint()
{
    m_ring->stopAllActions();
    m_ring->setPosition(kParked);
    m_ring->setOpacity(0);
}
