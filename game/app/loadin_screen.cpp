#include "app/loadin_screen.h"

#include "app/globals.h"
#include "app/screen.h"
#include "app/screen_registry.h"

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/transition.h"

namespace {

// Fades over to a new scene of the screen; false (and nothing changes) when it cannot be built.
bool goTo(ScreenId id, float seconds)
{
    engine::Ptr<engine::Scene> next = createScreenScene(id);
    if (!next) return false;
    engine::Director::current().replaceScene(engine::RoundFade::create(seconds, std::move(next)));
    return true;
}

// Serves one of the first three flags: clears it and empties the texture cache only when the
// screen can be shown, so a missing screen leaves the request standing.
bool serveMenuFlag(bool& flag, ScreenId id)
{
    if (!flag) return false;
    if (!isScreenRegistered(id)) {
        engine::log("router: %s requested but missing; staying", screenName(id));
        return true;
    }
    flag = false;
    engine::TextureCache::current().removeAllTextures();
    goTo(id, 1.0f);
    return true;
}

const ScreenRegistration kRegistration(ScreenId::Loading, &LoadinScreen::scene);

}  // namespace

engine::Ptr<LoadinScreen> LoadinScreen::create() { return app::createScreen(new LoadinScreen()); }

engine::Ptr<engine::Scene> LoadinScreen::scene() { return app::sceneWith<LoadinScreen>(); }

bool LoadinScreen::init()
{
    if (!Layer::init()) return false;

    // Nothing to touch; the back key wakes up once the fade-in is over
    setKeypadEnabled(false);
    scheduleOnce(&LoadinScreen::start_keyback, kKeyBackDelay);
    setTouchEnabled(false);

    // Background
    engine::Ptr<engine::Sprite> background = engine::Sprite::create("loadingScreen_bg.png");
    background->setPosition(384 * POSX(), 512 * POSY());
    background->setScale(POSX(), POSY());
    m_background = background;
    addChild(background);

    // Night sky particles
    engine::Ptr<engine::ParticleSystem> particles = engine::ParticleSystem::create("SkyNight1.plist");
    particles->setPosition(384 * POSX(), 700 * POSY());
    particles->setScale(POSS());
    m_particles = particles;
    addChild(particles);

    scheduleOnce(&LoadinScreen::redirect, kRedirectDelay);

    // Tall-screen layout
    applyTallScreenLayout(*this, *m_background);
    return true;
}

void LoadinScreen::keyBackClicked() { engine::AudioEngine::current().stopAllEffects(); }

void LoadinScreen::start_keyback(float) { setKeypadEnabled(true); }

void LoadinScreen::redirect(float)
{
    if (serveMenuFlag(load_mainScreen, ScreenId::Story)) return;
    if (serveMenuFlag(load_sory4, ScreenId::Story)) return;
    if (serveMenuFlag(load_levelScreen, ScreenId::LevelScreen)) return;

    bool* flag = load_playArea ? &load_playArea : load_NextPrevios ? &load_NextPrevios : nullptr;
    if (!flag) return;
    std::optional<ScreenId> level = screenOfLevel(Which_Level);
    if (!level) {
        engine::log("router: no level %d; staying", Which_Level);
        return;
    }
    if (!isScreenRegistered(*level)) {
        engine::log("router: %s requested but missing; staying", screenName(*level));
        return;
    }
    *flag = false;
    // Levels 1 and 2 start a fresh makeover; later levels carry the makeup and wardrobe forward.
    if (Which_Level == 1 || Which_Level == 2) resetMakeoverState();
    goTo(*level, 1.5f);
}

nlohmann::json LoadinScreen::dumpState() const
{
    return {{"keyBackEnabled", isKeypadEnabled()},
            {"touchEnabled", isTouchEnabled()},
            {"redirectPending", isScheduled(&LoadinScreen::redirect)}};
}
