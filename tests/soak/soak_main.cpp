// moonpetal_soak: random play over every level (see soak_play.h), then the figures as JSON Lines
// on standard output and exit status 0 when every check held.
//
//   moonpetal_soak [--seed N] [--minutes M] [--levels 1,2,3,4,5] [--check-every M]
//                  [--early-minutes M] [--memory-tolerance F] [--floor-tolerance F] [--node-limit N]
//                  [--script FILE] [--peaks FILE] [--data-dir DIR] [--assets DIR] [--verbose]
//
// --minutes is the game time played inside each level. With --memory-tolerance, a level whose
// peak heap at its end exceeds the peak up to --early-minutes by more than that share fails. With
// --floor-tolerance, a level whose heap floor (the least in use between two checks) stands higher,
// by the median, in the second half of its checks than in the first by more than that share fails: memory kept
// by mistake raises the floor, while the peak also moves with rare passing states.
#include "soak_play.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

namespace {

int usage(const char* message)
{
    std::fprintf(stderr, "moonpetal_soak: %s\n", message);
    std::fprintf(stderr, "usage: moonpetal_soak [--seed N] [--minutes M] [--levels 1,2,3,4,5] [--check-every M]\n"
                         "                      [--early-minutes M] [--memory-tolerance F] [--floor-tolerance F] [--node-limit N]\n"
                         "                      [--script FILE] [--peaks FILE] [--data-dir DIR] [--assets DIR] [--verbose]\n");
    return 2;
}

bool parseDouble(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0' && out >= 0;
}

}  // namespace

int main(int argc, char** argv)
{
    soak::Options options;
    double tolerance = -1, floorTolerance = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        double number = 0;
        if (arg == "--seed" && parseDouble(value, number)) {
            options.seed = static_cast<uint32_t>(number);
        } else if (arg == "--minutes" && parseDouble(value, number)) {
            options.minutesPerLevel = number;
        } else if (arg == "--check-every" && parseDouble(value, number) && number > 0) {
            options.checkEveryMinutes = number;
        } else if (arg == "--early-minutes" && parseDouble(value, number)) {
            options.earlyMinutes = number;
        } else if (arg == "--memory-tolerance" && parseDouble(value, number)) {
            tolerance = number;
        } else if (arg == "--floor-tolerance" && parseDouble(value, number)) {
            floorTolerance = number;
        } else if (arg == "--node-limit" && parseDouble(value, number)) {
            options.nodeLimit = static_cast<size_t>(number);
        } else if (arg == "--levels") {
            options.levels.clear();
            std::stringstream list(value);
            for (std::string item; std::getline(list, item, ',');) options.levels.push_back(std::atoi(item.c_str()));
        } else if (arg == "--script") {
            options.scriptOut = value;
        } else if (arg == "--peaks") {
            options.peaksOut = value;
        } else if (arg == "--data-dir") {
            options.dataDir = value;
        } else if (arg == "--assets") {
            options.assetsDir = value;
        } else {
            return usage(("bad option or value: " + arg + " " + value).c_str());
        }
    }

    const std::clock_t start = std::clock();
    const soak::Result result = soak::play(options);
    const double cpuSeconds = double(std::clock() - start) / CLOCKS_PER_SEC;

    bool ok = result.ok;
    std::string failure = result.failure;
    for (const soak::LevelFigures& f : result.levels) {
        const double growth = f.heapEarly ? double(f.heapEnd) / double(f.heapEarly) - 1 : 0;
        nlohmann::json line = {{"level", f.level},
                               {"screen", f.screen},
                               {"level_seconds", std::round(f.levelSeconds)},
                               {"segment_seconds", std::round(f.segmentSeconds)},
                               {"steps", f.steps},
                               {"gestures", f.gestures},
                               {"relaunches", f.relaunches},
                               {"left_level", f.leftLevel},
                               {"checks", f.checks},
                               {"peak_nodes", f.peakNodes},
                               {"pictures_seen", f.picturesSeen},
                               {"peak_textures", f.peakTextures},
                               {"heap_early_mb", std::round(f.heapEarly / 1e5) / 10},
                               {"heap_end_mb", std::round(f.heapEnd / 1e5) / 10},
                               {"heap_growth", std::round(growth * 1000) / 1000},
                               {"rss_early_mb", std::round(f.rssEarly / 1e5) / 10},
                               {"rss_end_mb", std::round(f.rssEnd / 1e5) / 10}};
        nlohmann::json screens = nlohmann::json::object();
        for (const auto& [screen, seconds] : f.screenSeconds) screens[screen.empty() ? "none" : screen] = std::round(seconds);
        line["screen_seconds"] = screens;
        nlohmann::json peaks = nlohmann::json::array(), home = nlohmann::json::array();
        for (uint64_t bytes : f.heapPeakAtChecks) peaks.push_back(std::round(bytes / 1e5) / 10);
        for (uint64_t bytes : f.heapHomeAtChecks) home.push_back(std::round(bytes / 1e5) / 10);
        line["heap_peak_at_checks_mb"] = peaks;
        line["heap_home_at_checks_mb"] = home;
        nlohmann::json floorFigures = nlohmann::json::array();
        for (uint64_t bytes : f.heapFloorAtChecks) floorFigures.push_back(std::round(bytes / 1e5) / 10);
        line["heap_floor_at_checks_mb"] = floorFigures;
        const auto& floors = f.heapFloorAtChecks;
        const size_t half = floors.size() / 2;
        // The median floor of each half: a level keeps some states for a whole interval now and
        // then (a photo left open, a page with its paint canvas), which lifts that one floor and no
        // other, while memory kept by mistake lifts every later one.
        auto median = [](std::vector<uint64_t> part) {
            std::sort(part.begin(), part.end());
            return part.empty() ? uint64_t(0) : part[part.size() / 2];
        };
        const uint64_t floorEarly = half ? median({floors.begin(), floors.begin() + half}) : 0;
        const uint64_t floorLate = half ? median({floors.begin() + half, floors.end()}) : 0;
        const double floorGrowth = floorEarly ? double(floorLate) / double(floorEarly) - 1 : 0;
        line["heap_floor_growth"] = std::round(floorGrowth * 1000) / 1000;
        if (ok && floorTolerance >= 0 && floorGrowth > floorTolerance) {
            ok = false;
            failure = "level " + std::to_string(f.level) + ": the heap floor rose by " +
                      std::to_string(floorGrowth * 100) + " % from the first half of the checks to the second";
        }
        std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        if (ok && tolerance >= 0 && growth > tolerance) {
            ok = false;
            failure = "level " + std::to_string(f.level) + ": peak heap grew by " + std::to_string(growth * 100) +
                      " % between " + std::to_string(options.earlyMinutes) + " game minutes and the end";
        }
    }
    std::printf("%s\n", nlohmann::json({{"ok", ok}, {"seed", options.seed}, {"cpu_seconds", std::round(cpuSeconds * 10) / 10},
                                        {"failure", failure}})
                            .dump()
                            .c_str());
    if (!ok) std::fprintf(stderr, "soak failed: %s\n", failure.c_str());
    return ok ? 0 : 1;
}
