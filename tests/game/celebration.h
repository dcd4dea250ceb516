// What a level's celebration leaves in a runner trace, for the completion tables of the level
// tests: its final voice line, the phase burst's fanfare and the settings panel's next arrow
// pulsing. Each is looked for in one stretch of the trace, so that a run can first leave a task
// undone (no sign of a celebration) and then finish it (every sign, once).
//
//     const Celebration before = celebrationIn(trace, 0, marker, "I AM FEELING VERY GOOD NOW.mp3");
//     EXPECT_TRUE(before.none());
#pragma once

#include "scenario.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

struct Celebration {
    size_t finalLines = 0;   // the level's final voice line started
    size_t bursts = 0;       // the phase burst's fanfare ("particle 2.mp3") started
    bool nextPulsing = false;  // the settings panel's next arrow runs an action at the stretch's end
    bool hasFinalLine = true;  // false: the level celebrates without a voice line (makeup)

    bool none() const { return finalLines == 0 && bursts == 0 && !nextPulsing; }
    bool once() const { return finalLines == (hasFinalLine ? 1u : 0u) && bursts == 1; }
};

// The stretch of the trace from the frame `from` up to its `marker`-th `dump node` (counted from
// 0), a dump of "setting_next.png" that gives the arrow's state at the stretch's end; the scripts
// dump no other node. An empty `finalLine`: the level has none.
inline Celebration celebrationIn(const scenario::Trace& trace, long from, size_t marker, const std::string& finalLine)
{
    Celebration c;
    c.hasFinalLine = !finalLine.empty();
    long to = -1;
    size_t seen = 0;
    for (const nlohmann::json& e : trace.all("dump")) {
        if (e["what"] != "node") continue;
        if (seen++ != marker) continue;
        to = e["f"].get<long>();
        const nlohmann::json& nodes = e["data"];
        c.nextPulsing = nodes.is_array() && !nodes.empty() && nodes[0]["actions"].get<int>() >= 1;
        break;
    }
    for (const nlohmann::json& e : trace.where("effect", {{"op", "play"}})) {
        const long f = e["f"].get<long>();
        if (f < from || (to >= 0 && f > to)) continue;
        c.finalLines += e["file"] == finalLine;
        c.bursts += e["file"] == "particle 2.mp3";
    }
    return c;
}

// Whether a level's `dump screen` shows every field of `expected`; "task N" stands for the N-th
// task flag.
inline ::testing::AssertionResult shows(const nlohmann::json& screen, const nlohmann::json& expected)
{
    for (const auto& [key, value] : expected.items()) {
        const nlohmann::json seen =
            key.rfind("task ", 0) == 0 ? screen["tasks"][std::stoi(key.substr(5)) - 1] : screen[key];
        if (seen != value) return ::testing::AssertionFailure() << key << " is " << seen << ", not " << value;
    }
    return ::testing::AssertionSuccess();
}
