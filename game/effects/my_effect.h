// Jelly wobbles for sprites: squash and stretch sequences that end at the design scale.
//
// Each operation builds one sequence and runs it on the sprite; nothing is kept. Scales are
// absolute (multiples of the layout factors `POSX` / `POSY`, except `SimpleJelly`, which uses plain
// 1.2 and 1.0), so the sprite ends at the design scale whatever scale it had. Times in seconds.
#pragma once

#include "engine/sprite.h"

class MyEffect {
public:
    MyEffect() = delete;

    // After `delay`: squash, stretch, one hop in place 25 units high, settle. 5 x `step` long.
    static void BouncingJelly(engine::Sprite* sprite, float step, float delay);
    // At once: squash to 0.4 high in `squash`, spring back (eased back-out) in `springBack`.
    static void SmartJelly(engine::Sprite* sprite, float springBack, float squash);
    // At once: five plain scale steps of `step` each (1.2, 1.0 x 1.2, 1.2 x 1.0, 1.0 x 1.2, 1.0).
    static void SimpleJelly(engine::Sprite* sprite, float step, float ignored);
    // After `delay`: five scale steps of `step` each, the last back to the design scale.
    static void ShakingJelly(engine::Sprite* sprite, float step, float delay);
};
