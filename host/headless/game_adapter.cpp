/*
 * Forwards each virtual call to one free function of the game library and holds no state of its
 * own, so the order of calls, such as loading before initialising the renderer, is left to the
 * caller.
 */
#include "game_adapter.h"

#include "app/app_entry.h"

namespace runner {

void GameAdapter::load() { app::libraryLoad(nullptr); }
void GameAdapter::initRenderer(int width, int height) { app::rendererInitialised(width, height); }
void GameAdapter::enterBackground() { app::enteredBackground(); }
void GameAdapter::enterForeground() { app::willEnterForeground(); }
void GameAdapter::hostCallback(const std::string& name, const std::optional<std::string>& text)
{
    app::hostCallback(name, text);
}
void GameAdapter::reset() { app::resetForRelaunch(); }
nlohmann::json GameAdapter::dumpGlobals() { return app::dumpGlobals(); }
nlohmann::json GameAdapter::dumpScreen() { return app::dumpScreen(); }

}  // namespace runner
