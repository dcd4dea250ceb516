// The home screen: `Main_Screen`.
//
// The first screen of the game and the one the child comes back to: the princess with fluttering
// wings in front of a night sky, the game's title, a bottom bar with the music switch, play and
// the sound-effect switch, and share and more-games buttons near the top. Opening it starts a
// fresh game (story page 1, no level, a fresh makeover). Play leads through the loading screen to
// the story; the back key is left to the host. Nothing reacts during the first 3.0 s.
#pragma once

#include "app/screen_state.h"

#include "engine/layer.h"
#include "engine/scene.h"
#include "engine/sprite.h"

#include <vector>

class Main_Screen : public engine::Layer, public ScreenState {
public:
    static engine::Ptr<Main_Screen> create();
    // A scene holding one new home screen.
    static engine::Ptr<engine::Scene> scene();

    bool init() override;
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override;
    void keyBackClicked() override;

    // Builders run by `init`: the bottom bar with its buttons, and the sky, shine and title.
    void Btn_all();
    void multi_lang();

    // Scheduled callbacks.
    void keyPadTouch(float dt = 0);       // back key on
    void setTouch(float dt = 0);          // touch on after a button
    void set_varaible(float dt = 0);      // touch on after opening
    void startVocal(float dt = 0);        // the title voice
    void Btn_ideal(float dt = 0);         // the buttons' idle animations
    void LoadKelPromotion(float dt = 0);  // the menu music restarted at its switch's volume
    void Custom_Popup(float dt = 0);      // the host's promotion, once the level screen was seen
    void ReplaceScene(float dt = 0);      // play: through the loading screen to the story

    nlohmann::json dumpState() const override;

    // Seconds.
    static constexpr float kOpeningLock = 3.0f;
    static constexpr float kButtonLock = 1.0f;
    static constexpr float kShareLock = 3.0f;
    static constexpr float kTitleCooldown = 3.0f;
    static constexpr float kPlayDelay = 0.6f;

protected:
    Main_Screen() = default;

private:
    // Plays a voice line, stopping the one before (one voice at a time).
    void playVocal(const char* file);
    // Scale 0 at once, then back to `scale` in 0.5 s with an overshoot.
    static void pop(engine::Node* button, float scale);

    // What the screen keeps between touches.
    struct State {
        engine::Vec2 touchPoint;
        unsigned vocalId = 0;
    };
    State m_state;

    engine::Sprite* m_background = nullptr;
    engine::Sprite* m_wings = nullptr;
    engine::Sprite* m_princess = nullptr;
    engine::Sprite* m_princessEyesClosed = nullptr;
    engine::Sprite* m_moreButton = nullptr;
    engine::Sprite* m_bottomBar = nullptr;
    engine::Sprite* m_musicButton = nullptr;
    engine::Sprite* m_shareButton = nullptr;
    engine::Sprite* m_playButton = nullptr;
    engine::Sprite* m_effectsButton = nullptr;
    engine::Sprite* m_shine = nullptr;
    engine::Sprite* m_title = nullptr;
};
