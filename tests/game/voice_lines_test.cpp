// Voice lines through whole playthroughs, from the trace and the sounds' own lengths: never two
// at once (every screen stops its last line before it starts another, and leaving a screen stops
// them all), and the lines played as steps of a fixed length end before their step cuts them off.
#include "scenario.h"

#include "../../engine/src/audio/sound_duration.h"
#include "recipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Line {
    std::string file;
    double start = 0;
    double end = 0;      // when it stopped sounding: its own end, or a stop that came first
    bool cut = false;    // stopped before its own end
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The seconds each voice line plays, read from the generated files' headers; empty without them.
std::map<std::string, double> voiceLengths()
{
    assetgen::Manifest manifest;
    std::string error;
    EXPECT_TRUE(manifest.loadFile(MOONPETAL_ASSET_MANIFEST, error)) << error;
    std::map<std::string, double> out;
    for (const assetgen::Resource& r : manifest.resources()) {
        if (r.kind != assetgen::Kind::Voice) continue;
        const std::string bytes = readFile(fs::path(scenario::resourceFolder()) / r.name);
        const auto seconds = engine::detail::soundDuration(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (seconds) out[r.name] = *seconds;
    }
    return out;
}

// Every voice line the trace started, with when it stopped sounding.
std::vector<Line> voiceLines(const scenario::Trace& trace, const std::map<std::string, double>& lengths)
{
    std::vector<Line> lines;
    std::map<unsigned, size_t> sounding;  // effect id -> its line
    auto stop = [&](size_t k, double t) {
        if (t < lines[k].end) lines[k].end = t, lines[k].cut = true;
    };
    for (const json& e : trace.all("effect")) {
        const double t = e["t"];
        const std::string op = e["op"];
        if (op == "play" && lengths.count(e["file"])) {
            lines.push_back({e["file"], t, t + lengths.at(e["file"])});
            sounding[e["id"]] = lines.size() - 1;
        } else if (op == "stop" && sounding.count(e["id"])) {
            stop(sounding[e["id"]], t);
        } else if (op == "stop_all" || op == "unload") {
            for (const auto& [id, k] : sounding)
                if (op == "stop_all" || lines[k].file == e["file"]) stop(k, t);
        }
    }
    return lines;
}

TEST(VoiceLines, NeverTwoAtOnceThroughThePlaythroughs)
{
    const std::map<std::string, double> lengths = voiceLengths();
    if (lengths.empty()) GTEST_SKIP() << "no sounds generated (speech or sound tools missing)";
    for (const char* name : {"bath_playthrough.script", "spa_playthrough.script", "photo_playthrough.script"}) {
        SCOPED_TRACE(name);
        const scenario::Trace trace = scenario::run(readFile(fs::path(MOONPETAL_SCENARIOS) / name));
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const std::vector<Line> lines = voiceLines(trace, lengths);
        EXPECT_GT(lines.size(), 8u);
        for (size_t k = 1; k < lines.size(); ++k)
            for (size_t j = 0; j < k; ++j)
                EXPECT_GE(lines[k].start, lines[j].end - 1e-6)
                    << lines[k].file << " at " << lines[k].start << " over " << lines[j].file << " (" << lines[j].start
                    << " to " << lines[j].end << ")";
    }
}

// Lines the game plays as a step of fixed length (a story page's narration, a level's opening
// line) are cut when the step ends: each must have said its last word by then.
TEST(VoiceLines, TheStoryAndEveryLevelsOpeningAreToldToTheirLastWord)
{
    const std::map<std::string, double> lengths = voiceLengths();
    if (lengths.empty()) GTEST_SKIP() << "no sounds generated (speech or sound tools missing)";
    // The four pages left to turn by themselves; the last one waits for the mirror.
    const scenario::Trace story = scenario::run("launch\nwait 3.5\ntap @\"main_play.png\"\nwait 100\n");
    ASSERT_EQ(story.exitStatus, 0) << story.errors;
    std::set<std::string> told;
    for (const Line& line : voiceLines(story, lengths)) {
        if (line.file.rfind("Story_", 0) != 0) continue;
        told.insert(line.file);
        EXPECT_FALSE(line.cut) << line.file << " cut after " << line.end - line.start << " of " << lengths.at(line.file)
                               << " s";
    }
    EXPECT_EQ(told.size(), 6u);

    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::string script = "launch\nwait 3.5\ntap @\"main_play.png\"\nwait 5\n";
        for (int page = 0; page < 4; ++page) script += "tap @\"story_skip.png\"\nwait 6\n";
        script += "tap @\"LevelImg0" + std::to_string(level) + ".png\"\nwait 12\n";
        const scenario::Trace trace = scenario::run(script);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const double entered = trace.all("scene").back()["t"];
        const std::vector<Line> lines = voiceLines(trace, lengths);
        const auto opening = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.start >= entered; });
        ASSERT_NE(opening, lines.end()) << "no voice line in the level";
        EXPECT_FALSE(opening->cut) << opening->file << " cut after " << opening->end - opening->start << " of "
                                   << lengths.at(opening->file) << " s";
    }
}

}  // namespace
