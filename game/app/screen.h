// The two static operations every screen layer offers, written once.
//
// A screen's `create` builds the layer and runs its `init`; a failed `init` gives no layer. Its
// `scene` wraps that layer in a fresh scene, so the router can run it; when the layer cannot be
// built the scene stays empty rather than holding half a screen. Each screen keeps its own static
// `create` and `scene` and forwards to these:
//
//     engine::Ptr<Main_Screen> Main_Screen::create() { return app::createScreen(new Main_Screen()); }
//     engine::Ptr<engine::Scene> Main_Screen::scene() { return app::sceneWith<Main_Screen>(); }
//
// `createScreen` takes the new layer from the screen itself, whose constructor is not public.
#pragma once

#include "engine/ref.h"
#include "engine/scene.h"

namespace app {

template <class Screen>
engine::Ptr<Screen> createScreen(Screen* fresh)
{
    engine::Ptr<Screen> layer(fresh);
    if (!layer->init()) return nullptr;
    return layer;
}

template <class Screen>
engine::Ptr<engine::Scene> sceneWith()
{
    engine::Ptr<engine::Scene> scene = engine::Scene::create();
    if (engine::Ptr<Screen> layer = Screen::create()) scene->addChild(layer);
    return scene;
}

}  // namespace app
