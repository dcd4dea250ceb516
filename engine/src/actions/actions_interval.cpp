/*
 * Turns progress values into changes on a node: moves, jumps, scale, rotation, skew, opacity,
 * colour, blinking and plain waits. An action captures the node's state in `startWithTarget`, and
 * `update(t)` then works from that captured state, so a start must come before any update. Most
 * properties are a pure function of `t`, while moves and jumps also track what others did to the
 * position between steps. `clone` and the reverses written out here build new actions from the
 * configured values, not from the state of a run in progress. A null target is accepted throughout
 * and leaves the updates without effect.
 */
#include "engine/actions_interval.h"

#include "engine/node.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Linear blend that gives exactly `a` at 0 and exactly `b` at 1, so "To" actions end on target.
float blend(float a, float b, float t)
{
    // The shorter form a + (b - a) * t can miss its end in floats: from 100000000 to 1, b - a
    // rounds to -100000000 and the sum at t = 1 is 0. Here the first term vanishes at 1 and `b` is
    // left untouched.
    return (1.0f - t) * a + t * b;
}

// Rounds to the nearest byte value; out-of-range values (overshooting curves) are clamped.
uint8_t toByte(float value)
{
    if (!(value > 0.0f))
        return 0; // also catches NaN
    // The cap has to come before the cast, since 256 cast to a byte would wrap to 0 and turn a
    // slight overshoot into black or transparent.
    if (value >= 255.0f)
        return 255;
    // Halfway between 0 and 255 is 127.5, which rounds to 128; a bare cast would truncate it to
    // 127.
    return static_cast<uint8_t>(std::lround(value));
}

} // namespace

// --- Moves and jumps -------------------------------------------------------------------------

void PositionAction::beginPath(Vec2 end)
{
    // Rereads the position at every start, so an action that is run again sets off from where the
    // node is by then.
    m_startPosition = m_target ? m_target->getPosition() : Vec2{};
    m_endPosition = end;
    // Equal to the start, so the first step counts only movement made by others since the start.
    m_previousPosition = m_startPosition;
    // Drift collected in an earlier run must not carry over into this one.
    m_offset = {};
}

// Puts the node at the path point plus everything others have moved it by since the start, which
// lets several position actions on one node add up. If the last step left x at 10, something else
// moved it to 13 and the path now says 20, the offset becomes 3 and x becomes 23. The offset stays
// for the rest of the run, so a path to a fixed destination ends beside it by that amount.
void PositionAction::placeOnPath(Vec2 pathPoint)
{
    if (!m_target)
        return;
    // Whatever moved the node since our last step (another move, setPosition) is kept.
    m_offset += m_target->getPosition() - m_previousPosition;
    Vec2 position = pathPoint + m_offset;
    m_target->setPosition(position);
    // Remembers the position written, offset included; storing the bare path point would count the
    // same offset again on the next step.
    m_previousPosition = position;
}

// Applies no limit to `t`, so a curve that overshoots 1 carries the point past the end and back.
Vec2 PositionAction::lineAt(float t) const
{
    return {blend(m_startPosition.x, m_endPosition.x, t),
            blend(m_startPosition.y, m_endPosition.y, t)};
}

Ptr<MoveBy> MoveBy::create(float duration, Vec2 delta)
{
    return Ptr<MoveBy>(new MoveBy(duration, delta));
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The end is fixed once, relative to the position at the start; without a target the path runs
    // from the origin to the delta.
    beginPath((target ? target->getPosition() : Vec2{}) + m_delta);
}

void MoveBy::update(float t)
{
    placeOnPath(lineAt(t));
}

Ptr<Action> MoveBy::clone() const
{
    return create(m_duration, m_delta);
}

Ptr<FiniteTimeAction> MoveBy::reverse() const
{
    // Travels the opposite delta from wherever the node is when the reverse starts, not back to a
    // recorded point.
    return create(m_duration, -m_delta);
}

Ptr<MoveTo> MoveTo::create(float duration, Vec2 position)
{
    return Ptr<MoveTo>(new MoveTo(duration, position));
}

void MoveTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    beginPath(m_destination);
    // The delta depends on where this run began, so it is worked out anew at each start; `clone`
    // passes on the destination instead.
    m_delta = m_endPosition - m_startPosition;
}

Ptr<Action> MoveTo::clone() const
{
    return create(m_duration, m_destination);
}

