// What a screen reports to the runner's `dump screen`.
//
// Every screen keeps its own state in one plain struct member; it also derives from `ScreenState`
// and returns that struct as a JSON object by plain field names (its flags, counters, page,
// current tool ...). `app::dumpScreen` finds the running scene's screen layer and asks it.
#pragma once

#include <nlohmann/json.hpp>

class ScreenState {
public:
    virtual ~ScreenState() = default;
    // The screen's own state as a JSON object of plain field names.
    virtual nlohmann::json dumpState() const = 0;
};
