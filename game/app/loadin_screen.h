// The loading screen and the router between the areas of the game.
//
// A screen that moves on to another area raises one one-shot routing flag (and, for a level, sets
// `Which_Level`) and replaces itself with this screen. It shows its picture and night-sky
// particles, and 3.0 s after it was built `redirect` serves the first flag that is set, in this
// order: `load_mainScreen` (story), `load_sory4` (story page 4), `load_levelScreen` (level
// screen), `load_playArea` then `load_NextPrevios` (level `Which_Level`). Only that flag is
// cleared; another one stays set for the next loading screen. No flag, an unknown level, or a
// screen missing from the build: the loading screen stays. It takes no touches, and its back key
// only silences the sound effects.
#pragma once

#include "app/screen_state.h"

#include "engine/layer.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/sprite.h"

class LoadinScreen : public engine::Layer, public ScreenState {
public:
    static engine::Ptr<LoadinScreen> create();
    // A scene holding one new loading screen.
    static engine::Ptr<engine::Scene> scene();

    bool init() override;
    void keyBackClicked() override;

    // The router, scheduled once by `init` 3.0 s after the screen is built.
    void redirect(float dt = 0);
    // Switches the back key on (3.0 s after `init`).
    void start_keyback(float dt = 0);

    nlohmann::json dumpState() const override;

    // Seconds before the router runs, and before the back key is on.
    static constexpr float kRedirectDelay = 3.0f;
    static constexpr float kKeyBackDelay = 3.0f;

protected:
    LoadinScreen() = default;

private:
    engine::Sprite* m_background = nullptr;
    engine::ParticleSystem* m_particles = nullptr;
};
