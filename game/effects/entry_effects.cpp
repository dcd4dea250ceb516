/*
 * Turns an effect number into one action sequence on a node. The public overloads differ only in
 * node type and in which times they fill with 0; all of them end in `run`, which reads the node's
 * position and the layout scale once and builds absolute targets from them. Apart from the shake,
 * no effect stops actions already running on the node, so a second effect started too early runs
 * alongside the first.
 */
#include "effects/entry_effects.h"

#include "app/globals.h"

#include "engine/actions.h"

#include <array>

namespace {

using engine::Vec2;

// Offsets of the shake's sixteen steps from the position at the call; the last returns to it.
constexpr std::array<Vec2, EntryEffects::kShakeSteps> kShakeOffsets = {{
    {3, 3}, {0, -4}, {-5, 0}, {3, 1}, {3, 3}, {0, -5}, {-5, 0}, {3, 3},
    {0, -4}, {-5, 0}, {3, 3}, {3, 3}, {0, -4}, {-5, 0}, {3, 3}, {0, 0},
}};

}  // namespace

void EntryEffects::EntryAction(engine::Sprite* node, float duration, float delay, int effect)
{
    run(node, duration, delay, effect);
}
// The single time given here is the duration, not the delay.
void EntryEffects::EntryAction(engine::Sprite* node, float duration, int effect)
{
    run(node, duration, 0, effect);
}
// With both times 0 an entry, exit or pulse is over at once, but a shake still takes 16 x 0.03 =
// 0.48 s because it uses its own step time.
void EntryEffects::EntryAction(engine::Sprite* node, int effect) { run(node, 0, 0, effect); }
void EntryEffects::EntryAction(engine::MenuItem* node, float duration, float delay, int effect)
{
    run(node, duration, delay, effect);
}
void EntryEffects::EntryAction(engine::MenuItem* node, float duration, int effect)
{
    run(node, duration, 0, effect);
}
void EntryEffects::EntryAction(engine::MenuItem* node, int effect) { run(node, 0, 0, effect); }
void EntryEffects::EntryAction(engine::Menu* node, float duration, float delay, int effect)
{
    run(node, duration, delay, effect);
}
void EntryEffects::EntryAction(engine::Menu* node, float duration, int effect)
{
    run(node, duration, 0, effect);
}
void EntryEffects::EntryAction(engine::Menu* node, int effect) { run(node, 0, 0, effect); }

void EntryEffects::run(engine::Node* node, float duration, float delay, int effect)
{
    using namespace engine;
    // The range check leans on the first and last enumerators, so an effect numbered above `Jelly`
    // is ignored until this line changes too.
    if (!node || effect < EnterFromTop || effect > Jelly) return;

    // This is the point entries return to and exits are measured from. Call while the node is at
    // rest: in mid-flight, the passing position would become the new goal.
    const Vec2 at = node->getPosition();
    const float w = My_ScreenSize.width, h = My_ScreenSize.height;
    const float s = POSS();

    // Entries put the node one screen away at once, so it stays out of sight during the delay.
    auto enterFrom = [&](Vec2 away) {
        // For example, with a screen height of 800 a node at y = 300 entering from the top jumps
        // to 1100, waits, then moves back to 300.
        node->setPosition(at + away);
        node->runAction(Sequence::create(DelayTime::create(delay),
                                         EaseElasticOut::create(MoveTo::create(duration, at), 1.0f)));
    };
    auto exitTo = [&](Vec2 away) {
        // The node stays in place during the delay and is neither hidden nor removed afterwards,
        // so a later entry would take the off-screen spot as its home.
        node->runAction(Sequence::create(DelayTime::create(delay),
                                         EaseBackIn::create(MoveTo::create(duration, at + away))));
    };
    auto pulse = [&](float factor) {
        // Each half lasts `duration`. With a layout scale of 2, the press pulse goes to 1.6 and
        // back to 2.
        node->runAction(Sequence::create(DelayTime::create(delay), ScaleTo::create(duration, factor * s),
                                         ScaleTo::create(duration, s)));
    };

    switch (effect) {
    case EnterFromTop: enterFrom({0, h}); break;
    case EnterFromBottom: enterFrom({0, -h}); break;
    case EnterFromLeft: enterFrom({-w, 0}); break;
    case EnterFromRight: enterFrom({w, 0}); break;
    case ExitToTop: exitTo({0, h}); break;
    case ExitToBottom: exitTo({0, -h}); break;
    case ExitToLeft: exitTo({-w, 0}); break;
    case ExitToRight: exitTo({w, 0}); break;
    case PressPulse: pulse(0.8f); break;
    case SwellPulse: pulse(1.1f); break;
    case Shake: {
        // A shake replaces whatever the node was doing, so it always ends where it started.
        node->stopAllActions();
        std::vector<Ptr<FiniteTimeAction>> steps{DelayTime::create(delay)};
        // Every offset is added to `at`, not to the step before, so errors cannot add up: a node
        // at (100, 50) goes to (103, 53), (100, 46), (95, 50) and so on until (100, 50).
        for (Vec2 offset : kShakeOffsets) steps.push_back(MoveTo::create(kShakeStep, at + offset));
        node->runAction(Sequence::create(steps));
        break;
    }
    // Five steps of `duration` each, so a value of 0.2 makes the whole wobble last 1 s.
    case Jelly:
        // The jelly wobble starts at once: the delay is not used.
        node->runAction(Sequence::create(
            ScaleTo::create(duration, 1.2f * s, s), ScaleTo::create(duration, s, 1.2f * s),
            ScaleTo::create(duration, 1.2f * s, s), ScaleTo::create(duration, s, 1.2f * s),
            ScaleTo::create(duration, s)));
        break;
    }
}
