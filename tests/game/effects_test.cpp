// Entry and jelly effects, the custom actions, the hint hand and the completion bursts, driven
// frame by frame on a running scene.
#include "engine_fixture.h"

#include "effects/custom_actions.h"
#include "effects/entry_effects.h"
#include "effects/hint_animation.h"
#include "effects/my_effect.h"
#include "effects/particle_setup.h"

#include "engine/actions.h"
#include "engine/particles.h"
#include "engine/sprite.h"

#include <functional>

using namespace engine;
using game_test::kSlack;

namespace {

// Runs entry effects, jelly effects, custom actions, bursts and the hint hand on nodes of a
// running scene, and checks position, scale, opacity, picture and number of running actions as
// frames pass. A test first puts its node in the scene, then starts the effect, then advances time
// with the fixture's frame runner. Timed ends are mostly bracketed: one check about kSlack before
// the expected moment and one about kSlack after it. Sounds are checked through the trace events
// gathered in the fixture's sink, which add up over a whole test, so later counts include earlier
// sounds.
class EffectsTest : public game_test::EngineFixture {
protected:
    // The scene's child list keeps the sprite alive once the local Ptr goes, so the returned raw
    // pointer must not be used after the sprite is removed from the scene.
    Sprite* addSprite(Vec2 at = {300, 400})
    {
        Ptr<Sprite> sprite = Sprite::create();
        sprite->setPosition(at);
        Sprite* raw = sprite;
        scene->addChild(sprite);
        return raw;
    }
};

// Both checks are non-fatal, so one failure reports x and y together. The failure points at this
// helper, which is why loops over cases add a trace naming the row.
void expectNear(Vec2 actual, Vec2 expected, float tolerance = 0.01f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST_F(EffectsTest, UnknownEffectValuesLeaveTheNodeAlone)
{
    for (int effect : {12, 13, 100, -1}) {
        Sprite* sprite = addSprite();
        // A scale other than the layout factor of 1 makes a stray reset to the design scale show
        // up as a failure.
        sprite->setScale(2);
        EntryEffects::EntryAction(sprite, 0.5f, 0.5f, effect);
        EXPECT_EQ(sprite->numberOfRunningActions(), 0u) << effect;
        run(1);
        expectNear(sprite->getPosition(), {300, 400});
        EXPECT_FLOAT_EQ(sprite->getScaleX(), 2) << effect;
    }
}

// Every edge effect: where the node is right after the call, during the delay, and at the end.
TEST_F(EffectsTest, EntriesJumpOutAtOnceAndSpringBackExitsLeaveByOneScreen)
{
    struct Case {
        int effect;
        Vec2 atCall;   // offset from the start right after the call
        Vec2 atEnd;    // offset from the start when done
    };
    // The offsets are one design frame, 768 wide and 1024 high, with y growing upwards.
    // EnterFromLeft thus jumps from x 300 to -468 and comes back, while ExitToLeft stays at 300
    // during the delay and ends at -468.
    const Case cases[] = {
        {EnterFromTop, {0, 1024}, {0, 0}},    {EnterFromBottom, {0, -1024}, {0, 0}},
        {EnterFromLeft, {-768, 0}, {0, 0}},   {EnterFromRight, {768, 0}, {0, 0}},
        {ExitToTop, {0, 0}, {0, 1024}},       {ExitToBottom, {0, 0}, {0, -1024}},
        {ExitToLeft, {0, 0}, {-768, 0}},      {ExitToRight, {0, 0}, {768, 0}},
    };
    const Vec2 start{300, 400};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Sprite* sprite = addSprite(start);
        EntryEffects::EntryAction(sprite, 0.5f, 2.0f, c.effect);
        expectNear(sprite->getPosition(), start + c.atCall);
        // Runs 118 of the 120 delay frames. The next run adds 34, which ends at frame 152, two
        // past the 150 that the 2.0 s delay and 0.5 s move take.
        run(2.0 - kSlack);
        expectNear(sprite->getPosition(), start + c.atCall);   // still waiting
        run(0.5 + 2 * kSlack);
        expectNear(sprite->getPosition(), start + c.atEnd);
        EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    }
}

TEST_F(EffectsTest, ShortestFormsTakeNoTimeButShakeStillTakesItsSteps)
{
    Sprite* entering = addSprite();
    EntryEffects::EntryAction(entering, EnterFromLeft);
    Sprite* pulsing = addSprite();
    // Starting at 2 makes the final scale of 1 proof that the pulse ran to its end even with no
    // time given.
    pulsing->setScale(2);
    EntryEffects::EntryAction(pulsing, PressPulse);
    Sprite* shaking = addSprite();
    EntryEffects::EntryAction(shaking, Shake);
    run(kSlack);
    expectNear(entering->getPosition(), {300, 400});
    EXPECT_FLOAT_EQ(pulsing->getScaleX(), 1);
    EXPECT_EQ(pulsing->numberOfRunningActions(), 0u);
    EXPECT_EQ(shaking->numberOfRunningActions(), 1u);
    // 25 more frames make 27 in all, or 0.45 s, just short of the 0.48 s the shake lasts. The 4
    // frames after that reach 31 and pass its end.
    run(0.48 - 2 * kSlack);
    EXPECT_EQ(shaking->numberOfRunningActions(), 1u);
    run(2 * kSlack);
    EXPECT_EQ(shaking->numberOfRunningActions(), 0u);
}

// Pulses and wobbles end at the design scale, not at the scale the node had, and take the time
// their steps add up to (Jelly ignores its delay; SimpleJelly its second number).
TEST_F(EffectsTest, PulsesAndJelliesEndAtTheDesignScaleOnTime)
{
    // Layout factors of 2, so the design scale differs from the plain 1.0.
    My_ScreenSize = Size{1536, 2048};
    struct Case {
        const char* name;
        // A callable lets each row use its own entry point and argument order.
        std::function<void(Sprite*)> start;
        double seconds;
        float endScale;
    };
    // The expected 2 is the layout factor 1536 / 768 = 2048 / 1024, and SimpleJelly is the one row
    // that ends at 1 instead. The ignored numbers, 5.0 for Jelly and 9.0 for SimpleJelly, far
    // exceed the expected times, so waiting them out would leave an action running at the last
    // check.
    const Case cases[] = {
        {"PressPulse", [](Sprite* s) { EntryEffects::EntryAction(s, 0.2f, 0.1f, PressPulse); }, 0.5, 2},
        {"SwellPulse", [](Sprite* s) { EntryEffects::EntryAction(s, 0.2f, 0.1f, SwellPulse); }, 0.5, 2},
        {"Jelly", [](Sprite* s) { EntryEffects::EntryAction(s, 0.2f, 5.0f, Jelly); }, 1.0, 2},
        {"BouncingJelly", [](Sprite* s) { MyEffect::BouncingJelly(s, 0.1f, 0.3f); }, 0.8, 2},
        {"SmartJelly", [](Sprite* s) { MyEffect::SmartJelly(s, 0.3f, 0.2f); }, 0.5, 2},
        {"SimpleJelly", [](Sprite* s) { MyEffect::SimpleJelly(s, 0.1f, 9.0f); }, 0.5, 1},
        {"ShakingJelly", [](Sprite* s) { MyEffect::ShakingJelly(s, 0.1f, 0.1f); }, 0.6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = addSprite();
        // 4 matches neither expected end scale, so an effect that only returned to the scale it
        // found would fail.
        sprite->setScale(4);
        c.start(sprite);
        run(c.seconds - kSlack);
        EXPECT_EQ(sprite->numberOfRunningActions(), 1u);
        run(2 * kSlack);
        EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
        EXPECT_FLOAT_EQ(sprite->getScaleX(), c.endScale);
        EXPECT_FLOAT_EQ(sprite->getScaleY(), c.endScale);
        expectNear(sprite->getPosition(), {300, 400});   // the bounce hops in place
    }
}

TEST_F(EffectsTest, ShakeCancelsARunningPulseAndEndsWhereItStarted)
{
    Sprite* sprite = addSprite();
    EntryEffects::EntryAction(sprite, 1.0f, 0, SwellPulse);
    // An unrelated move that would last 5 s. If the shake left it running, the sprite would drift
    // about 14 units further during the shake and both the count and the position check would
    // fail.
    sprite->runAction(MoveBy::create(5, Vec2{100, 0}));
    run(0.5);
    // Taken in mid-flight, because the shake must end where the sprite was when it was called, not
    // at the place it was added.
    const Vec2 at = sprite->getPosition();
    const float scale = sprite->getScaleX();
    EntryEffects::EntryAction(sprite, 3.0f, 0.2f, Shake);   // the duration is not used
    run(0.2 + 0.48 + kSlack);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    expectNear(sprite->getPosition(), at);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), scale);   // the pulse went no further
}

