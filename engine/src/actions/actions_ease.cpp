/*
 * Bends the timing of an interval action. The `easing` functions map linear progress to eased
 * progress, and `ActionEase` wraps an inner action of the same duration: the inherited `step`
 * works out the fraction, `update` passes it through the wrapper's `ease`, and the result goes to
 * the inner `update`. The inner action's own `step` is not called, so the wrapper's clock is the
 * one that counts. The macros at the end tie each named wrapper to its curve and to the wrapper
 * its reverse uses.
 */
#include "engine/actions_ease.h"

#include "engine/geometry.h"
#include "engine/log.h"

#include <cmath>

namespace engine {

namespace easing {

namespace {

constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;

// Both ends are returned exactly, so an eased "To" action lands on its target value whatever the
// rounding of the curve's formula at 0 and 1.
bool atEnd(float t, float& result)
{
    // Exact comparison on purpose: values just inside or beyond the ends go to the curve's
    // formula. `result` is written only when this returns true.
    if (t == 0.0f || t == 1.0f) {
        result = t;
        return true;
    }
    return false;
}

// Zero, negative and non-finite rates become 1, a straight line, which also keeps `powerOut` from
// dividing by zero.
float validRate(float rate)
{
    return std::isfinite(rate) && rate > 0.0f ? rate : 1.0f;
}

// The elastic curves divide by the period, so it must be above zero.
float validPeriod(float period, float fallback)
{
    return std::isfinite(period) && period > 0.0f ? period : fallback;
}

// The power curve for t < 0 would be complex; overshooting callers get a straight continuation.
float power(float t, float rate)
{
    return t <= 0.0f ? t : std::pow(t, rate);
}

} // namespace

// With rate 2, 0.5 gives 0.25: a slow start for rates above 1, a fast one below.
float powerIn(float t, float rate)
{
    float r;
    if (atEnd(t, r))
        return r;
    return power(t, validRate(rate));
}

// The reciprocal exponent undoes `powerIn`: with rate 2, 0.25 gives 0.5.
float powerOut(float t, float rate)
{
    float r;
    if (atEnd(t, r))
        return r;
    return power(t, 1.0f / validRate(rate));
}

float powerInOut(float t, float rate)
{
    float r;
    if (atEnd(t, r))
        return r;
    rate = validRate(rate);
    t *= 2.0f;
    if (t < 1.0f)
        return 0.5f * power(t, rate);
    return 1.0f - 0.5f * power(2.0f - t, rate);
}

// The first quarter of a cosine wave, turned over: 0.5 gives about 0.29, against 0.71 from
// `sineOut`.
float sineIn(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    return 1.0f - std::cos(t * kHalfPi);
}

float sineOut(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    return std::sin(t * kHalfPi);
}

// Half a cosine wave moved into 0 to 1; it passes 0.5 at the middle and gives about 0.15 at 0.25.
float sineInOut(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    return -0.5f * (std::cos(kPi * t) - 1.0f);
}

// The formula alone would give 2^-10, about 0.001, at 0, so the end check matters here.
float exponentialIn(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    return std::exp2(10.0f * (t - 1.0f));
}

// Likewise this formula stops at about 0.999 at 1, and without the end check an eased action would
// fall short of its target.
float exponentialOut(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    return 1.0f - std::exp2(-10.0f * t);
}

// Both halves meet at 0.5. A quarter of the way in, the result is 0.5 * 2^-5, about 0.016.
float exponentialInOut(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    t *= 2.0f;
    if (t < 1.0f)
        return 0.5f * std::exp2(10.0f * (t - 1.0f));
    return 0.5f * (2.0f - std::exp2(-10.0f * (t - 1.0f)));
}

// Negative until t reaches s / (s + 1), so the inner action first moves backwards, past its start
// value.
float backIn(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    constexpr float s = kBackOvershoot;
    return t * t * ((s + 1.0f) * t - s);
}

// Equals 1 - backIn(1 - t): it rises above 1 once t passes 1 / (s + 1), then settles back.
float backOut(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    constexpr float s = kBackOvershoot;
    t -= 1.0f;
    return t * t * ((s + 1.0f) * t + s) + 1.0f;
}

float backInOut(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    // Each half is scaled by 0.5, which would halve the overshoot as well; the larger s makes up
    // for part of that.
    constexpr float s = kBackOvershoot * 1.525f;
    t *= 2.0f;
    if (t < 1.0f)
        return 0.5f * (t * t * ((s + 1.0f) * t - s));
    t -= 2.0f;
    return 0.5f * (t * t * ((s + 1.0f) * t + s)) + 1.0f;
}

// The shift of a quarter period puts the sine at -1 when t is 1, so the growing swing arrives at
// exactly the end value.
float elasticIn(float t, float period)
{
    float r;
    if (atEnd(t, r))
        return r;
    period = validPeriod(period, kElasticPeriod);
    float shift = period / 4.0f;
    t -= 1.0f;
    return -std::exp2(10.0f * t) * std::sin((t - shift) * kTwoPi / period);
}

// The same quarter period shift makes the sine -1 at the start, so the curve leaves from 0 and
// then swings around 1 with a shrinking amplitude.
float elasticOut(float t, float period)
{
    float r;
    if (atEnd(t, r))
        return r;
    period = validPeriod(period, kElasticPeriod);
    float shift = period / 4.0f;
    return std::exp2(-10.0f * t) * std::sin((t - shift) * kTwoPi / period) + 1.0f;
}

float elasticInOut(float t, float period)
{
    float r;
    if (atEnd(t, r))
        return r;
    // Each half plays a squeezed elastic curve; a longer period keeps its swing readable.
    period = validPeriod(period, kElasticPeriod * 1.5f);
    float shift = period / 4.0f;
    // Now -1 to 1 with the middle at 0, where the sine is -1 and both branches give 0.5, so the
    // halves join without a jump.
    t = t * 2.0f - 1.0f;
    if (t < 0.0f)
        return -0.5f * std::exp2(10.0f * t) * std::sin((t - shift) * kTwoPi / period);
    return 0.5f * std::exp2(-10.0f * t) * std::sin((t - shift) * kTwoPi / period) + 1.0f;
}

float bounceOut(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    // Four falling arcs of shrinking height; the first is the drop from the start value.
    constexpr float k = 7.5625f;
    // k is 2.75 squared, so the first arc reaches exactly 1 at 1 / 2.75, about 0.364.
    if (t < 1.0f / 2.75f)
        return k * t * t;
    if (t < 2.0f / 2.75f) {
        // Moves t to the centre of the arc, where the curve dips to 0.75. At both edges k * t * t
        // adds 0.25, so it meets its neighbours at 1; the later arcs work alike with dips of
        // 0.9375 and 0.984375.
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

// `bounceOut` mirrored in time and value, so the small bounces come first.
float bounceIn(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    return 1.0f - bounceOut(1.0f - t);
}

// Each half is a half-size bounce. At 0.25, bounceOut(0.5) is 0.765625, giving 0.5 * 0.234375,
// about 0.117; at 0.5 the second branch gives exactly 0.5.
float bounceInOut(float t)
{
    float r;
    if (atEnd(t, r))
        return r;
    if (t < 0.5f)
        return 0.5f * (1.0f - bounceOut(1.0f - 2.0f * t));
    return 0.5f * bounceOut(2.0f * t - 1.0f) + 0.5f;
}

} // namespace easing

// --- Wrappers ----------------------------------------------------------------------------------

ActionEase::ActionEase(Ptr<ActionInterval> inner) : m_inner(std::move(inner))
{
    if (m_inner) {
        setDuration(m_inner->getDuration());
        return;
    }
    static bool reported = false;
    if (!reported) {
        reported = true;
        log("actions: an easing was given no interval action to play; it does nothing");
    }
}

// The flag is set before the inner start, so a stop made from inside it still reaches the inner
// action.
void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_innerRunning = false;
    if (!m_inner)
        return;
    m_innerRunning = true;
    m_inner->startWithTarget(target);
}

// Back and elastic curves hand the inner action fractions below 0 or above 1. At the end `ease(1)`
// is exactly 1, so the inner action gets its final state.
void ActionEase::update(float t)
{
    if (m_innerRunning)
        m_inner->update(ease(t));
}

void ActionEase::stop()
{
    if (m_innerRunning) {
        // Cleared first, so a nested `stop` from the inner action does not stop it again.
        m_innerRunning = false;
        if (m_inner->getTarget())
            m_inner->stop();
    }
    ActionInterval::stop();
}

Ptr<ActionInterval> ActionEase::reversedInner() const
{
    return m_inner ? actionAs<ActionInterval>(m_inner->reverse()) : nullptr;
}

Ptr<ActionInterval> ActionEase::clonedInner() const
{
    return m_inner ? actionAs<ActionInterval>(m_inner->clone()) : nullptr;
}

// Checked here although the curves check as well, so that `clone` and `reverse` pass on a usable
// rate.
EaseRateAction::EaseRateAction(Ptr<ActionInterval> inner, float rate)
    : ActionEase(std::move(inner)), m_rate(std::isfinite(rate) && rate > 0.0f ? rate : 1.0f)
{
}

// Stored unchecked because the fallback depends on the curve: `elasticInOut` replaces an invalid
// period with one 1.5 times that of the other two.
EaseElastic::EaseElastic(Ptr<ActionInterval> inner, float period)
    : ActionEase(std::move(inner)), m_period(period)
{
}

// The curve, the copy and the reverse of each named wrapper. Played backwards, an "in" curve
// becomes the matching "out" curve and the other way round; "in-out" curves stay themselves.
#define ENGINE_DEFINE_EASE(Name, Curve, Reverse)                                                   \
    float Name::ease(float t) const                                                                \
    {                                                                                              \
        return easing::Curve(t);                                                                   \
    }                                                                                              \
    Ptr<Action> Name::clone() const                                                                \
    {                                                                                              \
        return Name::create(clonedInner());                                                        \
    }                                                                                              \
    Ptr<FiniteTimeAction> Name::reverse() const                                                    \
    {                                                                                              \
        return Reverse::create(reversedInner());                                                   \
    }

// For wrappers with a setting. `Param` names a member, read inside the generated methods, so the
// copy and the reverse keep the same rate or period.
#define ENGINE_DEFINE_EASE_WITH(Name, Curve, Reverse, Param)                                       \
    float Name::ease(float t) const                                                                \
    {                                                                                              \
        return easing::Curve(t, Param);                                                            \
    }                                                                                              \
    Ptr<Action> Name::clone() const                                                                \
    {                                                                                              \
        return Name::create(clonedInner(), Param);                                                 \
    }                                                                                              \
    Ptr<FiniteTimeAction> Name::reverse() const                                                    \
    {                                                                                              \
        return Reverse::create(reversedInner(), Param);                                            \
    }

// Each row names the wrapper, its curve and its reverse: `EaseIn` plays `powerIn` and reverses
// into an `EaseOut` with the same rate around the reversed inner action. The in-out rows name
// themselves as their reverse.
ENGINE_DEFINE_EASE_WITH(EaseIn, powerIn, EaseOut, m_rate)
ENGINE_DEFINE_EASE_WITH(EaseOut, powerOut, EaseIn, m_rate)
ENGINE_DEFINE_EASE_WITH(EaseInOut, powerInOut, EaseInOut, m_rate)
ENGINE_DEFINE_EASE(EaseSineIn, sineIn, EaseSineOut)
ENGINE_DEFINE_EASE(EaseSineOut, sineOut, EaseSineIn)
ENGINE_DEFINE_EASE(EaseSineInOut, sineInOut, EaseSineInOut)
ENGINE_DEFINE_EASE(EaseExponentialIn, exponentialIn, EaseExponentialOut)
ENGINE_DEFINE_EASE(EaseExponentialOut, exponentialOut, EaseExponentialIn)
ENGINE_DEFINE_EASE(EaseExponentialInOut, exponentialInOut, EaseExponentialInOut)
ENGINE_DEFINE_EASE(EaseBackIn, backIn, EaseBackOut)
ENGINE_DEFINE_EASE(EaseBackOut, backOut, EaseBackIn)
ENGINE_DEFINE_EASE(EaseBackInOut, backInOut, EaseBackInOut)
ENGINE_DEFINE_EASE_WITH(EaseElasticIn, elasticIn, EaseElasticOut, m_period)
ENGINE_DEFINE_EASE_WITH(EaseElasticOut, elasticOut, EaseElasticIn, m_period)
ENGINE_DEFINE_EASE_WITH(EaseElasticInOut, elasticInOut, EaseElasticInOut, m_period)
ENGINE_DEFINE_EASE(EaseBounceIn, bounceIn, EaseBounceOut)
ENGINE_DEFINE_EASE(EaseBounceOut, bounceOut, EaseBounceIn)
ENGINE_DEFINE_EASE(EaseBounceInOut, bounceInOut, EaseBounceInOut)

#undef ENGINE_DEFINE_EASE
#undef ENGINE_DEFINE_EASE_WITH

} // namespace engine
