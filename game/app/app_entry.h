// The game's entry points: what a host calls to start and drive the game.
//
// A device host (the JNI glue), the desktop shell and the headless runner all enter the game
// through these plain functions, in this order: `libraryLoad` once per process, then
// `rendererInitialised` with the surface size (the first call starts the game and runs the home
// screen; later calls mean the graphics context was re-created and keep all state). Background and
// foreground, and the host's native callbacks, may come at any time after that. The back key and
// touches are not here: they are engine input, delivered by the host to the director.
//
// The engine context (director, audio, store, files) must exist before `rendererInitialised` and
// stay for as long as the game runs; the host owns it. Everything runs on the main thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace app {

// The native interface version a library load reports (JNI 1.4).
constexpr int kNativeInterfaceVersion = 0x00010004;

// Library load: `vm` is the host's virtual machine (nullptr when there is none), handed to the host
// bridge. Returns kNativeInterfaceVersion.
int libraryLoad(void* vm = nullptr);
// The virtual machine the last library load handed over (nullptr without one).
void* hostVirtualMachine();

// The renderer was initialised with a surface of width x height pixels. The first call sets the
// frame size, creates the application object and runs the launch sequence; every later call
// resets the renderer's cached state and posts the came-to-foreground notification.
void rendererInitialised(int width, int height);

// The app went to the background / comes back to the foreground.
void enteredBackground();
void willEnterForeground();

// A native callback from the host by its method name ("ScaleMyView", "saveShareCallback",
// "isAdColonyAdAvailable", "AdColonyVideoShown") with its text argument, if any. Returns false,
// after one log line, for a name the game does not know.
bool hostCallback(std::string_view name, const std::optional<std::string>& text);

// Ends the process's game state, as a new process would see it: every global back to its
// initial value and the application object forgotten, so the next `rendererInitialised` launches
// again. The engine context and the store are the host's and are left alone.
void resetForRelaunch();

// Whether the application object exists (the first renderer initialisation has happened).
bool isLaunched();

// `dump globals`: every global of the game by its name ("Which_Level", "music", "tool_com12" as an
// array of 20, "My_ScreenSize" as [w, h], ...).
nlohmann::json dumpGlobals();

// `dump screen`: the running screen's own state (see screen_state.h); during a transition the
// screen entering. null when the running scene has no screen that reports its state.
nlohmann::json dumpScreen();

}  // namespace app