// ---- Custom actions ----

TEST_F(EffectsTest, SoundActionStopsItsSoundWhenCutShortOrFinished)
{
    // Cut short by stopping the node's actions, and by removing the node.
    for (bool byRemoval : {false, true}) {
        SCOPED_TRACE(byRemoval);
        Sprite* sprite = addSprite();
        // 20 s is far longer than the test runs, so a stop event here can only come from the cut.
        // Holding the action in a Ptr keeps its id readable after the node has dropped it.
        Ptr<SoundAction> voice = SoundAction::create("voice line.mp3", 20);
        // The sound sits inside a sequence, so stopping the outer action has to reach the step in
        // progress, here half a second into the sound.
        sprite->runAction(Sequence::create(DelayTime::create(0.5f), voice));
        run(1);
        ASSERT_NE(voice->getID(), 0u);
        EXPECT_EQ(sink.where("effect", {{"op", "play"}, {"file", "voice line.mp3"}, {"id", voice->getID()}}).size(), 1u);
        EXPECT_TRUE(sink.where("effect", {{"op", "stop"}, {"id", voice->getID()}}).empty());
        // No frame runs between the cut and the check, so the stop has to be sent within the call
        // itself, and exactly once.
        if (byRemoval)
            sprite->removeFromParent();
        else
            sprite->stopAllActions();
        EXPECT_EQ(sink.where("effect", {{"op", "stop"}, {"id", voice->getID()}}).size(), 1u);
    }

    // Finished: the sound ends with the step, 2 s after it started.
    Sprite* sprite = addSprite();
    Ptr<SoundAction> voice = SoundAction::create("voice line.mp3", 2);
    sprite->runAction(voice);
    run(2 - kSlack);
    EXPECT_TRUE(sink.where("effect", {{"op", "stop"}, {"id", voice->getID()}}).empty());
    run(2 * kSlack);
    EXPECT_EQ(sink.where("effect", {{"op", "stop"}, {"id", voice->getID()}}).size(), 1u);

    // Copies keep the file and the length.
    Ptr<SoundAction> copy = actionAs<SoundAction>(voice->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getFileName(), "voice line.mp3");
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    // The original has played and has an id, but its copy starts at 0 and so does not share the
    // original's sound.
    EXPECT_EQ(copy->getID(), 0u);
}

