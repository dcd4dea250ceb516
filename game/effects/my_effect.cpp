/*
 * Each wobble ignores a null sprite, reads the layout factors at the call and runs a chain of
 * absolute scale steps. Earlier actions are not stopped, so a wobble started during another
 * competes with it for the sprite's scale.
 */
#include "effects/my_effect.h"

#include "app/globals.h"

#include "engine/actions.h"

using namespace engine;

void MyEffect::BouncingJelly(Sprite* sprite, float step, float delay)
{
    if (!sprite) return;
    const float sx = POSX(), sy = POSY();
    // The hop counts as two steps: with `step` 0.1 and `delay` 0.3 the whole takes 0.3 + 0.5 = 0.8
    // s. Its zero displacement brings the sprite back to where it took off.
    sprite->runAction(Sequence::create(DelayTime::create(delay), ScaleTo::create(step, 1.2f * sx, 0.9f * sy),
                                       ScaleTo::create(step, 0.85f * sx, sy),
                                       JumpBy::create(2 * step, Vec2{0, 0}, 25 * sy, 1),
                                       ScaleTo::create(step, sx, sy)));
}

void MyEffect::SmartJelly(Sprite* sprite, float springBack, float squash)
{
    if (!sprite) return;
    const float sx = POSX(), sy = POSY();
    // The squash runs first although its time is the last parameter: passing 0.3, 0.1 squashes for
    // 0.1 s, then springs back for 0.3 s.
    sprite->runAction(Sequence::create(ScaleTo::create(squash, sx, 0.4f * sy),
                                       EaseBackOut::create(ScaleTo::create(springBack, sx, sy))));
}

void MyEffect::SimpleJelly(Sprite* sprite, float step, float /*ignored*/)
{
    if (!sprite) return;
    sprite->runAction(Sequence::create(ScaleTo::create(step, 1.2f), ScaleTo::create(step, 1.0f, 1.2f),
                                       ScaleTo::create(step, 1.2f, 1.0f), ScaleTo::create(step, 1.0f, 1.2f),
                                       ScaleTo::create(step, 1.0f)));
}

void MyEffect::ShakingJelly(Sprite* sprite, float step, float delay)
{
    if (!sprite) return;
    const float sx = POSX(), sy = POSY(), s = POSS();
    sprite->runAction(Sequence::create(DelayTime::create(delay), ScaleTo::create(step, 1.2f * s),
                                       ScaleTo::create(step, sx, 1.2f * sy), ScaleTo::create(step, 1.2f * sx, sy),
                                       ScaleTo::create(step, sx, 1.2f * sy), ScaleTo::create(step, s)));
}
