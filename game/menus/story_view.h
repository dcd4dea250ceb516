// The story introduction: `Story_View`, four illustrated pages told before the levels.
//
// The heroine plays in the forest and follows a white rabbit (page 1), reaches a tree hole where
// the rabbit vanishes (page 2), looks in and falls (page 3), and floats down past strange objects to
// a magic mirror that flashes the five level pictures (page 4). Each page is a new scene; the
// global `Which_Story` (1 to 4) tells `init` which one to build. A page shows its narrated text in
// a panel at the bottom, in the player's language and shrunk to fit, plays its voice recording as
// a timed step, and animates skeletal characters, particles and idle motions.
//
// Pages 1 to 3 move on by themselves when their narration is over (`ReplaceScene`: straight to the
// next page, or from page 3 through the loading screen to page 4). Page 4 waits: its skip button
// leads through the loading screen to the level screen (`redirect_level`), touching the mirror
// picture goes straight to the level screen. The skip button on pages 1 to 3 moves on to the next
// page 0.3 s after the tap. The back key, on from 1.5 s after the page opened, goes home.
//
// Every character is a pair of skeletons: the one shown and an identical copy attached to it as a
// child drawn behind it (z -1), which plays the same animations.
#pragma once

#include "app/screen_state.h"

#include "engine/label.h"
#include "engine/layer.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/skeleton.h"
#include "engine/sprite.h"

#include <string>
#include <vector>

class Story_View : public engine::Layer, public ScreenState {
public:
    static engine::Ptr<Story_View> create();
    // A scene holding one new story page (page `Which_Story`).
    static engine::Ptr<engine::Scene> scene();

    bool init() override;
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override;
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override;
    void keyBackClicked() override;

    // Page builders: the forest (page 1), the tree hole (pages 2 and 3), the fall (page 4).
    void Story_1();
    void Story_2();
    void Story_4();

    // Touch and back-key switches.
    void TouchOn(float dt = 0);
    void TouchOff(float dt = 0);
    void EnabledKeyBack(float dt = 0);

    // Timed steps: page 1's leaf bursts, a random gesture of the characters, page 4's second and
    // third narration.
    void start_particle(float dt = 0);
    void Char_Anim_random(float dt = 0);
    void story4_sound1(float dt = 0);
    void story4_sound2(float dt = 0);

    // Page changes: the next page (pages 1 to 3), the level screen through the loading screen.
    void ReplaceScene(float dt = 0);
    void redirect_level(float dt = 0);

    nlohmann::json dumpState() const override;

    // Seconds.
    static constexpr float kKeyBackDelay = 1.5f;
    static constexpr float kSkipDelay = 0.3f;
    static constexpr float kStory4Sound1At = 12.0f;
    static constexpr float kStory4Sound2After = 8.05f;
    // The width the text is shrunk to fit, and its box.
    static constexpr float kTextWidth = 750.0f;
    static constexpr float kTextBoxHeight = 800.0f;
    // The smallest font a text is shrunk to.
    static constexpr float kMinFontSize = 8.0f;
    // The animation every character returns to.
    static constexpr const char* kIdle = "Idle";

protected:
    Story_View() = default;

private:
    // A character: the skeleton shown and its copy drawn behind it.
    struct Character {
        engine::SkeletonAnimation* main = nullptr;
        engine::SkeletonAnimation* copy = nullptr;
        void setAnimation(int track, const char* name, bool loop) const;
        void addAnimation(int track, const char* name, bool loop) const;
        void setTimeScale(float scale) const;
    };
    // Builds a character from "<name>.json" / "<name>.atlas" and adds it to `parent`.
    Character addCharacter(engine::Node* parent, const std::string& name, engine::Vec2 position, int zOrder);

    // Shows the text of English key `key` in the player's language at `fontSize`, shrunk to fit.
    void showText(const char* key, float fontSize);
    // Stops everything the page does before it leaves: touch, back key, actions of every node,
    // scheduled callbacks, sound effects.
    void stopPage();
    // A picture added to `parent` at a design point.
    engine::Sprite* addPicture(engine::Node* parent, const char* file, engine::Vec2 point, int zOrder = 0);

    // What the page keeps: which page, the touch points, the text, the gestures played.
    struct State {
        int page = 1;
        engine::Vec2 touchPoint;
        engine::Vec2 scrollTouchPoint;
        std::string text;
        float fontSize = 0;
        std::vector<std::string> gestures;
        bool leaving = false;
        unsigned voiceId = 0;
    };
    State m_state;

    engine::Sprite* m_panel = nullptr;
    engine::Label* m_text = nullptr;
    engine::Sprite* m_skip = nullptr;
    std::vector<Character> m_characters;
    // The characters that make random gestures (page 1's and page 2's heroine).
    std::vector<Character> m_gesturing;
    engine::ParticleSystem* m_leafBursts[2] = {nullptr, nullptr};
    engine::Node* m_container = nullptr;  // pages 2 and 3
    engine::Layer* m_scroll = nullptr;    // page 4
    engine::Sprite* m_mirror = nullptr;   // page 4
};
