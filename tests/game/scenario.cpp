/*
 * Plays a script through a Runner and a freshly reset GameAdapter inside the test's own process,
 * and turns the runner's trace into JSON events that tests can query. run() points the runner's
 * two output streams at memory, parses the trace line by line once game and runner are gone, and
 * returns the result as a Trace. The Trace queries scan those events in recorded order and return
 * copies.
 */
#include "scenario.h"

#include "headless/game_adapter.h"
#include "headless/runner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <unistd.h>

namespace scenario {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Compares top-level fields only: a nested object or array has to be equal as a whole. An empty
// subset matches everything, which all() relies on.
bool includes(const json& event, const json& subset)
{
    for (auto it = subset.begin(); it != subset.end(); ++it) {
        auto found = event.find(it.key());
        if (found == event.end() || *found != it.value()) return false;
    }
    return true;
}

// A stdio stream that collects what is written into memory.
struct MemoryStream {
    char* data = nullptr;
    size_t size = 0;
    // open_memstream keeps the addresses of `data` and `size`, so both are declared before `file`
    // and the object must stay where it was built.
    std::FILE* file = open_memstream(&data, &size);
    ~MemoryStream()
    {
        // Closing may still update the buffer, so it comes before the free.
        if (file) std::fclose(file);
        std::free(data);
    }
    std::string text()
    {
        // `data` and `size` are only current after a flush or close.
        std::fflush(file);
        return data ? std::string(data, size) : std::string();
    }
};

}  // namespace

std::vector<json> Trace::all(std::string_view ev) const { return where(ev, json::object()); }

std::vector<json> Trace::where(std::string_view ev, const json& subset) const
{
    std::vector<json> found;
    for (const json& event : events)
        if (event.value("ev", "") == ev && includes(event, subset)) found.push_back(event);
    return found;
}

json Trace::first(std::string_view ev, const json& subset) const
{
    for (const json& event : events)
        if (event.value("ev", "") == ev && includes(event, subset)) return event;
    return nullptr;
}

json Trace::lastDump(std::string_view what) const
{
    json data;
    for (const json& event : events)
        if (event.value("ev", "") == "dump" && event.value("what", "") == what) data = event["data"];
    return data;
}

std::vector<std::string> Trace::scenes() const
{
    std::vector<std::string> classes;
    for (const json& event : where("scene", json::object())) classes.push_back(event.value("class", ""));
    return classes;
}

std::vector<std::string> Trace::effectFiles() const
{
    std::vector<std::string> files;
    for (const json& event : where("effect", {{"op", "play"}})) files.push_back(event.value("file", ""));
    return files;
}

std::string resourceFolder() { return MOONPETAL_RESOURCES; }

Trace run(const std::string& script, const Options& options)
{
    static int runs = 0;
    fs::path temp;
    runner::RunnerOptions settings;
    settings.seed = options.seed;
    settings.assetsDir = options.assetsDir.empty() ? resourceFolder() : options.assetsDir;
    settings.dataDir = options.dataDir;
    if (settings.dataDir.empty()) {
        // The process id separates test processes running side by side, the counter the runs
        // within one process.
        temp = fs::temp_directory_path() /
               ("moonpetal-scenario-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
        fs::remove_all(temp);
        fs::create_directories(temp);
        settings.dataDir = temp.string();
    }

    MemoryStream out, err;
    settings.trace = out.file;
    settings.errors = err.file;
    Trace trace;
    {
        // This scope destroys the runner, then the game, before the streams are read.
        runner::GameAdapter game;
        game.reset();
        runner::Runner runner(game, settings);
        trace.exitStatus = runner.runScript(script);
    }
    trace.errors = err.text();
    std::istringstream lines(out.text());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) trace.events.push_back(json::parse(line));
    // `temp` is set only when the caller named no data folder, so a caller's own folder is kept.
    // The error code keeps a failed cleanup from throwing.
    if (!temp.empty()) {
        std::error_code ec;
        fs::remove_all(temp, ec);
    }
    return trace;
}

}  // namespace scenario
