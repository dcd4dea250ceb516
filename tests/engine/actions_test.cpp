// Actions: start values read at start, easing curves, rotation the short way, composites and
// their timing, unsigned repeat counts, stop() on every way an action can end, frame animations.
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/sprite.h"

#include <climits>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Gives a test a current director, a running scene and one plain node in it, so that actions
// advance through whole frames as they do in the game. Tests that need more nodes add them to
// `scene`.
class ActionsTest : public ::testing::Test {
protected:
    ActionsTest()
    {
        // The director is made current before any scene or node exists; the destructor undoes this
        // in the opposite order.
        Director::setCurrent(&director);
        scene = Scene::create();
        director.runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
    ~ActionsTest() override
    {
        director.end();
        // The director is a member and is destroyed soon after this body, so the current director
        // is cleared here to leave no pointer to it.
        Director::setCurrent(nullptr);
    }

    // The frame counts in these tests take a frame as 1/60 s, so 60 frames are one second and 6
    // frames are 0.1 s.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            director.runFrame();
    }
    // Runs frames until the node has no running action; the number of frames, or -1 after `limit`.
    int framesUntilIdle(Node& target, int limit = 10000)
    {
        // A frame runs before the check, so the smallest result is 1, even for an action that
        // takes no time. All actions on the node count, so one left over from an earlier step
        // would keep the loop going.
        for (int i = 1; i <= limit; ++i) {
            director.runFrame();
            if (target.numberOfRunningActions() == 0)
                return i;
        }
        return -1;
    }

    // Declared first and therefore destroyed last, after the references to the node and the scene
    // are released.
    Director director;
    Ptr<Scene> scene;
    Ptr<Node> node;
};

// What a custom action subclassing the interval action sees.
struct ProbeLog {
    // The counts live outside the action, so a test can still read them once the action has ended
    // and been released.
    int starts = 0, updates = 0, stops = 0;
    // Progress runs from 0 to 1, so -1 shows that no update has come yet.
    float lastT = -1;
};

// An action that changes nothing on its node and only counts its calls. The log is held by
// reference and has to outlive the probe and its clones.
class Probe : public ActionInterval {
public:
    static Ptr<Probe> create(float seconds, ProbeLog& log)
    {
        return Ptr<Probe>(new Probe(seconds, log));
    }
    void startWithTarget(Node* target) override
    {
        ActionInterval::startWithTarget(target);
        ++m_log.starts;
    }
    void update(float t) override
    {
        ++m_log.updates;
        m_log.lastT = t;
    }
    void stop() override
    {
        ++m_log.stops;
        ActionInterval::stop();
    }
    // The clone writes to the same log, so calls on a copy are counted together with those on the
    // probe it came from.
    Ptr<Action> clone() const override { return create(m_duration, m_log); }

private:
    Probe(float seconds, ProbeLog& log) : ActionInterval(seconds), m_log(log) {}
    ProbeLog& m_log;
};

float normalisedRotation(const Node& n)
{
    float r = std::fmod(n.getRotation(), 360.0f);
    // fmod keeps the sign of the angle, so a negative remainder is moved up by one turn: 810 gives
    // 90, and -10 gives 350.
    return r < 0 ? r + 360.0f : r;
}

// ---- "To" and "By" actions ----------------------------------------------------------------------

enum class Prop { X, Y, ScaleX, ScaleY, Rotation, Turn, SkewX, SkewY, Opacity, Green };

// Rotation and Turn set the same value; they differ in getProp, which reads Rotation as it is and
// Turn folded into one circle. That lets a case choose between checking the raw angle and checking
// the direction only.
void setProp(Node& n, Prop p, float v)
{
    switch (p) {
    case Prop::X:
        // The other coordinate is set to 0, so a case with a start of 5 for Y begins at (0, 5).
        n.setPosition(v, 0);
        break;
    case Prop::Y:
        n.setPosition(0, v);
        break;
    case Prop::ScaleX:
        n.setScaleX(v);
        break;
    case Prop::ScaleY:
        n.setScaleY(v);
        break;
    case Prop::Rotation:
    case Prop::Turn:
        n.setRotation(v);
        break;
    case Prop::SkewX:
        n.setSkewX(v);
        break;
    case Prop::SkewY:
        n.setSkewY(v);
        break;
    case Prop::Opacity:
        // The cast needs a value from 0 to 255, which the start values in the table keep to.
        n.setOpacity(uint8_t(v));
        break;
    case Prop::Green:
        // Red and blue stay at 200 and are not read back; a tint is judged by green alone.
        n.setColor({200, uint8_t(v), 200});
        break;
    }
}

float getProp(const Node& n, Prop p)
{
    switch (p) {
    case Prop::X:
        return n.getPositionX();
    case Prop::Y:
        return n.getPositionY();
    case Prop::ScaleX:
        return n.getScaleX();
    case Prop::ScaleY:
        return n.getScaleY();
    case Prop::Rotation:
        return n.getRotation();
    case Prop::Turn:
        return normalisedRotation(n);
    case Prop::SkewX:
        return n.getSkewX();
    case Prop::SkewY:
        return n.getSkewY();
    case Prop::Opacity:
        return n.getOpacity();
    case Prop::Green:
        return n.getColor().g;
    }
    // Each listed Prop returns inside the switch; this gives the function a result on the
    // remaining path.
    return 0;
}

} // namespace