Ptr<FiniteTimeAction> MoveTo::reverse() const
{
    // Names the base version explicitly. The way back depends on a start position that is unknown
    // until the action runs, so no opposite move can be built from the destination alone.
    return FiniteTimeAction::reverse();
}

// A negative jump count becomes 0, which makes every hop 0 and leaves a straight move without
// lift.
JumpBy::JumpBy(float duration, Vec2 delta, float height, int jumps)
    : PositionAction(duration), m_delta(delta), m_height(height), m_jumps(std::max(jumps, 0))
{
}

Ptr<JumpBy> JumpBy::create(float duration, Vec2 delta, float height, int jumps)
{
    return Ptr<JumpBy>(new JumpBy(duration, delta, height, jumps));
}

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    beginPath((target ? target->getPosition() : Vec2{}) + m_delta);
}

void JumpBy::update(float t)
{
    // Each hop is a parabola over its share of the time, peaking at `height` halfway.
    float hop = std::fmod(t * static_cast<float>(m_jumps), 1.0f);
    // hop * (1 - hop) peaks at 0.25, hence the factor 4. With height 100 and 2 jumps, t = 0.25
    // gives hop 0.5 and lift 100; t = 0.5 and t = 1 give hop 0 and lift 0, so the node lands
    // between hops and at the end.
    float lift = m_height * 4.0f * hop * (1.0f - hop);
    // The lift is added to the path point, not to the node, so it is replaced at each step and
    // does not pile up in the offset.
    placeOnPath(lineAt(t) + Vec2{0, lift});
}

Ptr<Action> JumpBy::clone() const
{
    return create(m_duration, m_delta, m_height, m_jumps);
}

Ptr<FiniteTimeAction> JumpBy::reverse() const
{
    // Only the delta is negated; the hops of the way back still rise in the same direction.
    return create(m_duration, -m_delta, m_height, m_jumps);
}

Ptr<JumpTo> JumpTo::create(float duration, Vec2 position, float height, int jumps)
{
    return Ptr<JumpTo>(new JumpTo(duration, position, height, jumps));
}

void JumpTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    beginPath(m_destination);
    m_delta = m_endPosition - m_startPosition;
}

Ptr<Action> JumpTo::clone() const
{
    return create(m_duration, m_destination, m_height, m_jumps);
}

Ptr<FiniteTimeAction> JumpTo::reverse() const
{
    // As with `MoveTo`, the destination alone does not say where to return to, so this goes to the
    // base version.
    return FiniteTimeAction::reverse();
}

// --- Scale -------------------------------------------------------------------------------------

Ptr<ScaleTo> ScaleTo::create(float duration, float scale)
{
    return create(duration, scale, scale);
}

Ptr<ScaleTo> ScaleTo::create(float duration, float scaleX, float scaleY)
{
    return Ptr<ScaleTo>(new ScaleTo(duration, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_startX = target ? target->getScaleX() : 1.0f;
    m_startY = target ? target->getScaleY() : 1.0f;
    // The arguments stay separate from the end values, so `ScaleBy` can replace the ends while
    // restarts and clones still see what was configured.
    m_endX = m_argX;
    m_endY = m_argY;
}

void ScaleTo::update(float t)
{
    if (m_target)
        m_target->setScale(blend(m_startX, m_endX, t), blend(m_startY, m_endY, t));
}

Ptr<Action> ScaleTo::clone() const
{
    return create(m_duration, m_argX, m_argY);
}

Ptr<ScaleBy> ScaleBy::create(float duration, float factor)
{
    return create(duration, factor, factor);
}

Ptr<ScaleBy> ScaleBy::create(float duration, float factorX, float factorY)
{
    return Ptr<ScaleBy>(new ScaleBy(duration, factorX, factorY));
}

void ScaleBy::startWithTarget(Node* target)
{
    // Has to run first: it captures the start scale and sets the ends to the raw factors, which
    // the next lines replace. A node at scale 2 with factor 1.5 ends at 3, and running the action
    // again from there ends at 4.5.
    ScaleTo::startWithTarget(target);
    m_endX = m_startX * m_argX;
    m_endY = m_startY * m_argY;
}

Ptr<Action> ScaleBy::clone() const
{
    return create(m_duration, m_argX, m_argY);
}

Ptr<FiniteTimeAction> ScaleBy::reverse() const
{
    // A factor of 0 cannot be undone; its reverse keeps the scale at 0 rather than dividing by 0.
    auto inverse = [](float f) { return f != 0.0f ? 1.0f / f : 0.0f; };
    // Factor 4 reverses to 0.25, so a node taken from 2 to 8 comes back to 2.
    return create(m_duration, inverse(m_argX), inverse(m_argY));
}

// --- Rotation ----------------------------------------------------------------------------------

Ptr<RotateTo> RotateTo::create(float duration, float degrees)
{
    return Ptr<RotateTo>(new RotateTo(duration, degrees));
}

// Picks the shorter way round. From 350 to 10 the difference is -340, whose remainder is a turn of
// 20, so the run goes from -10 to 10 rather than back through 340 degrees.
void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    float current = target ? target->getRotation() : 0.0f;
    // The turn of at most half a circle that leads to the destination; starting from the
    // equivalent of the current angle next to the destination ends exactly on it.
    m_turn = std::remainder(m_destination - current, 360.0f);
    // The remainder of an infinite difference is NaN. With a turn of 0 the start equals the
    // destination, so a node whose own angle was infinite takes the destination from the first
    // step.
    if (!std::isfinite(m_turn))
        m_turn = 0;
    // May differ from the node's stored angle by whole circles: the first update can change 350 to
    // -10, which looks the same.
    m_start = m_destination - m_turn;
}

void RotateTo::update(float t)
{
    if (m_target)
        m_target->setRotation(blend(m_start, m_destination, t));
}

Ptr<Action> RotateTo::clone() const
{
    return create(m_duration, m_destination);
}

Ptr<RotateBy> RotateBy::create(float duration, float degrees)
{
    return Ptr<RotateBy>(new RotateBy(duration, degrees));
}

// The turn is used as given, without reduction to half a circle, so 720 makes two full turns.
void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_start = target ? target->getRotation() : 0.0f;
}

