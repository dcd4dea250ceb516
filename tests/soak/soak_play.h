// Random play for hours: a seeded robot that plays the real game through the scenario runner the
// way a careless child would, over every screen and every level, and checks that nothing breaks.
//
// Each step looks at the pictures drawn now and picks one gesture: taps and drags aimed mostly at
// those pictures, rubbing, several fingers at once (one held while others tap, drag or press the
// back key), waits, the back key, background and foreground, a new graphics context, host
// callbacks with odd texts, now and then a relaunch. A route-finder takes it from the menus into
// the level it is meant to play, so each level gets its share of game time however often the
// robot wanders off.
//
// Checks, each failing the run with a message: a runner error (the robot wrote a bad line), a
// running scene above the node limit, and at every check point a stuck state: after a calm pause
// the screen must take touches again and the back key must lead to the home screen. Crashes and
// sanitizer reports end the process by themselves. Memory is measured (peak heap in use, resident
// size) for the caller to judge.
//
// Every line played can be written to a script file, which `moonpetal --script` replays exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace soak {

struct Options {
    uint32_t seed = 1;
    double minutesPerLevel = 2;          // game minutes played inside each level
    std::vector<int> levels{1, 2, 3, 4, 5};
    double checkEveryMinutes = 5;        // in-level game minutes between stuck checks
    double earlyMinutes = 2;             // the early memory figure is the peak up to here
    size_t nodeLimit = 5000;             // nodes in the scene tree(s) being shown
    std::string scriptOut;               // every line played, when not empty
    std::string dataDir;                 // writable folder; empty: a fresh temporary one
    std::string assetsDir;               // resources; empty: the runner's default
    bool verbose = false;                // one progress line a game minute to standard error
    // When not empty: at each new peak of a level's heap (sampled after every frame), one line
    // here with what was alive then (see `describePeak` in soak_play.cpp).
    std::string peaksOut;
};

// What one level's segment measured.
struct LevelFigures {
    int level = 0;
    std::string screen;                  // the level's screen class
    double levelSeconds = 0;             // game time spent inside the level
    double segmentSeconds = 0;           // game time of the whole segment, menus included
    uint64_t steps = 0, gestures = 0, relaunches = 0, checks = 0, leftLevel = 0;
    size_t peakNodes = 0;                // in the scene tree(s) while the level was shown
    size_t peakTextures = 0;             // pictures held by the texture cache, likewise
    size_t picturesSeen = 0;             // different pictures drawn while the level was shown
    // Peak heap bytes in use while the level is shown, up to earlyMinutes in it / to the end.
    uint64_t heapEarly = 0, heapEnd = 0;
    uint64_t rssEarly = 0, rssEnd = 0;    // peak resident bytes, likewise
    // At each stuck check: the peak heap of the level so far, and the heap in use once the back key
    // has led home (the same calm place each time, so growth there is memory kept by mistake).
    std::vector<uint64_t> heapPeakAtChecks, heapHomeAtChecks;
    // The least heap in use seen in the level between one check and the next: its floor, which
    // passing peaks (a picture being saved, a rich page) do not move and memory kept by mistake does.
    std::vector<uint64_t> heapFloorAtChecks;
    std::map<std::string, double> screenSeconds;  // game time per screen class
};

struct Result {
    bool ok = true;
    std::string failure;                 // what went wrong, with the script line it happened at
    std::vector<LevelFigures> levels;
};

// Plays every level of `options` in turn (a relaunch between levels) and returns the figures.
Result play(const Options& options);

// Heap bytes in use now (the sanitizer's count in a sanitizer build) and resident bytes.
uint64_t heapInUse();
uint64_t residentBytes();

}  // namespace soak