// Drives each action by hand, without a director: startWithTarget reads the start value, and
// update takes the progress from 0 to 1, not seconds.
TEST(ActionValues, StartIsReadAtStartAndEndIsExact)
{
    // Each action is made first; the node gets its start value afterwards, before the start.
    struct Case {
        const char* name;
        Ptr<FiniteTimeAction> action;
        Prop prop;
        // The value set before the start, then those expected at progress 0.5 and 1.
        float start, half, end;
    };
    // "To" cases head for a fixed value and "By" cases add to the start: from 20, MoveTo 100
    // passes 60 and ends at 100, while MoveBy 100 passes 70 and ends at 120. From 10 to 350
    // degrees the short way is -20, so the middle is 0. A start of 810 counts as 90, so the way to
    // 0 passes 45. Two jumps in one second touch the ground at half time, so the height is back at
    // 5. TintBy reaches 200 + 100 = 300 and is held at 255.
    const std::vector<Case> cases = {
        {"MoveTo", MoveTo::create(1, {100, 0}), Prop::X, 20, 60, 100},
        {"MoveBy", MoveBy::create(1, {100, 0}), Prop::X, 20, 70, 120},
        {"JumpTo x", JumpTo::create(1, {100, 0}, 50, 1), Prop::X, 20, 60, 100},
        {"JumpTo y", JumpTo::create(1, {100, 0}, 50, 1), Prop::Y, 0, 50, 0},
        {"JumpBy in place", JumpBy::create(1, {0, 0}, 25, 2), Prop::Y, 5, 5, 5},
        {"ScaleTo", ScaleTo::create(1, 2), Prop::ScaleX, 1.5f, 1.75f, 2},
        {"ScaleTo x,y", ScaleTo::create(1, 2, 3), Prop::ScaleY, 1, 2, 3},
        {"ScaleBy", ScaleBy::create(1, 2), Prop::ScaleY, 1.5f, 2.25f, 3},
        {"RotateTo 10 to 350 short way", RotateTo::create(1, 350), Prop::Turn, 10, 0, 350},
        {"RotateTo 350 to 10 short way", RotateTo::create(1, 10), Prop::Turn, 350, 0, 10},
        {"RotateTo from 810", RotateTo::create(1, 0), Prop::Turn, 810, 45, 0},
        {"RotateTo lands on the angle", RotateTo::create(1, -90), Prop::Rotation, 0, -45, -90},
        {"RotateBy", RotateBy::create(1, 720), Prop::Rotation, 10, 370, 730},
        {"SkewTo", SkewTo::create(1, 20, 0), Prop::SkewX, 10, 15, 20},
        {"SkewBy", SkewBy::create(1, 0, 10), Prop::SkewY, 10, 15, 20},
        {"FadeTo", FadeTo::create(1, 55), Prop::Opacity, 155, 105, 55},
        {"FadeIn", FadeIn::create(1), Prop::Opacity, 55, 155, 255},
        {"FadeOut", FadeOut::create(1), Prop::Opacity, 200, 100, 0},
        {"TintTo", TintTo::create(1, 0, 100, 200), Prop::Green, 200, 150, 100},
        {"TintBy clamps", TintBy::create(1, 0, 100, 0), Prop::Green, 200, 250, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<Node> n = Node::create();
        setProp(*n, c.prop, c.start);
        c.action->startWithTarget(n);
        c.action->update(0.5f);
        // Opacity and colour are whole numbers, so the halfway value gets a tolerance of 1. The
        // end value below has to match to float precision.
        EXPECT_NEAR(getProp(*n, c.prop), c.half, 1.0f);
        c.action->update(1.0f);
        EXPECT_FLOAT_EQ(getProp(*n, c.prop), c.end);
    }
}

// Applies a sequence of four "By" actions and then its reverse to the same node, which has to
// bring position, scale and rotation back to where they were.
TEST(ActionValues, ReversedByActionsUndoThemselves)
{
    Ptr<Node> n = Node::create();
    n->setPosition(10, 20);
    n->setScale(2);
    n->setRotation(30);
    // Forward, x goes 10, 60, 67 and y goes 20, 15; the scale goes from 2 to 8 and the rotation
    // from 30 to 130. MoveBy and JumpBy both change x, so the reverse has to undo the two of them.
    Ptr<Sequence> there =
        Sequence::create(MoveBy::create(1, {50, -5}), ScaleBy::create(1, 4),
                         RotateBy::create(1, 100), JumpBy::create(1, {7, 0}, 9, 2));
    Ptr<FiniteTimeAction> back = there->reverse();
    // Four members of one second each; reversing keeps the total.
    EXPECT_FLOAT_EQ(back->getDuration(), 4);
    for (FiniteTimeAction* action : {static_cast<FiniteTimeAction*>(there.get()), back.get()}) {
        action->startWithTarget(n);
        // One update goes straight to the end, so the sequence itself has to start and complete
        // every member that this single step passes over.
        action->update(1);
        action->stop();
    }
    EXPECT_NEAR(n->getPositionX(), 10, 1e-4);
    EXPECT_NEAR(n->getPositionY(), 20, 1e-4);
    EXPECT_NEAR(n->getScale(), 2, 1e-5);
    EXPECT_NEAR(n->getRotation(), 30, 1e-4);
}

// ---- Easing -------------------------------------------------------------------------------------

TEST(Easing, CurvesAtKeyTimes)
{
    using namespace easing;
    struct Case {
        const char* name;
        std::function<float(float)> curve;
        float t, expected;
    };
    // Values can be worked out by hand. "In" with rate 3 at 0.5 is 0.5 cubed, 0.125; "out" with
    // rate 2 is the square root of 0.5. An "in-out" curve plays the "in" curve at half size in its
    // first half: at 0.25 with rate 2 that is 0.5 * 0.5 squared, 0.125. Bounce in mirrors bounce
    // out: 1 - 0.765625 = 0.234375. The last case adds four in-out curves, each 0.5 at the middle,
    // to 2.
    const std::vector<Case> cases = {
        {"in rate 2", [](float t) { return powerIn(t, 2); }, 0.5f, 0.25f},
        {"in rate 3", [](float t) { return powerIn(t, 3); }, 0.5f, 0.125f},
        {"out rate 2", [](float t) { return powerOut(t, 2); }, 0.5f, 0.70710678f},
        {"in-out rate 2 first half", [](float t) { return powerInOut(t, 2); }, 0.25f, 0.125f},
        {"in-out rate 2 second half", [](float t) { return powerInOut(t, 2); }, 0.75f, 0.875f},
        {"sine in", sineIn, 0.5f, 0.29289322f},
        {"sine out", sineOut, 0.5f, 0.70710678f},
        {"sine in-out", sineInOut, 0.25f, 0.14644661f},
        {"exponential in", exponentialIn, 0.5f, 0.03125f},
        {"exponential out", exponentialOut, 0.5f, 0.96875f},
        {"exponential in-out", exponentialInOut, 0.25f, 0.015625f},
        {"back in dips below 0", backIn, 0.5f, -0.0876975f},
        {"back out passes 1", backOut, 0.5f, 1.0876975f},
        {"back in-out", backInOut, 0.25f, -0.0996818f},
        {"elastic in", [](float t) { return elasticIn(t); }, 0.5f, -0.015625f},
        {"elastic out", [](float t) { return elasticOut(t); }, 0.5f, 1.015625f},
        {"elastic out period 1", [](float t) { return elasticOut(t, 1.0f); }, 0.5f, 1.03125f},
        {"bounce out", bounceOut, 0.5f, 0.765625f},
        {"bounce in", bounceIn, 0.5f, 0.234375f},
        {"bounce in-out", bounceInOut, 0.25f, 0.1171875f},
        {"bounce out last arc", bounceOut, 0.9f, 0.988125f},
        {"in-out curves meet at half",
         [](float t) { return sineInOut(t) + backInOut(t) + bounceInOut(t) + exponentialInOut(t); },
         0.5f, 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve(c.t), c.expected, 1e-4f) << c.name;

    // Every curve starts exactly at 0 and ends exactly at 1, so eased "To" actions land on target.
    const std::vector<std::function<float(float)>> all = {[](float t) { return powerIn(t, 2.5f); },
                                                          [](float t) { return powerOut(t, 2.5f); },
                                                          [](float t) { return powerInOut(t, 0); },
                                                          sineIn,
                                                          sineOut,
                                                          sineInOut,
                                                          exponentialIn,
                                                          exponentialOut,
                                                          exponentialInOut,
                                                          backIn,
                                                          backOut,
                                                          backInOut,
                                                          [](float t) { return elasticIn(t); },
                                                          [](float t) { return elasticOut(t, 0); },
                                                          [](float t) { return elasticInOut(t); },
                                                          bounceIn,
                                                          bounceOut,
                                                          bounceInOut};
    // The list includes a power rate of 0 and an elastic period of 0, so the exact ends and the
    // finite values between them have to hold for those settings too.
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i](0.0f), 0.0f) << "curve " << i;
        EXPECT_EQ(all[i](1.0f), 1.0f) << "curve " << i;
        // Values outside 0 to 1 are fine here, as back and elastic curves pass both ends; only
        // infinity and NaN fail.
        for (float t = 0.05f; t < 1; t += 0.05f)
            EXPECT_TRUE(std::isfinite(all[i](t))) << "curve " << i << " t " << t;
    }
}

