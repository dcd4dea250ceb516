// Interval actions that change one property of a node over a duration: position (move, jump),
// scale, rotation, skew, opacity, colour, visibility (blink), and the pause `DelayTime`.
//
// "To" actions read the node's value when they start, not when they are made, and end exactly on
// their target value. "By" actions add a change to the value found at start and have a `reverse`.
// Durations are in seconds, angles in degrees (positive turns clockwise on screen), opacity 0..255.
//
// Moves follow other movers: when something else moves the node while a move or jump runs (a
// second move on the same node, or `setPosition` by hand), the action keeps that displacement and
// carries on from there, so simultaneous moves add up.
//
//     node->runAction(MoveTo::create(0.5f, {384, 512}));
//     node->runAction(JumpBy::create(0.5f, {0, 0}, 25, 1));   // one hop in place
#pragma once

#include "engine/action.h"
#include "engine/geometry.h"

#include <cstdint>

namespace engine {

// Shared part of moves and jumps: the path from start to end and the displacement made by others.
class PositionAction : public ActionInterval {
protected:
    explicit PositionAction(float duration) : ActionInterval(duration) {}
    // Reads the node's position as the start and `end` as the end of the path.
    void beginPath(Vec2 end);
    // Puts the node at the point `pathPoint` of the path, plus what others have moved it by.
    void placeOnPath(Vec2 pathPoint);
    // The straight path at fraction t, exact at both ends.
    Vec2 lineAt(float t) const;

    Vec2 m_startPosition;
    Vec2 m_endPosition;

private:
    Vec2 m_previousPosition;
    Vec2 m_offset;
};

class MoveBy : public PositionAction {
public:
    static Ptr<MoveBy> create(float duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    MoveBy(float duration, Vec2 delta) : PositionAction(duration), m_delta(delta) {}
    Vec2 m_delta;
};

class MoveTo : public MoveBy {
public:
    static Ptr<MoveTo> create(float duration, Vec2 position);
    void startWithTarget(Node* target) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    MoveTo(float duration, Vec2 position) : MoveBy(duration, {}), m_destination(position) {}
    Vec2 m_destination;
};

// `jumps` parabolic hops of `height` units (negative hops go down) while moving by `delta`.
class JumpBy : public PositionAction {
public:
    static Ptr<JumpBy> create(float duration, Vec2 delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    JumpBy(float duration, Vec2 delta, float height, int jumps);
    Vec2 m_delta;
    float m_height;
    int m_jumps;
};

class JumpTo : public JumpBy {
public:
    static Ptr<JumpTo> create(float duration, Vec2 position, float height, int jumps);
    void startWithTarget(Node* target) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    JumpTo(float duration, Vec2 position, float height, int jumps)
        : JumpBy(duration, {}, height, jumps), m_destination(position)
    {
    }
    Vec2 m_destination;
};

class ScaleTo : public ActionInterval {
public:
    static Ptr<ScaleTo> create(float duration, float scale);
    static Ptr<ScaleTo> create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;

protected:
    ScaleTo(float duration, float scaleX, float scaleY)
        : ActionInterval(duration), m_argX(scaleX), m_argY(scaleY)
    {
    }
    float m_argX, m_argY; // the target scale (ScaleTo) or the factor (ScaleBy)
    float m_startX = 1, m_startY = 1, m_endX = 1, m_endY = 1;
};

// Multiplies the scale found at start by the factors.
class ScaleBy : public ScaleTo {
public:
    static Ptr<ScaleBy> create(float duration, float factor);
    static Ptr<ScaleBy> create(float duration, float factorX, float factorY);
    void startWithTarget(Node* target) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    using ScaleTo::ScaleTo;
};

// Turns to an angle the shorter way round and ends on exactly that angle.
class RotateTo : public ActionInterval {
public:
    static Ptr<RotateTo> create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;

protected:
    RotateTo(float duration, float degrees) : ActionInterval(duration), m_destination(degrees) {}
    float m_destination;
    float m_start = 0, m_turn = 0;
};

class RotateBy : public ActionInterval {
public:
    static Ptr<RotateBy> create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    RotateBy(float duration, float degrees) : ActionInterval(duration), m_turn(degrees) {}
    float m_turn;
    float m_start = 0;
};

class SkewTo : public ActionInterval {
public:
    static Ptr<SkewTo> create(float duration, float skewX, float skewY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;

protected:
    SkewTo(float duration, float skewX, float skewY)
        : ActionInterval(duration), m_argX(skewX), m_argY(skewY)
    {
    }
    float m_argX, m_argY; // the target skew (SkewTo) or the change (SkewBy)
    float m_startX = 0, m_startY = 0, m_endX = 0, m_endY = 0;
};

class SkewBy : public SkewTo {
public:
    static Ptr<SkewBy> create(float duration, float deltaX, float deltaY);
    void startWithTarget(Node* target) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    using SkewTo::SkewTo;
};

// Fades from the opacity found at start to `opacity`.
class FadeTo : public ActionInterval {
public:
    static Ptr<FadeTo> create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;

protected:
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), m_end(opacity) {}
    uint8_t m_end;
    uint8_t m_start = 255;
};

// Fades to opacity 255 from the opacity found at start.
class FadeIn : public FadeTo {
public:
    static Ptr<FadeIn> create(float duration);
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

// Fades to opacity 0 from the opacity found at start.
class FadeOut : public FadeTo {
public:
    static Ptr<FadeOut> create(float duration);
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

// Changes the colour from the one found at start to the given one.
class TintTo : public ActionInterval {
public:
    static Ptr<TintTo> create(float duration, uint8_t r, uint8_t g, uint8_t b);
    static Ptr<TintTo> create(float duration, Color3B color);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;

protected:
    TintTo(float duration, Color3B color) : ActionInterval(duration), m_end(color) {}
    Color3B m_end;
    Color3B m_start;
};

// Adds a signed change to each channel of the colour found at start (clamped to 0..255).
class TintBy : public ActionInterval {
public:
    static Ptr<TintBy> create(float duration, int16_t dr, int16_t dg, int16_t db);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    TintBy(float duration, int16_t dr, int16_t dg, int16_t db)
        : ActionInterval(duration), m_dr(dr), m_dg(dg), m_db(db)
    {
    }
    int16_t m_dr, m_dg, m_db;
    Color3B m_start;
};

// Hides and shows the node `times` times in the duration (each blink: hidden, then shown) and
// leaves it as visible as it was when the blink started, also when stopped early.
class Blink : public ActionInterval {
public:
    static Ptr<Blink> create(float duration, unsigned times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    Blink(float duration, unsigned times) : ActionInterval(duration), m_times(times) {}
    unsigned m_times;
    bool m_originalVisible = true;
};

// Waits; changes nothing.
class DelayTime : public ActionInterval {
public:
    static Ptr<DelayTime> create(float duration);
    Ptr<Action> clone() const override;
    Ptr<FiniteTimeAction> reverse() const override;

protected:
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};

} // namespace engine