TEST_F(EffectsTest, ImageChangeSwapsThePictureAfterItsTimeEvenWhenTheSequenceIsStopped)
{
    // The sizes differ so that the content height, 10 before and 30 after, shows the sprite took
    // over the new picture's size as well as its name.
    writePicture("before.png", 10, 10);
    writePicture("after.png", 20, 30);
    Ptr<Sprite> owned = Sprite::create("before.png");
    Sprite* sprite = owned;
    scene->addChild(owned);
    Action* sequence = sprite->runAction(Sequence::create(ImageChange::create("after.png", 2), DelayTime::create(5)));
    run(1);
    // Stopped at 1 s, halfway through the 2 s change. The picture must still swap on time, so the
    // pending change does not depend on the sequence that started it.
    sprite->stopAction(sequence);   // the sequence, not the change it started
    run(1 - kSlack);
    EXPECT_EQ(sprite->pictureName(), "before.png");
    // Shown from the moment the duration has passed, not one frame delay later.
    run(2 * kSlack);
    EXPECT_EQ(sprite->pictureName(), "after.png");
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 30);
}

TEST_F(EffectsTest, ZorderChangeAndTheNameOnlyImageChangeTakeNoTime)
{
    writePicture("after.png", 20, 30);
    Sprite* sprite = addSprite();
    uint64_t reachedAt = 0;
    sprite->runAction(Sequence::create(ZorderChange::create(7), ImageChange::create("after.png"),
                                       CallFunc::create([&] { reachedAt = director().getFrameCount(); })));
    // Read after the sequence is started but before a frame has run. Reaching the callback at
    // frame + 1 means both steps before it finished within the first frame.
    const uint64_t frame = director().getFrameCount();
    run(kSlack);
    EXPECT_EQ(reachedAt, frame + 1);
    EXPECT_EQ(sprite->getZOrder(), 7);
    // Despite its name, this getter returns the z order passed to create.
    EXPECT_EQ(ZorderChange::create(7)->getFileName(), 7u);
    EXPECT_FLOAT_EQ(ImageChange::create("after.png")->getDuration(), 0);
    // The sequence moves on at once, but the new picture is only looked for after 8 more frames.
    run(0.1 + kSlack);
    EXPECT_EQ(sprite->pictureName(), "after.png");
}

