// The level screen: `Level_Screen`.
//
// The map from which the child picks one of the five levels: five level pictures on a garden
// background with rocking trees, and a home button. Touching picture i opens level i through the
// loading screen 1.0 s later; the home button and the back key lead home. While it opens it asks
// the host for a full-screen advert and its promotion button, and starts the level music that
// plays on through every level. Touch works after 1.0 s, the back key after 3.0 s.
#pragma once

#include "app/screen_state.h"

#include "engine/layer.h"
#include "engine/scene.h"
#include "engine/sprite.h"

#include <array>
#include <vector>

class Level_Screen : public engine::Layer, public ScreenState {
public:
    static engine::Ptr<Level_Screen> create();
    // A scene holding one new level screen.
    static engine::Ptr<engine::Scene> scene();

    bool init() override;
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override;
    void keyBackClicked() override;

    // Scheduled callbacks.
    void keyPadTouch(float dt = 0);      // back key on
    void Set_touch(float dt = 0);        // touch on
    void ShowMorebtn(float dt = 0);      // the host's promotion button
    void Show_Fullad(float dt = 0);      // level music and the host's advert
    void redirectToLevel(float dt = 0);  // through the loading screen to level `Which_Level`

    nlohmann::json dumpState() const override;

    static constexpr int kLevelCount = 5;
    // Seconds.
    static constexpr float kTouchDelay = 1.0f;
    static constexpr float kKeyBackDelay = 3.0f;
    static constexpr float kHostDelay = 1.5f;
    static constexpr float kLeaveDelay = 1.0f;

protected:
    Level_Screen() = default;

private:
    // Leaves for the home screen with everything of this screen stopped.
    void goHome();

    // What the screen keeps between touches.
    struct State {
        engine::Vec2 touchPoint;
    };
    State m_state;

    engine::Sprite* m_background = nullptr;
    std::array<engine::Sprite*, kLevelCount> m_levels{};
    engine::Sprite* m_homeButton = nullptr;
};
