// What the desktop shell decides before it opens a window: the window size, the data folder, the
// names of the files it writes, and whether there is a display to open a window on.
//
// Everything here is a plain function of its inputs (the environment is passed in, not read), so
// the rules are testable without SDL or a display. The shell reads the real environment and calls
// these once at start-up.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// The window's first size in screen coordinates, before any resize by the user.
struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The design frame's size: the window's default size.
constexpr WindowSize kDefaultWindowSize{768, 1024};
// Limits of `--window`: smaller is unusable, larger is beyond any display and the CPU renderer.
constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 8192;

// Reads "WxH" (also "WXH"; decimal digits only, no sign, no blanks). nullopt for anything else or a
// side outside [kMinWindowSide, kMaxWindowSide].
std::optional<WindowSize> parseWindowSize(std::string_view text);

// The default size for a display whose usable area is `usable` (zero when unknown): the design
// frame's 768 x 1024 when it fits, otherwise the largest size of the same 3:4 shape that fits.
WindowSize fitDefaultWindow(WindowSize usable);

// The name of the app's folder inside the user's data home.
constexpr const char* kAppFolderName = "moonpetal-salon";

// The writable folder the game uses when `--data-dir` is not given: `$XDG_DATA_HOME/moonpetal-salon`,
// or `$HOME/.local/share/moonpetal-salon` when XDG_DATA_HOME is unset, empty or relative (relative
// values are invalid by the XDG rules). Empty when neither gives an absolute folder.
std::string defaultDataFolder(const char* xdgDataHome, const char* home);

// Where the desktop share sheet keeps copies of shared pictures: the "Shared" folder in the
// writable folder, so a run with `--data-dir` never writes outside the folder it was given.
std::filesystem::path sharedFolder(const std::filesystem::path& writableFolder);

// A file name of the form "<stem> YYYY-MM-DD HH.MM.SS.png" (local time) that does not exist yet in
// `folder`: " 2", " 3" ... are added before ".png" while the name is taken.
std::string freshTimestampedName(const std::filesystem::path& folder, std::string_view stem,
                                 std::time_t when);

// Whether a window can be opened: a video driver was chosen explicitly (SDL_VIDEODRIVER), or an X11
// (DISPLAY) or Wayland (WAYLAND_DISPLAY) display is named. Empty values count as unset.
bool haveDisplay(const char* sdlVideoDriver, const char* display, const char* waylandDisplay);

// What the shell prints when there is no display: what is missing and the ways to run anyway.
std::string noDisplayAdvice(bool xvfbRunAvailable);

// Whether `name` is a plain file name: not empty, no folder separators, not "." or "..", no NUL.
// Host calls name files this way; anything else is refused rather than followed.
bool isPlainFileName(std::string_view name);

}  // namespace desktop