// Runs an eased move through the director, then a version of no length, and at last steps one by
// hand to see the overshoot between start and end.
TEST_F(ActionsTest, EasedMovesOvershootAndLandOnTarget)
{
    node->setPosition(0, 0);
    node->runAction(EaseBackOut::create(MoveTo::create(1, {100, 0})));
    float highest = 0;
    // One second is 60 frames; rounding of the summed frame times may shift the end by a frame or
    // so, hence the tolerance of 2.
    int n = framesUntilIdle(*node);
    EXPECT_NEAR(n, 60, 2);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);

    // An elastic entry of duration 0 jumps straight to its place (the shortest effect forms).
    node->setPosition(-768, 0);
    node->runAction(Sequence::create(DelayTime::create(0),
                                     EaseElasticOut::create(MoveTo::create(0, {0, 0}), 1.0f)));
    // The sequence lasts zero seconds in total, so this one frame has to pass the delay, put the
    // node at x = 0 and drop the action.
    frames(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // The overshoot itself.
    Ptr<Node> probe = Node::create();
    // Stepped by hand on a node outside the scene, so the sample points do not depend on frames.
    // At t = 0.5 the curve gives 1.0876975, about x = 108.8, which is above the bound of 105
    // below.
    Ptr<FiniteTimeAction> eased = EaseBackOut::create(MoveTo::create(1, {100, 0}));
    eased->startWithTarget(probe);
    for (float t = 0; t <= 1; t += 0.05f) {
        eased->update(t);
        highest = std::max(highest, probe->getPositionX());
    }
    EXPECT_GT(highest, 105);
    // Reverse and clone keep the wrapper's kind and length.
    setLogEnabled(false); // a "To" action has no reverse of its own
    EXPECT_FLOAT_EQ(eased->reverse()->getDuration(), 1);
    // The reverse swaps "out" for "in", while the clone below keeps "out".
    EXPECT_NE(dynamic_cast<EaseBackIn*>(eased->reverse().get()), nullptr);
    EXPECT_NE(dynamic_cast<EaseBackOut*>(eased->clone().get()), nullptr);
    // The switch holds for later tests as well. An EXPECT that fails carries on to this line; an
    // ASSERT placed above it would return early and leave the log off.
    setLogEnabled(true);
}

