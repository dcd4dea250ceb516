// Scenario tests: play a runner script against the real game in-process and look at its trace.
//
//     scenario::Trace trace = scenario::run(R"(
//         launch
//         wait 4
//         tap @"play button.png"
//     )");
//     EXPECT_EQ(trace.exitStatus, 0) << trace.errors;
//     EXPECT_EQ(trace.scenes().back(), "LoadinScreen");
//
// Each run is a new game process as far as the game can tell (its globals are reset first) with
// the build's generated resources and, unless the options name one, a fresh writable folder.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

struct Options {
    uint32_t seed = 1;
    // The writable folder; empty: a fresh temporary folder removed after the run.
    std::string dataDir;
    // The resource folder; empty: the build's generated resources.
    std::string assetsDir;
};

struct Trace {
    std::vector<nlohmann::json> events;
    int exitStatus = 0;
    std::string errors;   // what the runner wrote to standard error

    // Every event of one kind, in order.
    std::vector<nlohmann::json> all(std::string_view ev) const;
    // The events of one kind whose fields include every field of `subset` with the same value.
    std::vector<nlohmann::json> where(std::string_view ev, const nlohmann::json& subset) const;
    // The first such event, or null.
    nlohmann::json first(std::string_view ev, const nlohmann::json& subset = nlohmann::json::object()) const;
    // The `data` of the last `dump` of `what`, or null.
    nlohmann::json lastDump(std::string_view what) const;
    // The class of every scene that started running or entering, in order.
    std::vector<std::string> scenes() const;
    // Files of the sounds started as effects, in order.
    std::vector<std::string> effectFiles() const;
};

Trace run(const std::string& script, const Options& options = {});

// The build's generated resource folder.
std::string resourceFolder();

}  // namespace scenario
