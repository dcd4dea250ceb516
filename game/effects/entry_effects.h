// Canned movements for buttons, panels and pictures: fly in from a screen edge with a springy
// overshoot, fly out with a wind-up, pulse, shake, wobble like jelly.
//
// `EntryEffects::EntryAction(node, duration, delay, effect)` builds one sequence of engine actions
// from the node's position at the call and runs it on the node; nothing is kept. Targets are
// absolute: entries end exactly where the node stood, pulses and jelly at the design scale (not
// the scale the node had). `effect` is the number of an `ActionEffects` value; 12 or more (or a
// negative number) does nothing. The short forms pass 0 for the missing duration and delay.
//
//     EntryEffects::EntryAction(button, 0.2f, 0, PressPulse);
//     EntryEffects::EntryAction(item, 0.5f, 2.0f, EnterFromBottom);
#pragma once

#include "engine/menu.h"
#include "engine/node.h"
#include "engine/sprite.h"

// The numbering is part of the interface: callers pass the value.
enum ActionEffects {
    EnterFromTop = 0,
    EnterFromBottom = 1,
    EnterFromLeft = 2,
    EnterFromRight = 3,
    ExitToTop = 4,
    ExitToBottom = 5,
    ExitToLeft = 6,
    ExitToRight = 7,
    PressPulse = 8,
    SwellPulse = 9,
    Shake = 10,
    Jelly = 11,
};

class EntryEffects {
public:
    EntryEffects() = delete;

    // Durations and delays in seconds.
    static void EntryAction(engine::Sprite* node, float duration, float delay, int effect);
    static void EntryAction(engine::Sprite* node, float duration, int effect);
    static void EntryAction(engine::Sprite* node, int effect);
    static void EntryAction(engine::MenuItem* node, float duration, float delay, int effect);
    static void EntryAction(engine::MenuItem* node, float duration, int effect);
    static void EntryAction(engine::MenuItem* node, int effect);
    static void EntryAction(engine::Menu* node, float duration, float delay, int effect);
    static void EntryAction(engine::Menu* node, float duration, int effect);
    static void EntryAction(engine::Menu* node, int effect);

    // Each step of the shake lasts this long; the whole shake 16 steps.
    static constexpr float kShakeStep = 0.03f;
    static constexpr int kShakeSteps = 16;

private:
    static void run(engine::Node* node, float duration, float delay, int effect);
};
