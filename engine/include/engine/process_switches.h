// What the engine keeps for the whole process rather than per engine context, named in one place.
// Everything else belongs to a context (context.h) and goes with it.
//
// Hooks a host installs once, each declared with what it serves:
//   setTraceSink (trace.h)             where trace events go (the runner's JSON Lines)
//   setMessageBoxHandler (message_box.h)  who shows message boxes
//   seedRandom (random.h)              the one random source the game draws from
//
// Budgets:
//   kSampleTableBudgetBytes            the renderer's sample tables, all pictures together
//
// Switches that tests and benchmarks turn, below. Their defaults are how the game runs; a test
// that changes one sets it back before it ends. Main thread only.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

// The renderer's sample tables (pre-interleaved texel pairs that speed up bilinear sampling)
// together stay within this many bytes: a phone's memory is shared with the pictures themselves.
// Beyond it pictures are drawn without a table, which gives the same pixels.
constexpr size_t kSampleTableBudgetBytes = size_t(64) << 20;

struct ProcessSwitches {
    // Log lines are written (setLogEnabled in log.h turns this): off for benchmarks and tests
    // that provoke many errors on purpose.
    bool log = true;
    // The renderer may use sample tables; off to hold the paths with and without them against
    // each other (same pixels).
    bool sampleTables = true;
    // The renderer may skip the pixels whose samples read only zero texels; off to hold the
    // shortened rows against full ones.
    bool footprintCuts = true;
    // Called by FileUtils::writeFileAtomically with the temporary path once its bytes are written
    // and synced, just before the rename: lets a test end the process at the worst moment of a
    // write.
    void (*beforeRename)(const std::string& tempPath) = nullptr;
};

ProcessSwitches& processSwitches();

} // namespace engine