void RotateBy::update(float t)
{
    if (m_target)
        m_target->setRotation(m_start + m_turn * t);
}

Ptr<Action> RotateBy::clone() const
{
    return create(m_duration, m_turn);
}

Ptr<FiniteTimeAction> RotateBy::reverse() const
{
    return create(m_duration, -m_turn);
}

// --- Skew --------------------------------------------------------------------------------------

Ptr<SkewTo> SkewTo::create(float duration, float skewX, float skewY)
{
    return Ptr<SkewTo>(new SkewTo(duration, skewX, skewY));
}

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_startX = target ? target->getSkewX() : 0.0f;
    m_startY = target ? target->getSkewY() : 0.0f;
    m_endX = m_argX;
    m_endY = m_argY;
}

void SkewTo::update(float t)
{
    // The two axes have separate setters, so one check up front covers both calls.
    if (!m_target)
        return;
    m_target->setSkewX(blend(m_startX, m_endX, t));
    m_target->setSkewY(blend(m_startY, m_endY, t));
}

Ptr<Action> SkewTo::clone() const
{
    return create(m_duration, m_argX, m_argY);
}

Ptr<SkewBy> SkewBy::create(float duration, float deltaX, float deltaY)
{
    return Ptr<SkewBy>(new SkewBy(duration, deltaX, deltaY));
}

void SkewBy::startWithTarget(Node* target)
{
    // Same order as in `ScaleBy`, but the arguments are added: a skew of 10 with a delta of 5 ends
    // at 15.
    SkewTo::startWithTarget(target);
    m_endX = m_startX + m_argX;
    m_endY = m_startY + m_argY;
}

Ptr<Action> SkewBy::clone() const
{
    return create(m_duration, m_argX, m_argY);
}

Ptr<FiniteTimeAction> SkewBy::reverse() const
{
    return create(m_duration, -m_argX, -m_argY);
}

// --- Opacity and colour ------------------------------------------------------------------------

Ptr<FadeTo> FadeTo::create(float duration, uint8_t opacity)
{
    return Ptr<FadeTo>(new FadeTo(duration, opacity));
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_start = target ? target->getOpacity() : 255;
}

// Rounds only the value sent to the node, while the blend restarts from the captured opacity each
// time, so rounding errors do not add up. An overshoot from 200 towards 255 at t = 1.2 gives 266
// and is held at 255.
void FadeTo::update(float t)
{
    if (m_target)
        m_target->setOpacity(toByte(blend(m_start, m_end, t)));
}

Ptr<Action> FadeTo::clone() const
{
    return create(m_duration, m_end);
}

Ptr<FadeIn> FadeIn::create(float duration)
{
    return Ptr<FadeIn>(new FadeIn(duration));
}

