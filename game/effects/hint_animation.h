// The hint layer: a pointing hand and a pulsing ring that show a child what to do next.
//
// Add one `HintAnimation` to a level's scene on top of its screen. Both pictures start parked far
// away at opacity 0. The hand can slide from one point to another (`OneWayHintAnimation`, with
// its fingertip on the points), slide there and back (`TwoWayHintAnimation`), or blink on a spot
// (`BlinkHint`); the ring pulses on a spot (`RoundHint`). Every show operation first stops what the
// picture was doing; `HideHint` / `HideRoundHint` stop and park it again. Points are design
// coordinates, times seconds. A repetition count of -1 becomes the largest unsigned count: a hint
// that practically never ends by itself.
#pragma once

#include "engine/geometry.h"
#include "engine/layer.h"
#include "engine/scene.h"
#include "engine/sprite.h"

class HintAnimation : public engine::Layer {
public:
    static engine::Ptr<HintAnimation> create();
    // A scene holding one new hint layer.
    static engine::Ptr<engine::Scene> scene();

    bool init() override;

    // After `delay`, the hand slides from (fromX, fromY) to (toX, toY) in `moveSeconds`, vanishes,
    // and starts again from the first point, `times` times.
    void OneWayHintAnimation(float delay, float fromX, float fromY, float toX, float toY, int times,
                             int moveSeconds);
    // After `delay`, the hand slides there and back, `moveSeconds` each way, `times` times.
    void TwoWayHintAnimation(float delay, float fromX, float fromY, float toX, float toY, int times,
                             int moveSeconds);
    void HideHint();
    // The hand blinks at `point` (a 1.5 s cycle), at once or after `delay` (invisible until then).
    void BlinkHint(engine::Vec2 point);
    void BlinkHint(engine::Vec2 point, float delay);
    // The ring pulses at `point` after `delay`.
    void RoundHint(engine::Vec2 point, float delay);
    void HideRoundHint();

    // Rotation in whole degrees given to the hand by the slides and to the ring by `RoundHint`.
    void setHintRotation(int degrees) { m_rotation = degrees; }
    int getHintRotation() const { return m_rotation; }

    engine::Sprite* getHand() const { return m_hand; }
    engine::Sprite* getRing() const { return m_ring; }

    // The hand picture is drawn this many design units right of the points it slides between.
    static constexpr float kFingertipOffset = 50;

protected:
    HintAnimation() = default;

private:
    engine::Sprite* m_hand = nullptr;
    engine::Sprite* m_ring = nullptr;
    int m_rotation = 0;
};