TEST_F(ActionsTest, EachEaseReversedPlaysTheMatchingCurveBackwards)
{
    // Reversed, an "in" wrapper plays the matching "out" curve (and the other way round), an
    // "in-out" wrapper its own curve, each with the rate or period it was made with, over the
    // wrapped action reversed. The rate and period are not the defaults, so a reverse that made
    // a fresh wrapper with default settings shows.
    using namespace easing;
    using Make = std::function<Ptr<FiniteTimeAction>(Ptr<ActionInterval>)>;
    // The lambdas in the table hold these two by reference, so both have to stay in scope while
    // the cases run.
    const float rate = 3, period = 0.45f;
    struct Case {
        const char* name;
        Make make;
        // The curve that the reversed wrapper should follow, not the one it was made with.
        std::function<float(float)> reversed;
    };
    const std::vector<Case> cases = {
        {"in", [&](auto a) { return Ptr<FiniteTimeAction>(EaseIn::create(a, rate)); },
         [&](float t) { return powerOut(t, rate); }},
        {"out", [&](auto a) { return Ptr<FiniteTimeAction>(EaseOut::create(a, rate)); },
         [&](float t) { return powerIn(t, rate); }},
        {"in-out", [&](auto a) { return Ptr<FiniteTimeAction>(EaseInOut::create(a, rate)); },
         [&](float t) { return powerInOut(t, rate); }},
        {"sine in", [](auto a) { return Ptr<FiniteTimeAction>(EaseSineIn::create(a)); }, sineOut},
        {"sine out", [](auto a) { return Ptr<FiniteTimeAction>(EaseSineOut::create(a)); }, sineIn},
        {"sine in-out", [](auto a) { return Ptr<FiniteTimeAction>(EaseSineInOut::create(a)); }, sineInOut},
        {"exponential in", [](auto a) { return Ptr<FiniteTimeAction>(EaseExponentialIn::create(a)); }, exponentialOut},
        {"exponential out", [](auto a) { return Ptr<FiniteTimeAction>(EaseExponentialOut::create(a)); }, exponentialIn},
        {"exponential in-out", [](auto a) { return Ptr<FiniteTimeAction>(EaseExponentialInOut::create(a)); },
         exponentialInOut},
        {"back in", [](auto a) { return Ptr<FiniteTimeAction>(EaseBackIn::create(a)); }, backOut},
        {"back out", [](auto a) { return Ptr<FiniteTimeAction>(EaseBackOut::create(a)); }, backIn},
        {"back in-out", [](auto a) { return Ptr<FiniteTimeAction>(EaseBackInOut::create(a)); }, backInOut},
        {"elastic in", [&](auto a) { return Ptr<FiniteTimeAction>(EaseElasticIn::create(a, period)); },
         [&](float t) { return elasticOut(t, period); }},
        {"elastic out", [&](auto a) { return Ptr<FiniteTimeAction>(EaseElasticOut::create(a, period)); },
         [&](float t) { return elasticIn(t, period); }},
        {"elastic in-out", [&](auto a) { return Ptr<FiniteTimeAction>(EaseElasticInOut::create(a, period)); },
         [&](float t) { return elasticInOut(t, period); }},
        {"bounce in", [](auto a) { return Ptr<FiniteTimeAction>(EaseBounceIn::create(a)); }, bounceOut},
        {"bounce out", [](auto a) { return Ptr<FiniteTimeAction>(EaseBounceOut::create(a)); }, bounceIn},
        {"bounce in-out", [](auto a) { return Ptr<FiniteTimeAction>(EaseBounceInOut::create(a)); }, bounceInOut},
    };
    for (const Case& c : cases) {
        Ptr<FiniteTimeAction> reversed = c.make(MoveBy::create(2, {100, 0}))->reverse();
        // The lines below use the pointer, so a null result ends the test here instead of
        // crashing.
        ASSERT_TRUE(reversed) << c.name;
        EXPECT_FLOAT_EQ(reversed->getDuration(), 2) << c.name;
        Ptr<Node> probe = Node::create();
        // The wrapped move of +100 becomes -100 when reversed, so starting at x = 100 it should
        // end at 0. The y of 50 must not change.
        probe->setPosition(100, 50);
        reversed->startWithTarget(probe);
        for (float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f}) {
            reversed->update(t);
            // For "in" with rate 3 at t = 0.5, the expected curve is "out": 0.5 to the power 1/3
            // is about 0.794, so x is about 20.6. Had the wrapper kept its "in" curve, x would be
            // 87.5.
            EXPECT_NEAR(probe->getPositionX(), 100 - 100 * c.reversed(t), 1e-3) << c.name << " t " << t;
            EXPECT_FLOAT_EQ(probe->getPositionY(), 50) << c.name;
        }
    }
}

