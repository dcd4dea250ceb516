// The game in a window on a computer: build/moonpetal without `--script`.
//
// `run` opens a resizable SDL2 window (768 x 1024 by default, smaller when the display is smaller),
// creates the engine context with the SDL_mixer sound backend and the desktop host bridge, starts
// the game through its entry points as a device host would, and then runs one game frame per
// display refresh with the wall clock: input events become touches and the back key, the software
// renderer's frame is drawn at the window's pixel size and shown through a streaming texture.
// Losing the window's focus sends the game to the background; regaining it brings it back.
//
// The game's files go to the user's data folder for the app (desktop_setup.h), or `--data-dir`.
// Without a display `run` says how to play headless, or re-runs itself under `xvfb-run` when
// MOONPETAL_XVFB=1 is set; it never waits for a display that is not there. Keys: desktop_input.h.
//
// MOONPETAL_FRAME_STATS=1 (or F3 in the window) logs frame times every few seconds and on exit.
#pragma once

#include <string>

namespace desktop {

struct ShellOptions {
    std::string dataDir;    // writable folder; empty: the user's data folder for the app
    std::string assetsDir;  // resource folder (the generated resources beside the executable)
    std::string window;     // "WxH" in screen coordinates; empty: the default size
    bool fullscreen = false;
    bool mute = false;      // no sound device at all
};

// Runs the game in a window until it is closed. Returns the process's exit status: 0 after the
// window was closed, 1 when no window could be opened (no display, SDL failure, no data folder),
// 2 for a bad option.
int run(const ShellOptions& options);

}  // namespace desktop
