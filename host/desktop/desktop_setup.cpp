/*
 * Works out start-up choices and file names from the values handed in. Input that cannot be used
 * is answered with nullopt, an empty string or false, and the caller decides what to tell the
 * user. The checks of environment values share `isSet`, which treats a missing and an empty
 * variable alike. Only `freshTimestampedName` looks at the disk, to see which names are taken.
 */
#include "desktop/desktop_setup.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace desktop {

namespace {

std::optional<int> parseSide(std::string_view digits)
{
    // Six digits always fit an int. Leading zeros count towards the limit: "000800" is 800,
    // "0000800" is refused.
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    // `from_chars` would accept a leading minus, so the characters are checked first.
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (value < kMinWindowSide || value > kMaxWindowSide) return std::nullopt;
    return value;
}

bool isSet(const char* value) { return value && *value; }

}  // namespace

std::optional<WindowSize> parseWindowSize(std::string_view text)
{
    size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto width = parseSide(text.substr(0, x));
    // Only the first x splits the text: "800x600x2" leaves "600x2" here, which fails the digit
    // check.
    auto height = parseSide(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return WindowSize{*width, *height};
}

WindowSize fitDefaultWindow(WindowSize usable)
{
    const WindowSize frame = kDefaultWindowSize;
    if (usable.width <= 0 || usable.height <= 0) return frame;
    if (usable.width >= frame.width && usable.height >= frame.height) return frame;
    // Scale the 3:4 frame down by the tighter of the two sides; never below the minimum size.
    double scale = std::min(double(usable.width) / frame.width, double(usable.height) / frame.height);
    // For a usable 1280 x 720 the height is tighter: 720 / 1024 = 0.703125, giving 540 x 720.
    // Truncation keeps the result from outgrowing the area.
    WindowSize fitted{int(frame.width * scale), int(frame.height * scale)};
    // Each side is raised on its own, so a tiny area loses the 3:4 shape: 60 x 80 becomes 64 x 80.
    fitted.width = std::max(fitted.width, kMinWindowSide);
    fitted.height = std::max(fitted.height, kMinWindowSide);
    return fitted;
}

std::string defaultDataFolder(const char* xdgDataHome, const char* home)
{
    std::filesystem::path base;
    if (isSet(xdgDataHome) && std::filesystem::path(xdgDataHome).is_absolute()) {
        base = xdgDataHome;
    } else if (isSet(home) && std::filesystem::path(home).is_absolute()) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return (base / kAppFolderName).string();
}

std::filesystem::path sharedFolder(const std::filesystem::path& writableFolder)
{
    return writableFolder / "Shared";
}

std::string freshTimestampedName(const std::filesystem::path& folder, std::string_view stem,
                                 std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    std::string base = std::string(stem) + " " + stamp;
    std::string name = base + ".png";
    std::error_code ec;
    // Two files in one second get the plain name and then " 2". With `ec` passed, a failed lookup
    // counts as a free name instead of throwing.
    for (int n = 2; std::filesystem::exists(folder / name, ec) && n < 10000; ++n) {
        name = base + " " + std::to_string(n) + ".png";
    }
    return name;
}

bool haveDisplay(const char* sdlVideoDriver, const char* display, const char* waylandDisplay)
{
    // Only presence is tested: naming a display that is not running still gives true.
    return isSet(sdlVideoDriver) || isSet(display) || isSet(waylandDisplay);
}

std::string noDisplayAdvice(bool xvfbRunAvailable)
{
    std::string text =
        "moonpetal: there is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
        "  To play without a window, run a script headless:  moonpetal --script FILE  (see the README)\n";
    // `MOONPETAL_XVFB` has an effect only when xvfb-run is found, so it is offered only then.
    if (xvfbRunAvailable) {
        text += "  To run the window on a virtual display:  MOONPETAL_XVFB=1 moonpetal ...  (or xvfb-run -a moonpetal ...)\n";
    } else {
        text += "  To run the window on a virtual display, install xvfb (it provides xvfb-run) and run:  xvfb-run -a moonpetal ...\n";
    }
    return text;
}

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // A NUL would end the name early once it is passed on as a C string. Dots inside a name,
        // as in "a..b", are accepted because they cannot climb without a separator.
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

}  // namespace desktop