// ---- Timing in frames ---------------------------------------------------------------------------

TEST_F(ActionsTest, IntervalsEndWhenTheirTimeHasAccumulated)
{
    std::vector<Ptr<FiniteTimeAction>> moves;
    // Each move lasts 1.8 frames. Together they take 0.48 s, or 28.8 frames, so the time left over
    // from one member has to count for the next. If each move were rounded up to two whole frames,
    // the sum would be 32, outside the tolerance.
    for (int i = 0; i < 16; ++i)
        moves.push_back(MoveTo::create(0.03f, {float(i), 0}));
    struct Case {
        const char* name;
        Ptr<Action> action;
        int frames;
    };
    // Frames are seconds times 60: 0.5 + 0.25 s gives 45, a spawn takes its longest member, 0.6 s
    // or 36, and three rounds of 0.2 s also give 36. Actions without length expect 1, the least
    // that framesUntilIdle can return.
    const std::vector<Case> cases = {
        {"move 1 s", MoveBy::create(1, {10, 0}), 60},
        {"delay 0.5 s", DelayTime::create(0.5f), 30},
        {"sequence 0.5 + 0.25 + instants",
         Sequence::create(DelayTime::create(0.5f), Hide::create(), ScaleTo::create(0.25f, 2),
                          Show::create()),
         45},
        {"spawn lasts the longest", Spawn::create(DelayTime::create(0.2f), FadeOut::create(0.6f)),
         36},
        {"repeat 3 x 0.2 s", Repeat::create(RotateBy::create(0.2f, 10), 3), 36},
        {"sixteen 0.03 s moves", Sequence::create(moves), 29},
        {"sequence of instants takes zero time",
         Sequence::create(Hide::create(), Place::create({1, 1}), Show::create()), 1},
        {"repeat 0 times", Repeat::create(MoveBy::create(1, {1, 0}), 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<Node> n = Node::create();
        scene->addChild(n);
        n->runAction(c.action);
        // The action counts as running from the call on, before a frame has passed, and this holds
        // for those of zero length too.
        EXPECT_EQ(n->numberOfRunningActions(), 1u);
        EXPECT_NEAR(framesUntilIdle(*n), c.frames, 2);
    }
}

// Follows a sequence with instant members at both ends: those at the head act together in the
// first frame, and the one at the tail waits for the move.
TEST_F(ActionsTest, InstantAtTheHeadActsInTheFirstFrame)
{
    node->setPosition(0, 0);
    int calls = 0;
    node->runAction(Sequence::create(Place::create({5, 6}), CallFunc::create([&] { ++calls; }),
                                     MoveBy::create(1, {10, 0}), Hide::create()));
    EXPECT_EQ(node->getPositionX(), 0); // nothing before the first frame
    frames(1);
    // The move may already have used part of this frame, at most 10/60 or about 0.17, so x is near
    // 5 but need not be exactly 5.
    EXPECT_NEAR(node->getPositionX(), 5, 0.5f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(node->isVisible());
    framesUntilIdle(*node);
    // The move adds 10 to the 5 that Place set, not to the 0 the node had when the sequence was
    // made.
    EXPECT_FLOAT_EQ(node->getPositionX(), 15);
    EXPECT_FALSE(node->isVisible());
    // Still one call: reaching the end of the sequence does not repeat the members at its head.
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, SequenceMembersStartWhenReached)
{
    // The second move reads its start where the first one ended, not where the node was at the
    // start of the sequence; the zero-length custom step acts when the sequence reaches it.
    ProbeLog zero;
    node->setPosition(0, 0);
    node->runAction(Sequence::create(MoveTo::create(0.5f, {100, 0}), Probe::create(0, zero),
                                     MoveBy::create(0.5f, {0, 50})));
    // 15 frames are 0.25 s, halfway through the first move, so the probe behind it must not have
    // started.
    frames(15);
    EXPECT_EQ(zero.starts, 0);
    framesUntilIdle(*node);
    EXPECT_EQ(zero.starts, 1);
    EXPECT_EQ(zero.stops, 1);
    // A step of no length still gets its final update at progress 1, so an action that writes its
    // end value there takes effect.
    EXPECT_FLOAT_EQ(zero.lastT, 1);
    // x stays at 100 because the second move only adds to y, starting from where the first one
    // ended.
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_FLOAT_EQ(node->getPositionY(), 50);
}

TEST_F(ActionsTest, RepeatCountIsUnsigned)
{
    // Three rounds of a delay and a callback: exactly three calls, then nothing.
    int calls = 0;
    // Three rounds of 0.1 s are 18 frames. The callback has no length and sits at the end of its
    // round, so the last call has to happen before the repeat counts as done.
    node->runAction(Repeat::create(
        Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; })), 3));
    EXPECT_NEAR(framesUntilIdle(*node), 18, 2);
    EXPECT_EQ(calls, 3);

    // A count given as -1 becomes the largest unsigned count: practically endless.
    Ptr<Repeat> endless = Repeat::create(MoveBy::create(0.1f, {1, 0}), static_cast<unsigned>(-1));
    EXPECT_EQ(endless->getTimes(), UINT_MAX);
    node->setPosition(0, 0);
    node->runAction(endless);
    // 600 frames are ten seconds, or 100 rounds of 0.1 s, and each round moves x by 1. Time left
    // over at the end of a round has to carry into the next one for x to arrive near 100.
    frames(600);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_NEAR(node->getPositionX(), 100, 0.5f);
    // The last round may end just before or just after the last frame, so 99 to 101 rounds are
    // accepted.
    EXPECT_NEAR(endless->getCompleted(), 100u, 1u);

    // "To" actions read their start again in every round.
    node->stopAllActions();
    node->setScale(1);
    // Each round goes to 2, halves to 1 and triples to 3. The second round begins at 3 and runs
    // through the same values, so the result is 3 again. The last member has no length and still
    // has to act in both rounds.
    node->runAction(
        Repeat::create(Sequence::create(ScaleTo::create(0.1f, 2), ScaleBy::create(0.1f, 0.5f),
                                        ScaleBy::create(0, 3)),
                       2));
    framesUntilIdle(*node);
    EXPECT_FLOAT_EQ(node->getScale(), 3);

    // An endless count of a zero-length action does not hang a frame.
    setLogEnabled(false);
    node->runAction(Repeat::create(Place::create({1, 1}), UINT_MAX));
    // The repeat has to give up within one frame instead of working through UINT_MAX rounds.
    EXPECT_EQ(framesUntilIdle(*node), 1);
    setLogEnabled(true);
}

