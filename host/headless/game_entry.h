// What a host needs of the game: the native entry points a device calls (library load, renderer
// initialisation with the surface size, background and foreground, the host's callbacks) and what
// the runner reports of the game's own state. The game library provides one; the runner's tests
// provide a small one of their own.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace runner {

class GameEntry {
public:
    virtual ~GameEntry() = default;

    // The library is loaded (once per process).
    virtual void load() = 0;
    // The graphics surface was created with this size in pixels: the first call starts the game,
    // later ones mean the graphics context was re-created.
    virtual void initRenderer(int width, int height) = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    // A native callback from the host by its method name, with its text argument if any.
    virtual void hostCallback(const std::string& name, const std::optional<std::string>& text) = 0;
    // The process ends: every global of the game goes back to its initial value.
    virtual void reset() = 0;

    // `dump globals`: every global game value by its name in the game.
    virtual nlohmann::json dumpGlobals() = 0;
    // `dump screen`: the running screen's own state, or null when it reports none.
    virtual nlohmann::json dumpScreen() = 0;
};

}  // namespace runner
