// The table of the game's screens, by which scenes are built without screens knowing each other.
//
// Every screen class has a static `scene()` that builds its scene. The router, the launch
// sequence and the screens themselves ask this table for "the level screen" or "level 3" instead of
// naming the class, so the router's order is complete even before every screen is written. Each
// screen's own source file puts itself in the table with one line at namespace scope:
//
//     static const ScreenRegistration kRegistration(ScreenId::Home, &Main_Screen::scene);
//
// (the game library is linked whole, so such a file is always part of the program). Asking for a
// screen that is not registered logs one line and gives nullptr, and the caller stays where it is.
// Tests may put a small stand-in screen in the table with `registerScreen` and go back to the
// screens of the build with `restoreBuiltInScreens`.
#pragma once

#include "engine/ref.h"
#include "engine/scene.h"

#include <functional>
#include <optional>
#include <string_view>

enum class ScreenId {
    Home,          // Main_Screen
    Story,         // Story_View, page Which_Story
    LevelScreen,   // Level_Screen
    Loading,       // LoadinScreen
    FlowerBath,    // level 1, Flower_Bath
    Spa,           // level 2, Spa_View
    Makeup,        // level 3, Makeup_view
    DressUp,       // level 4, Dress_up_view
    Photo,         // level 5, view_6_camara
};

using SceneFactory = std::function<engine::Ptr<engine::Scene>()>;

// Puts (or replaces) the factory of a screen; an empty factory removes it.
void registerScreen(ScreenId id, SceneFactory factory);
bool isScreenRegistered(ScreenId id);
// Builds a new scene of the screen; nullptr (logged) when it is not registered or its `init` failed.
engine::Ptr<engine::Scene> createScreenScene(ScreenId id);
// Leaves `screen` for another screen under a round fade of `fadeSeconds`: the leaving screen first
// switches its touch and back key off, stops its actions, timers and sounds (the transition lets
// both scenes tick), then the next scene replaces it. When the next screen is missing (logged)
// the leaving screen stays, switched off.
void leaveScreenFor(engine::Node& screen, ScreenId id, float fadeSeconds);
// The screen of level 1 to 5; nullopt outside that range.
std::optional<ScreenId> screenOfLevel(int level);
// The class name of a screen ("Main_Screen", "LoadinScreen" ...), and back.
const char* screenName(ScreenId id);
std::optional<ScreenId> screenByName(std::string_view className);

// Puts the table back to the screens that registered themselves at start-up (tests).
void restoreBuiltInScreens();
// Empties the table (tests).
void clearScreenRegistry();

// A screen's self-registration, made at start-up by a namespace-scope object in its source file.
struct ScreenRegistration {
    ScreenRegistration(ScreenId id, SceneFactory factory);
};