TEST_F(ActionsTest, RepeatForeverKeepsTheFrameClock)
{
    node->setScale(1);
    node->setRotation(0);
    // One cycle lasts a second: the scale doubles and halves back, then the node turns by 90
    // degrees. Scale errors would multiply from cycle to cycle, so a scale of 1 at the end checks
    // each cycle.
    node->runAction(RepeatForever::create(Sequence::create(
        ScaleBy::create(0.25f, 2), ScaleBy::create(0.25f, 0.5f), RotateBy::create(0.5f, 90))));
    frames(600); // ten seconds: ten whole cycles
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_NEAR(node->getScale(), 1, 1e-3);
    // Ten turns of 90 degrees, read without folding. One frame lost in each of the first nine
    // cycles would leave the last turn 0.15 s short, which is 27 degrees.
    EXPECT_NEAR(node->getRotation(), 900, 1.0f);

    // A zero-length action repeated forever plays once a frame.
    int calls = 0;
    node->stopAllActions();
    node->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    // The action neither ends nor runs more than once within a frame, so ten frames give ten
    // calls.
    frames(10);
    EXPECT_EQ(calls, 10);
}

// ---- stop() -------------------------------------------------------------------------------------

TEST_F(ActionsTest, StopIsCalledOnceHoweverTheActionEnds)
{
    using Wrap = std::function<Ptr<Action>(Ptr<Probe>)>;
    // Each entry builds the action to run around the probe it is given; "bare" hands the probe
    // over unchanged.
    const std::vector<std::pair<const char*, Wrap>> wraps = {
        {"bare", [](Ptr<Probe> p) { return Ptr<Action>(p); }},
        {"sequence",
         [](Ptr<Probe> p) {
             // The delay comes first, so here the probe starts only after 0.1 s. Hide, behind the
             // probe, is a member that the early end leaves unreached.
             return Ptr<Action>(Sequence::create(DelayTime::create(0.1f), p, Hide::create()));
         }},
        {"spawn",
         [](Ptr<Probe> p) { return Ptr<Action>(Spawn::create(p, DelayTime::create(0.1f))); }},
        {"repeat", [](Ptr<Probe> p) { return Ptr<Action>(Repeat::create(p, 2)); }},
        {"forever", [](Ptr<Probe> p) { return Ptr<Action>(RepeatForever::create(p)); }},
        {"eased", [](Ptr<Probe> p) { return Ptr<Action>(EaseSineInOut::create(p)); }},
    };
    using End = std::function<void(Node&, Action*)>;
    // Each entry ends the action in its own way; those that do not need the pointer find the
    // action through the node or by tag 7.
    const std::vector<std::pair<const char*, End>> ends = {
        {"stopAction", [](Node& n, Action* a) { n.stopAction(a); }},
        {"stopActionByTag", [](Node& n, Action*) { n.stopActionByTag(7); }},
        {"stopAllActions", [](Node& n, Action*) { n.stopAllActions(); }},
        {"removed with cleanup", [](Node& n, Action*) { n.removeFromParentAndCleanup(true); }},
        {"parent removed with cleanup",
         [](Node& n, Action*) { n.getParent()->removeFromParentAndCleanup(true); }},
    };
    for (const auto& [wrapName, wrap] : wraps) {
        for (const auto& [endName, end] : ends) {
            SCOPED_TRACE(std::string(wrapName) + " / " + endName);
            // A parent of its own for each pair, so that the last way of ending can remove it
            // without touching the scene.
            Ptr<Node> parent = Node::create();
            Ptr<Node> n = Node::create();
            parent->addChild(n);
            scene->addChild(parent);
            ProbeLog log;
            Action* action = n->runAction(wrap(Probe::create(1, log)));
            action->setTag(7);
            // 12 frames are 0.2 s. The probe lasts one second, so the repeating wrappers are still
            // in their first round, and the start count is 1 for every wrapper.
            frames(12); // the probe is running (a sequence reaches it after 0.1 s)
            EXPECT_EQ(log.starts, 1);
            end(*n, action);
            // Checked before another frame runs: the stop has to happen inside the ending call.
            EXPECT_EQ(log.stops, 1);
            EXPECT_EQ(n->numberOfRunningActions(), 0u);
            // Two more frames would show a second stop that comes late, when the director next
            // goes through its actions.
            frames(2);
            EXPECT_EQ(log.stops, 1);
        }
        // Finishing on its own counts the same.
        SCOPED_TRACE(std::string(wrapName) + " / finished");
        // An endless action does not become idle, so the wait below would run to its limit.
        if (std::string(wrapName) == "forever")
            continue;
        Ptr<Node> n = Node::create();
        scene->addChild(n);
        ProbeLog log;
        n->runAction(wrap(Probe::create(0.5f, log)));
        framesUntilIdle(*n);
        // Compared with the starts and not with 1, because the repeat runs the probe twice: two
        // starts, two stops. The next check rules out a match of zero with zero.
        EXPECT_EQ(log.stops, log.starts);
        EXPECT_GE(log.starts, 1);
        EXPECT_FLOAT_EQ(log.lastT, 1);
    }
}

