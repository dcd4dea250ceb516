/*
 * Keeps one factory slot per screen in two arrays: the live table, which lookups and scene
 * building read, and a second one that only the self-registration objects fill. A registration
 * writes both, while `registerScreen` and `clearScreenRegistry` change just the live table, so
 * `restoreBuiltInScreens` can undo them by copying the second over it. `leaveScreenFor` quiets the
 * old screen, builds the next through `createScreenScene` and gives it to the director.
 */
#include "app/screen_registry.h"

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/transition.h"

#include <array>

namespace {

// `Photo` has to stay the last enumerator: ids are cast straight to indices, so its value 8 gives
// 9 slots, and an id added after it would index past the end.
constexpr size_t kScreenCount = size_t(ScreenId::Photo) + 1;
using Table = std::array<SceneFactory, kScreenCount>;

// Function-local statics: registrations run during static initialisation, in any order.
Table& table()
{
    static Table factories;
    return factories;
}

Table& builtIn()
{
    static Table factories;
    return factories;
}

}  // namespace

void registerScreen(ScreenId id, SceneFactory factory) { table()[size_t(id)] = std::move(factory); }

bool isScreenRegistered(ScreenId id) { return bool(table()[size_t(id)]); }

engine::Ptr<engine::Scene> createScreenScene(ScreenId id)
{
    // A copy: building the scene may register or replace screens.
    SceneFactory factory = table()[size_t(id)];
    if (!factory) {
        engine::log("screens: %s is not part of this build", screenName(id));
        return nullptr;
    }
    engine::Ptr<engine::Scene> scene = factory();
    if (!scene) engine::log("screens: %s could not be built", screenName(id));
    return scene;
}

std::optional<ScreenId> screenOfLevel(int level)
{
    switch (level) {
    case 1: return ScreenId::FlowerBath;
    case 2: return ScreenId::Spa;
    case 3: return ScreenId::Makeup;
    case 4: return ScreenId::DressUp;
    case 5: return ScreenId::Photo;
    default: return std::nullopt;
    }
}

const char* screenName(ScreenId id)
{
    switch (id) {
    case ScreenId::Home: return "Main_Screen";
    case ScreenId::Story: return "Story_View";
    case ScreenId::LevelScreen: return "Level_Screen";
    case ScreenId::Loading: return "LoadinScreen";
    case ScreenId::FlowerBath: return "Flower_Bath";
    case ScreenId::Spa: return "Spa_View";
    case ScreenId::Makeup: return "Makeup_view";
    case ScreenId::DressUp: return "Dress_up_view";
    case ScreenId::Photo: return "view_6_camara";
    }
    return "?";
}

std::optional<ScreenId> screenByName(std::string_view className)
{
    // Relies on the ids running from 0 without gaps. The match is exact, so "Spa_View" is found at
    // index 5 but "spa_view" is not found.
    for (size_t i = 0; i < kScreenCount; ++i) {
        if (className == screenName(ScreenId(i))) return ScreenId(i);
    }
    return std::nullopt;
}

// Copies every slot, so a screen that was put in by `registerScreen` alone becomes empty again.
void restoreBuiltInScreens() { table() = builtIn(); }

void clearScreenRegistry()
{
    for (SceneFactory& factory : table()) factory = nullptr;
}

ScreenRegistration::ScreenRegistration(ScreenId id, SceneFactory factory)
{
    // Copied before the next line moves `factory` away; in the other order this slot would receive
    // a moved-from function.
    builtIn()[size_t(id)] = factory;
    registerScreen(id, std::move(factory));
}

void leaveScreenFor(engine::Node& screen, ScreenId id, float fadeSeconds)
{
    if (auto* layer = dynamic_cast<engine::Layer*>(&screen)) {
        layer->setKeypadEnabled(false);
        layer->setTouchEnabled(false);
    }
    screen.stopAllActions();
    screen.unscheduleAllCallbacks();
    engine::AudioEngine::current().stopAllEffects();
    // Built after the effects are stopped, so a sound started while the next scene is being built
    // is not cut off.
    engine::Ptr<engine::Scene> next = createScreenScene(id);
    if (next) engine::Director::current().replaceScene(engine::RoundFade::create(fadeSeconds, std::move(next)));
}
