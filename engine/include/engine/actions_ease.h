// Easing: wrappers that play an interval action along a curve instead of at constant speed, and
// the curves themselves as plain functions of t in 0..1 (each gives 0 at 0 and 1 at 1).
//
//   EaseIn / EaseOut / EaseInOut (rate)      t^rate, t^(1/rate), and the two joined at the middle
//   EaseSineIn / Out / InOut                 quarter and half sine waves
//   EaseExponentialIn / Out / InOut          2^(10 (t - 1)) and its mirror images
//   EaseBackIn / Out / InOut                 overshoot 1.70158 (InOut: 1.70158 x 1.525)
//   EaseElasticIn / Out / InOut (period)     a decaying spring, period 0.3 by default
//   EaseBounceIn / Out / InOut               a ball dropping onto the end value
//
// Back and elastic curves leave 0..1 for a while, so the wrapped action overshoots its end value
// (a move past its target, a scale below 0) before it settles exactly on it.
//
//     node->runAction(EaseElasticOut::create(MoveTo::create(1, {384, 512}), 1.0f));
//     button->runAction(EaseBackOut::create(ScaleTo::create(0.5f, 1)));
#pragma once

#include "engine/action.h"

namespace engine {

namespace easing {
float powerIn(float t, float rate);
float powerOut(float t, float rate);
float powerInOut(float t, float rate);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
constexpr float kBackOvershoot = 1.70158f;
float backIn(float t);
float backOut(float t);
float backInOut(float t);
constexpr float kElasticPeriod = 0.3f;
float elasticIn(float t, float period = kElasticPeriod);
float elasticOut(float t, float period = kElasticPeriod);
float elasticInOut(float t, float period = kElasticPeriod);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
} // namespace easing

// Plays an interval action with its time bent by `ease(t)`. Starting, stopping and the duration
// are those of the wrapped action.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    ActionInterval* getInnerAction() const { return m_inner.get(); }
    // The curve: t in 0..1 to the fraction given to the wrapped action.
    virtual float ease(float t) const = 0;

protected:
    explicit ActionEase(Ptr<ActionInterval> inner);
    // The wrapped action reversed, as an interval action (nullptr when there is none).
    Ptr<ActionInterval> reversedInner() const;
    // A copy of the wrapped action, not started.
    Ptr<ActionInterval> clonedInner() const;

    Ptr<ActionInterval> m_inner;
    bool m_innerRunning = false;
};

// A curve with a rate (EaseIn, EaseOut, EaseInOut). A rate of 0 or less counts as 1 (no easing).
class EaseRateAction : public ActionEase {
public:
    float getRate() const { return m_rate; }

protected:
    EaseRateAction(Ptr<ActionInterval> inner, float rate);
    float m_rate;
};

// A curve with a period (the elastic ones).
class EaseElastic : public ActionEase {
public:
    float getPeriod() const { return m_period; }

protected:
    EaseElastic(Ptr<ActionInterval> inner, float period);
    float m_period;
};

// The named wrappers. Each has `create(action)` (plus the rate or period) taking an engine
// pointer to any interval action; nullptr, or an action that is not an interval, gives a wrapper
// of duration 0 that does nothing (and logs one line).
#define ENGINE_DECLARE_EASE(Name, Base)                                                            \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        template <class U> static Ptr<Name> create(const Ptr<U>& action)                           \
        {                                                                                          \
            return Ptr<Name>(new Name(actionAs<ActionInterval>(action)));                          \
        }                                                                                          \
        template <class U> static Ptr<Name> create(U* action)                                      \
        {                                                                                          \
            return Ptr<Name>(new Name(actionAs<ActionInterval>(action)));                          \
        }                                                                                          \
        float ease(float t) const override;                                                        \
        Ptr<Action> clone() const override;                                                        \
        Ptr<FiniteTimeAction> reverse() const override;                                            \
                                                                                                   \
    protected:                                                                                     \
        explicit Name(Ptr<ActionInterval> inner) : Base(std::move(inner)) {}                       \
    };

#define ENGINE_DECLARE_EASE_WITH(Name, Base, Param, Default)                                       \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        template <class U> static Ptr<Name> create(const Ptr<U>& action, float Param = Default)    \
        {                                                                                          \
            return Ptr<Name>(new Name(actionAs<ActionInterval>(action), Param));                   \
        }                                                                                          \
        template <class U> static Ptr<Name> create(U* action, float Param = Default)               \
        {                                                                                          \
            return Ptr<Name>(new Name(actionAs<ActionInterval>(action), Param));                   \
        }                                                                                          \
        float ease(float t) const override;                                                        \
        Ptr<Action> clone() const override;                                                        \
        Ptr<FiniteTimeAction> reverse() const override;                                            \
                                                                                                   \
    protected:                                                                                     \
        Name(Ptr<ActionInterval> inner, float Param) : Base(std::move(inner), Param) {}            \
    };

ENGINE_DECLARE_EASE_WITH(EaseIn, EaseRateAction, rate, 2.0f)
ENGINE_DECLARE_EASE_WITH(EaseOut, EaseRateAction, rate, 2.0f)
ENGINE_DECLARE_EASE_WITH(EaseInOut, EaseRateAction, rate, 2.0f)
ENGINE_DECLARE_EASE(EaseSineIn, ActionEase)
ENGINE_DECLARE_EASE(EaseSineOut, ActionEase)
ENGINE_DECLARE_EASE(EaseSineInOut, ActionEase)
ENGINE_DECLARE_EASE(EaseExponentialIn, ActionEase)
ENGINE_DECLARE_EASE(EaseExponentialOut, ActionEase)
ENGINE_DECLARE_EASE(EaseExponentialInOut, ActionEase)
ENGINE_DECLARE_EASE(EaseBackIn, ActionEase)
ENGINE_DECLARE_EASE(EaseBackOut, ActionEase)
ENGINE_DECLARE_EASE(EaseBackInOut, ActionEase)
ENGINE_DECLARE_EASE_WITH(EaseElasticIn, EaseElastic, period, easing::kElasticPeriod)
ENGINE_DECLARE_EASE_WITH(EaseElasticOut, EaseElastic, period, easing::kElasticPeriod)
ENGINE_DECLARE_EASE_WITH(EaseElasticInOut, EaseElastic, period, easing::kElasticPeriod)
ENGINE_DECLARE_EASE(EaseBounceIn, ActionEase)
ENGINE_DECLARE_EASE(EaseBounceOut, ActionEase)
ENGINE_DECLARE_EASE(EaseBounceInOut, ActionEase)

#undef ENGINE_DECLARE_EASE
#undef ENGINE_DECLARE_EASE_WITH

} // namespace engine