// Covers callbacks that end their own action while it is still being stepped. The composites
// around the callback have to return without starting or stepping a further member.
TEST_F(ActionsTest, CallbacksMayRemoveTheirOwnNode)
{
    // Removing the node from a callback ends the sequence at once; later members never run.
    ProbeLog later;
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    Node* seen = nullptr;
    n->runAction(Sequence::create(DelayTime::create(0.1f),
                                  CallFuncN::create([&](Node* self) { seen = self; }),
                                  RemoveSelf::create(), Probe::create(1, later)));
    // 10 frames are about 0.17 s, past the delay of 0.1 s, so both the callback and the removal
    // have happened. `n` holds a reference, so the node can still be read after it has left the
    // scene.
    frames(10);
    EXPECT_EQ(seen, n.get());
    EXPECT_EQ(n->getParent(), nullptr);
    EXPECT_EQ(later.starts, 0);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);

    // Stopping every action of the node from a callback inside a repeat inside a spawn.
    ProbeLog sibling;
    // After 0.1 s the callback stops everything on the node, the spawn it is running inside
    // included. The repeat must not begin its other four rounds, and the probe beside it must be
    // stopped once.
    node->runAction(Spawn::create(
        Probe::create(1, sibling),
        Repeat::create(Sequence::create(DelayTime::create(0.1f),
                                        CallFunc::create([&] { node->stopAllActions(); })),
                       5)));
    frames(10);
    EXPECT_EQ(sibling.stops, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // A member function as a callback.
    struct Counter {
        int n = 0;
        void bump() { ++n; }
    } counter;
    // The action is given the address of a local object, so the frame has to run while `counter`
    // is in scope.
    node->runAction(CallFunc::create(&counter, &Counter::bump));
    frames(1);
    EXPECT_EQ(counter.n, 1);
}

// ---- Blink, flip and visibility -----------------------------------------------------------------

TEST_F(ActionsTest, BlinkLeavesVisibilityAsItWas)
{
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        node->setVisible(visible);
        node->runAction(Blink::create(1, 5));
        int toggles = 0;
        bool last = node->isVisible();
        // 59 frames stop just short of the full second, so the blink is still under way while the
        // changes are counted.
        for (int i = 0; i < 59; ++i) {
            frames(1);
            if (node->isVisible() != last)
                ++toggles;
            last = node->isVisible();
        }
        // These are lower bounds. Five blinks of a visible node, each off and on again, make ten
        // changes; the last one can fall at the end of the action, outside the counted frames,
        // which leaves nine.
        EXPECT_GE(toggles, visible ? 9 : 5);
        // Lets the first blink finish before the next begins; otherwise the second would take its
        // starting visibility from the middle of a blink.
        framesUntilIdle(*node);
        EXPECT_EQ(node->isVisible(), visible);

        // Stopped while hidden, it is shown again (if it was visible at the start).
        node->runAction(Blink::create(1, 2));
        frames(5);
        node->stopAllActions();
        // In the hidden round the node has to stay hidden: stopping restores the state from the
        // start and does not simply show the node.
        EXPECT_EQ(node->isVisible(), visible);
    }
}

