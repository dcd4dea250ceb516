#include "app/game_app.h"

#include "app/globals.h"
#include "app/screen_registry.h"
#include "services/host_bridge.h"

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/store.h"

#include <string>

namespace {

// Every write of a persistent key is flushed at once, so a killed app keeps it.
void storeBool(const char* key, bool value)
{
    engine::KeyValueStore& store = engine::KeyValueStore::current();
    store.setBoolForKey(key, value);
    store.flush();
}

void storeInt(const char* key, int32_t value)
{
    engine::KeyValueStore& store = engine::KeyValueStore::current();
    store.setIntegerForKey(key, value);
    store.flush();
}

void storeFloat(const char* key, float value)
{
    engine::KeyValueStore& store = engine::KeyValueStore::current();
    store.setFloatForKey(key, value);
    store.flush();
}

// Clears the per-entry flag of every stored skeleton-data entry, 1000 up to "SpineResetData"
// (read again before every pass, as an entry's write could move it), then resets the list.
void resetSkeletonData()
{
    engine::KeyValueStore& store = engine::KeyValueStore::current();
    // 64-bit, so that a stored INT_MAX cannot overflow the counter.
    int64_t i = GameApp::kSpineFirstEntry;
    for (; i <= store.getIntegerForKey(GameApp::kSpineResetDataKey); ++i) {
        if (i >= int64_t(GameApp::kSpineFirstEntry) + GameApp::kSpineMaxEntries) {
            engine::log("launch: \"%s\" = %d is beyond any list the game keeps; stopped after %d entries",
                        GameApp::kSpineResetDataKey, store.getIntegerForKey(GameApp::kSpineResetDataKey),
                        GameApp::kSpineMaxEntries);
            break;
        }
        const std::string name = store.getStringForKey(std::to_string(i));
        storeBool((GameApp::kSpineDataFlagPrefix + name).c_str(), false);
    }
    storeInt(GameApp::kSpineIndexKey, 1);
    storeBool(GameApp::kSpineFirstTimeKey, false);
    storeInt(GameApp::kSpineResetDataKey, GameApp::kSpineFirstEntry);
}

}  // namespace

int GameApp::storedLanguageId()
{
    engine::KeyValueStore& store = engine::KeyValueStore::current();
    return store.getBoolForKey(kIsLocalAppLanguageKey) ? store.getIntegerForKey(kMultiLanguageIdKey) : 0;
}

bool GameApp::applicationDidFinishLaunching()
{
    engine::Director& director = engine::Director::current();
    engine::AudioEngine& audio = engine::AudioEngine::current();

    // Design frame: the director always maps the surface onto 768 x 1024 by exact fit.
    My_ScreenSize = engine::Size{768, 1024};

    // Device class: always the tall-screen layout
    isIphone5 = true;
    I5_Height = 44;

    // Banner defaults
    storeFloat(kScaleRatioKey, 1.0f);
    storeBool(kAdGravityBottomKey, true);

    // Menu music, silent until the home screen raises it
    audio.playBackgroundMusic("Main Screen.mp3", true);
    audio.setBackgroundMusicVolume(0);

    // Language, reported to the host
    LanguageID = storedLanguageId();
    demoClass::My_LanguageCodeIs(LanguageID);

    // Skeleton-data housekeeping
    resetSkeletonData();

    // Fresh wardrobe and makeup (the home screen completes the fresh makeover when it opens)
    DressFlag = 0;
    HairFlag = 10;
    SandleFlag = 0;
    TopFlag = 9;
    SkirtFlag = 10;
    HairBandFlag = EaringFlag = NecklessFlag = LegisFlag = WandFlag = 0;
    eye_boll_char_make_up = lip_stick_draw = eye_shadow_draw = blashes_draw = 0;
    eye_liner_char_make_up = manageBlushesTattoo = eye_broew_char_make_up = 0;

    // No statistics display, 60 frames a second and a 2D projection are how the engine always
    // runs, so there is nothing to set for them.

    // The home screen, without a transition
    engine::Ptr<engine::Scene> home = createScreenScene(ScreenId::Home);
    if (!home) {
        // Keep the director showing something, so input and dumps have a scene to look at.
        engine::log("launch: no home screen; showing an empty scene");
        home = engine::Scene::create();
    }
    director.runWithScene(std::move(home));
    return true;
}

void GameApp::applicationDidEnterBackground()
{
    engine::Director::current().pause();
    engine::AudioEngine& audio = engine::AudioEngine::current();
    audio.setEffectsVolume(0);
    audio.setBackgroundMusicVolume(0);
}

void GameApp::applicationWillEnterForeground()
{
    engine::Director::current().resume();
    engine::AudioEngine& audio = engine::AudioEngine::current();
    if (effects == 1) audio.setEffectsVolume(1.0f);
    if (music == 1) audio.setBackgroundMusicVolume(1.0f);
}