// ---- Completion bursts ----

std::vector<ParticleSystem*> bursts(const Node& layer)
{
    std::vector<ParticleSystem*> found;
    // Looks at direct children only and keeps their order, which the tests rely on when they take
    // the last entry as the newest burst. The pointers stay owned by the layer.
    for (const Ptr<Node>& child : layer.getChildren())
        if (auto* system = dynamic_cast<ParticleSystem*>(child.get())) found.push_back(system);
    return found;
}

TEST_F(EffectsTest, TwoPendingBurstRequestsGiveOneBurstWithTheLatestRequest)
{
    Ptr<ParticleSetup> layer = ParticleSetup::create();
    scene->addChild(layer);
    layer->ResetParticle(true, {100, 100}, 0.5f);
    run(0.2);
    layer->ResetParticle(false, {200, 300}, 0.5f);
    // The first request was due at 0.5 s and the second at 0.2 + 0.5 = 0.7 s. This run ends at
    // about 0.73 s, so a first request that had not been dropped would already have added a second
    // burst.
    run(0.5 + kSlack);
    ASSERT_EQ(bursts(*layer).size(), 1u);
    ParticleSystem* burst = bursts(*layer)[0];
    EXPECT_EQ(burst->fileName(), "toolComplete.plist");
    expectNear(burst->getPosition(), {200, 300});
    EXPECT_EQ(burst->getZOrder(), 10000000);
    // The total of one play, together with the file check below, shows that the replaced request
    // made no sound either.
    EXPECT_EQ(sink.where("effect", {{"op", "play"}}).size(), 1u);
    EXPECT_EQ(sink.where("effect", {{"op", "play"}, {"file", "particle 1.mp3"}}).size(), 1u);
    // Two more seconds show that no late burst follows and that the finished one is still a child
    // of the layer.
    run(2);
    EXPECT_EQ(bursts(*layer).size(), 1u);
}