// Steps instant actions by hand. A step of zero seconds is enough for one to act and to report
// that it is done.
TEST(InstantActions, FlipsAndVisibility)
{
    Ptr<Sprite> sprite = Sprite::create();
    for (Ptr<FiniteTimeAction> action :
         {Ptr<FiniteTimeAction>(FlipX::create(true)), Ptr<FiniteTimeAction>(FlipY::create(true)),
          Ptr<FiniteTimeAction>(Hide::create())}) {
        action->startWithTarget(sprite);
        action->step(0);
        EXPECT_TRUE(action->isDone());
    }
    EXPECT_TRUE(sprite->isFlipX());
    EXPECT_TRUE(sprite->isFlipY());
    EXPECT_FALSE(sprite->isVisible());
    // The reverse of a flip to true is a flip to false, and the reverse of Hide shows the node.
    // Both undo what the first loop left on the same sprite.
    for (Ptr<FiniteTimeAction> action :
         {FlipX::create(true)->reverse(), Hide::create()->reverse()}) {
        action->startWithTarget(sprite);
        action->step(0);
    }
    EXPECT_FALSE(sprite->isFlipX());
    EXPECT_TRUE(sprite->isVisible());
    // On a plain node a flip does nothing (and does not crash).
    Ptr<Node> plain = Node::create();
    Ptr<FiniteTimeAction> flip = FlipX::create(true);
    flip->startWithTarget(plain);
    // No check follows; it is enough that the step returns.
    flip->step(0);
}

// ---- Frame animations ---------------------------------------------------------------------------

TEST_F(ActionsTest, AnimateShowsFramesInTurnAndRestoresOrNot)
{
    // Makes a square picture with the given side, so the width of the sprite tells which picture
    // it shows.
    auto texture = [](int side) { return Texture::create(Image(side, side)); };
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore" : "keep");
        Ptr<Sprite> sprite = Sprite::createWithTexture(texture(10));
        scene->addChild(sprite);
        Ptr<Animation> animation = Animation::create({texture(1), texture(2), texture(3)}, 0.1f);
        // Decides whether the sprite goes back to its 10-pixel picture at the end or keeps the
        // last one, 3 pixels wide.
        animation->setRestoreOriginalFrame(restore);
        Ptr<Animate> animate = Animate::create(animation);
        EXPECT_NEAR(animate->getDuration(), 0.3f, 1e-6);
        sprite->runAction(animate);
        std::vector<float> widths;
        // Three pictures of 0.1 s each are 0.3 s, or 18 frames, so one width is noted for every
        // frame of the animation.
        for (int i = 0; i < 18; ++i) {
            frames(1);
            widths.push_back(sprite->getContentSize().width);
        }
        // widths[i] is seen after i + 1 frames of 1/60 s; each picture is shown for 0.1 s.
        EXPECT_EQ(widths[0], 1); // the first picture shows at once
        // The indexes keep clear of the changes at 6 and 12 frames: index 3 is about 0.07 s, index
        // 6 about 0.12 s and index 13 about 0.23 s, which fall in the first, second and third
        // picture.
        EXPECT_EQ(widths[3], 1);
        EXPECT_EQ(widths[6], 2);
        EXPECT_EQ(widths[13], 3);
        framesUntilIdle(*sprite);
        EXPECT_EQ(sprite->getContentSize().width, restore ? 10 : 3);
    }

    // A missing frame shows nothing for its time; the animation carries on.
    Ptr<Sprite> sprite = Sprite::createWithTexture(texture(10));
    scene->addChild(sprite);
    Ptr<Animation> gappy = Animation::create({texture(1), nullptr, texture(3)}, 0.1f);
    // Reversed, the order is 3, nothing, 1, so the gap stays in the middle.
    sprite->runAction(Animate::create(gappy)->reverse());
    frames(3);
    EXPECT_EQ(sprite->getContentSize().width, 3);
    // Nine frames in all are 0.15 s, the middle of the gap; a picture that is missing gives the
    // sprite a width of 0.
    frames(6);
    EXPECT_EQ(sprite->getContentSize().width, 0);
    framesUntilIdle(*sprite);
    // Restoring was not asked for here, so the sprite keeps the last picture instead of returning
    // to the one 10 pixels wide.
    EXPECT_EQ(sprite->getContentSize().width, 1);
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST_F(ActionsTest, NullAndEndlessMembersAreLeftOut)
{
    setLogEnabled(false);
    // An endless action cannot be a member of a finite composite; nullptr members are skipped.
    Ptr<Sequence> sequence =
        Sequence::create(MoveBy::create(0.1f, {10, 0}), RepeatForever::create(DelayTime::create(1)),
                         nullptr, Hide::create());
    // The move and Hide are what remains, so the duration is that of the move alone.
    EXPECT_EQ(sequence->size(), 2u);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 0.1f);
    node->setPosition(0, 0);
    node->runAction(sequence);
    EXPECT_NEAR(framesUntilIdle(*node), 6, 2);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);

    // Wrappers of nothing take no time and do nothing.
    node->runAction(EaseBounceOut::create(Ptr<ActionInterval>()));
    node->runAction(Repeat::create(Ptr<FiniteTimeAction>(), 4));
    node->runAction(Animate::create(nullptr));
    // Three empty wrappers run on the node at the same time, and a single frame has to clear them
    // all.
    EXPECT_EQ(framesUntilIdle(*node), 1);
    // Negative and non-finite durations count as zero.
    EXPECT_EQ(MoveBy::create(-1, {1, 1})->getDuration(), 0);
    // NaN compares false with everything, so a plain test for a value below zero would let it
    // through.
    EXPECT_EQ(DelayTime::create(NAN)->getDuration(), 0);
    // An action without a reverse of its own reverses to a pause of the same length.
    EXPECT_FLOAT_EQ(MoveTo::create(2, {0, 0})->reverse()->getDuration(), 2);
    setLogEnabled(true);
}