Ptr<Action> FadeIn::clone() const
{
    // Stays a `FadeIn`, so that reversing the copy still gives a `FadeOut`.
    return create(m_duration);
}

Ptr<FiniteTimeAction> FadeIn::reverse() const
{
    return FadeOut::create(m_duration);
}

Ptr<FadeOut> FadeOut::create(float duration)
{
    return Ptr<FadeOut>(new FadeOut(duration));
}

Ptr<Action> FadeOut::clone() const
{
    return create(m_duration);
}

Ptr<FiniteTimeAction> FadeOut::reverse() const
{
    return FadeIn::create(m_duration);
}

Ptr<TintTo> TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b)
{
    return create(duration, Color3B{r, g, b});
}

Ptr<TintTo> TintTo::create(float duration, Color3B color)
{
    return Ptr<TintTo>(new TintTo(duration, color));
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_start = target ? target->getColor() : Color3B{};
}

void TintTo::update(float t)
{
    if (!m_target)
        return;
    // Each channel is blended, rounded and clamped by itself, so an overshoot in one does not
    // disturb the others.
    m_target->setColor({toByte(blend(m_start.r, m_end.r, t)), toByte(blend(m_start.g, m_end.g, t)),
                        toByte(blend(m_start.b, m_end.b, t))});
}

Ptr<Action> TintTo::clone() const
{
    return create(m_duration, m_end);
}

Ptr<TintBy> TintBy::create(float duration, int16_t dr, int16_t dg, int16_t db)
{
    return Ptr<TintBy>(new TintBy(duration, dr, dg, db));
}

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_start = target ? target->getColor() : Color3B{};
}

// Adds the scaled delta to the captured colour and clamps only the result. Red 200 with a delta of
// 100 gives 250 halfway and 255 at the end; the reverse, starting from that 255, then ends at 155
// and not at 200.
void TintBy::update(float t)
{
    if (!m_target)
        return;
    m_target->setColor(
        {toByte(m_start.r + m_dr * t), toByte(m_start.g + m_dg * t), toByte(m_start.b + m_db * t)});
}

Ptr<Action> TintBy::clone() const
{
    return create(m_duration, m_dr, m_dg, m_db);
}

Ptr<FiniteTimeAction> TintBy::reverse() const
{
    // Unary minus widens `int16_t` to `int`, so each delta is cast back.
    return create(m_duration, static_cast<int16_t>(-m_dr), static_cast<int16_t>(-m_dg),
                  static_cast<int16_t>(-m_db));
}

// --- Blink and delay ---------------------------------------------------------------------------

Ptr<Blink> Blink::create(float duration, unsigned times)
{
    return Ptr<Blink>(new Blink(duration, times));
}

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Kept so that a node hidden before the blinking is hidden again after it.
    m_originalVisible = target ? target->isVisible() : true;
}

void Blink::update(float t)
{
    if (!m_target)
        return;
    // The end needs its own case: at t = 1 the slice position is a whole number, which the rule
    // below would read as hidden.
    if (m_times == 0 || t >= 1.0f || t < 0.0f) {
        m_target->setVisible(m_originalVisible);
        return;
    }
    // Each of the `times` slices: hidden in its first half, shown in its second.
    double slices = static_cast<double>(t) * m_times;
    // With 2 blinks, t = 0.25 is slice position 0.5 and shows the node; t = 0.5 is position 1.0
    // and hides it for the second time.
    m_target->setVisible(slices - std::floor(slices) >= 0.5);
}

// Stopping in the hidden half of a slice would otherwise leave the node invisible. The target is
// used before the base class gets to end the action.
void Blink::stop()
{
    if (m_target)
        m_target->setVisible(m_originalVisible);
    ActionInterval::stop();
}

Ptr<Action> Blink::clone() const
{
    return create(m_duration, m_times);
}

Ptr<FiniteTimeAction> Blink::reverse() const
{
    // Blinks have no direction to turn round, so the reverse is simply another copy.
    return create(m_duration, m_times);
}

Ptr<DelayTime> DelayTime::create(float duration)
{
    return Ptr<DelayTime>(new DelayTime(duration));
}

Ptr<Action> DelayTime::clone() const
{
    return create(m_duration);
}

Ptr<FiniteTimeAction> DelayTime::reverse() const
{
    // Waiting backwards takes just as long, which keeps the timing of a reversed sequence.
    return create(m_duration);
}

} // namespace engine