TEST_F(EffectsTest, PhaseBurstsIgnoreThePointAndTheQuietVariantStopsTheSounds)
{
    Ptr<ParticleSetup> layer = ParticleSetup::create();
    scene->addChild(layer);
    layer->ResetParticle(true, {10, 10}, 0.5f);
    run(0.5 - kSlack);
    EXPECT_TRUE(bursts(*layer).empty());
    run(2 * kSlack);
    ASSERT_EQ(bursts(*layer).size(), 1u);
    EXPECT_EQ(bursts(*layer)[0]->fileName(), "PhaseCompleteParticle.plist");
    expectNear(bursts(*layer)[0]->getPosition(), {512, 384});
    EXPECT_EQ(sink.where("effect", {{"op", "play"}, {"file", "particle 2.mp3"}}).size(), 1u);

    layer->ResetParticle1(true, {10, 10}, 0);
    layer->ResetParticle1(false, {50, 60}, 0);   // replaces the pending request
    run(kSlack);
    ASSERT_EQ(bursts(*layer).size(), 2u);
    EXPECT_EQ(bursts(*layer)[1]->getZOrder(), 10000);
    expectNear(bursts(*layer)[1]->getPosition(), {50, 60});
    EXPECT_EQ(sink.where("effect", {{"op", "play"}}).size(), 1u);   // silent tool burst

    layer->ResetParticle1(true, {10, 10}, 0);
    run(kSlack);
    EXPECT_EQ(bursts(*layer).back()->getZOrder(), 100000);
    // The phase form of this variant sends one stop for all sounds and plays none, so the play
    // count stays at the 1 left by the first burst.
    EXPECT_EQ(sink.where("effect", {{"op", "stop_all"}}).size(), 1u);
    EXPECT_EQ(sink.where("effect", {{"op", "play"}}).size(), 1u);
}

// ---- Hint hand ----

TEST_F(EffectsTest, EndlessHintRunsUntilHiddenAndTheDelayedBlinkStaysUnseen)
{
    Ptr<HintAnimation> hint = HintAnimation::create();
    scene->addChild(hint);
    Sprite* hand = hint->getHand();
    EXPECT_EQ(hand->getOpacity(), 0);

    hint->OneWayHintAnimation(2.5f, 278, 22, 399, 780, -1, 2);
    // The hand is placed at once, before the delay, 50 to the right of the given start x: 278 + 50
    // = 328.
    expectNear(hand->getPosition(), {328, 22});
    run(2.5 + 1 + kSlack);   // halfway through the first slide
    EXPECT_EQ(hand->getOpacity(), 255);
    EXPECT_TRUE(hand->isVisible());
    // Halfway from 22 to 780 is 401. At a steady 379 units a second the 2 slack frames add about
    // 13, which the tolerance of 20 covers.
    EXPECT_NEAR(hand->getPositionY(), 401, 20);
    // With -1 as the repeat count the slide must still be going after 100 s, and only HideHint
    // ends it.
    run(100);
    EXPECT_GT(hand->numberOfRunningActions(), 0u);
    hint->HideHint();
    EXPECT_EQ(hand->numberOfRunningActions(), 0u);
    expectNear(hand->getPosition(), {10000, 100000});
    EXPECT_EQ(hand->getOpacity(), 0);

    hint->BlinkHint({200, 200}, 3);
    // While the blink waits out its 3 s delay the hand is kept unseen by a scale of 0, which
    // returns to 1 when the blink starts.
    EXPECT_FLOAT_EQ(hand->getScaleX(), 0);
    run(3 - kSlack);
    EXPECT_FLOAT_EQ(hand->getScaleX(), 0);
    run(2 * kSlack);
    EXPECT_FLOAT_EQ(hand->getScaleX(), 1);
    expectNear(hand->getPosition(), {200, 200});
    // One blink cycle is 1.5 s: in 0.5 s, held 0.5 s, out 0.3 s, then 0.2 s unseen.
    run(1.4 - kSlack);
    // Now 178 + 4 + 82 = 264 frames, or 4.4 s, after the call. That is 1.4 s into the first cycle,
    // inside the unseen stretch from 1.3 to 1.5 s, and the running action shows the blink has not
    // ended.
    EXPECT_EQ(hand->getOpacity(), 0);
    EXPECT_GT(hand->numberOfRunningActions(), 0u);
}

}  // namespace
