// The story introduction as the runner plays it: from the home screen's play button through the
// four pages to the level screen, by the narration, by the skip button and by the mirror; texts in
// the stored language, shrunk to fit; the characters' gestures; the back key.
#include "scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Home screen, play, the loading screen: page 1 is on screen (its fade-in over) at the end.
constexpr const char* kToPage1 = R"(
    launch
    wait 3.5
    tap @"main_play.png"
    wait 5
)";
// From page 1 to page 4 by the skip button; page 4's fade-in is over at the end.
constexpr const char* kSkipToPage4 = R"(
    tap @"story_skip.png"
    wait 2
    tap @"story_skip.png"
    wait 2
    tap @"story_skip.png"
    wait 5
)";

constexpr double kSlack = 2.0 / 60.0;

// The scene events after the first, with the time each one started.
std::vector<json> sceneEvents(const scenario::Trace& trace)
{
    std::vector<json> scenes = trace.all("scene");
    if (!scenes.empty()) scenes.erase(scenes.begin());
    return scenes;
}

std::vector<std::string> classesOf(const std::vector<json>& scenes)
{
    std::vector<std::string> classes;
    for (const json& scene : scenes) classes.push_back(scene["class"]);
    return classes;
}

double timeOfEffect(const scenario::Trace& trace, const std::string& file)
{
    const json play = trace.first("effect", {{"op", "play"}, {"file", file}});
    return play.is_null() ? -1.0 : play["t"].get<double>();
}

TEST(StoryScenario, PagesMoveOnWhenTheirNarrationEndsAndPageFourWaits)
{
    const scenario::Trace trace = scenario::run(std::string(R"(
        launch
        wait 3.5
        tap @"main_play.png"
        wait 130
        dump globals
        dump screen
    )"));
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

    // Home, loading, pages 1, 2, 3, loading, page 4, and nothing after it however long it waits.
    const std::vector<json> scenes = sceneEvents(trace);
    ASSERT_EQ(classesOf(scenes), (std::vector<std::string>{"LoadinScreen", "Story_View", "Story_View", "Story_View",
                                                           "LoadinScreen", "Story_View"}));
    const double transitions[] = {1.0, 1.0, 1.5, 1.5, 1.5, 1.0};
    for (size_t i = 0; i < scenes.size(); ++i) EXPECT_EQ(scenes[i]["transition"], transitions[i]) << i;
    // Page 1 lasts 21 s, page 2 15 s, page 3 17 s.
    EXPECT_NEAR(scenes[2]["t"].get<double>() - scenes[1]["t"].get<double>(), 21.0, kSlack);
    EXPECT_NEAR(scenes[3]["t"].get<double>() - scenes[2]["t"].get<double>(), 15.0, kSlack);
    EXPECT_NEAR(scenes[4]["t"].get<double>() - scenes[3]["t"].get<double>(), 17.0, kSlack);

    // The narration: each voice 0.5 s into its page; page 4's second and third parts at 12 s and
    // 20.05 s, with the label following them.
    const double page4 = scenes[5]["t"];
    EXPECT_NEAR(timeOfEffect(trace, "Story_1.mp3") - scenes[1]["t"].get<double>(), 0.5, kSlack);
    EXPECT_NEAR(timeOfEffect(trace, "Story_2.mp3") - scenes[2]["t"].get<double>(), 0.5, kSlack);
    EXPECT_NEAR(timeOfEffect(trace, "Story_3.mp3") - scenes[3]["t"].get<double>(), 0.5, kSlack);
    EXPECT_NEAR(timeOfEffect(trace, "Story_4_1.mp3") - page4, 0.5, kSlack);
    EXPECT_NEAR(timeOfEffect(trace, "Story_4_2.mp3") - page4, 12.0, kSlack);
    EXPECT_NEAR(timeOfEffect(trace, "Story_4_3.mp3") - page4, 20.05, kSlack);

    const json globals = trace.lastDump("globals");
    EXPECT_EQ(globals["Which_Story"], 4);
    EXPECT_EQ(globals["load_sory4"], 0);
    const json screen = trace.lastDump("screen");
    EXPECT_EQ(screen["page"], 4);
    EXPECT_EQ(screen["leaving"], false);
    EXPECT_EQ(screen["text"].get<std::string>().rfind("Atlast Emma reached the ground.", 0), 0u);
    EXPECT_EQ(screen["scroll"][1], 2472.0);
}

TEST(StoryScenario, SkipButtonLeadsPageByPageToTheLevelScreen)
{
    const scenario::Trace trace = scenario::run(std::string(kToPage1) + kSkipToPage4 + R"(
        tap @"story_skip.png"
        wait 6
        dump globals
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

    // Pages 1 and 2 go straight on, page 3 through the loading screen, page 4 through the
    // loading screen to the level screen.
    const std::vector<json> scenes = sceneEvents(trace);
    ASSERT_EQ(classesOf(scenes), (std::vector<std::string>{"LoadinScreen", "Story_View", "Story_View", "Story_View",
                                                           "LoadinScreen", "Story_View", "LoadinScreen",
                                                           "Level_Screen"}));
    const double transitions[] = {1.0, 1.0, 1.5, 1.5, 1.5, 1.0, 1.0, 1.0};
    for (size_t i = 0; i < scenes.size(); ++i) EXPECT_EQ(scenes[i]["transition"], transitions[i]) << i;

    // Each skip clicks; pages 1 to 3 leave 0.3 s after it, page 4 at once.
    const std::vector<json> clicks = trace.where("effect", {{"op", "play"}, {"file", "Other button.mp3"}});
    ASSERT_GE(clicks.size(), 4u);
    const size_t firstSkip = clicks.size() - 4;
    for (size_t page = 0; page < 3; ++page)
        EXPECT_NEAR(scenes[2 + page]["t"].get<double>() - clicks[firstSkip + page]["t"].get<double>(), 0.3, kSlack) << page;
    EXPECT_NEAR(scenes[6]["t"].get<double>() - clicks[firstSkip + 3]["t"].get<double>(), 0.0, kSlack);

    // Every skip silences the page's voice before its click.
    for (size_t page = 0; page < 4; ++page) {
        const double click = clicks[firstSkip + page]["t"];
        size_t stops = 0;
        for (const json& stop : trace.where("effect", {{"op", "stop_all"}}))
            if (stop["t"].get<double>() == click) ++stops;
        EXPECT_GE(stops, 1u) << page;
    }

    const json globals = trace.lastDump("globals");
    EXPECT_EQ(globals["load_levelScreen"], 0);
    EXPECT_EQ(globals["Which_Story"], 4);
}

TEST(StoryScenario, MirrorCountsBeforeItScrolledIntoViewAndEmptySpaceDoesNothing)
{
    const scenario::Trace trace = scenario::run(std::string(kToPage1) + kSkipToPage4 + R"(
        tap 384 600
        tap 100 500
        wait 1
        dump screen
        tap @"story4_frame.png"
        wait 3
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

    // Empty space: page 4 stays, touch still on.
    const std::vector<json> dumps = trace.where("dump", {{"what", "screen"}});
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0]["data"]["leaving"], false);
    EXPECT_EQ(dumps[0]["data"]["touchEnabled"], true);
    // The mirror is still far below the screen, and the touch still counts: a burst, then the
    // level screen directly.
    const std::vector<json> scenes = sceneEvents(trace);
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back()["class"], "Level_Screen");
    EXPECT_EQ(scenes.back()["transition"], 1.5);
    EXPECT_EQ(scenes[scenes.size() - 2]["class"], "Story_View");
    const std::vector<json> chimes = trace.where("effect", {{"op", "play"}, {"file", "particle 1.mp3"}});
    ASSERT_FALSE(chimes.empty());
    EXPECT_NEAR(chimes.back()["t"].get<double>(), scenes.back()["t"].get<double>(), kSlack);
    EXPECT_GT(trace.where("effect", {{"op", "stop_all"}}).size(), 0u);
}

TEST(StoryScenario, StoredLanguageCountsFromTheNextPage)
{
    const scenario::Trace trace = scenario::run(std::string(kToPage1) + R"(
        store bool IsLocalAppLanguage true
        store int MyMultiLanguageID 1
        wait 1
        dump screen
        tap @"story_skip.png"
        wait 3
        dump screen
        dump globals
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> dumps = trace.where("dump", {{"what", "screen"}});
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["data"]["page"], 1);
    EXPECT_EQ(dumps[0]["data"]["text"].get<std::string>().rfind("Long long ago", 0), 0u);
    EXPECT_EQ(dumps[1]["data"]["page"], 2);
    EXPECT_EQ(dumps[1]["data"]["text"].get<std::string>().rfind("Emma n'avait jamais vu", 0), 0u);
    EXPECT_EQ(trace.lastDump("globals")["LanguageID"], 1);
}

// A resource folder with the build's resources and a text table of our own.
class CustomTextTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::mt19937_64 rng(std::random_device{}());
        m_folder = fs::temp_directory_path() / ("moonpetal-story-" + std::to_string(rng()));
        fs::create_directories(m_folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(scenario::resourceFolder()))
            if (entry.path().filename() != "MultiLanguage.plist")
                fs::create_symlink(entry.path(), m_folder / entry.path().filename());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    void writeTable(const std::vector<std::pair<std::string, std::vector<std::string>>>& rows)
    {
        std::ofstream out(m_folder / "MultiLanguage.plist");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
        for (const auto& [key, texts] : rows) {
            out << "<key>" << key << "</key>\n<array>\n";
            for (const std::string& text : texts) out << "<string>" << text << "</string>\n";
            out << "</array>\n";
        }
        out << "</dict>\n</plist>\n";
    }
    scenario::Options options() const
    {
        scenario::Options o;
        o.assetsDir = m_folder.string();
        return o;
    }

private:
    fs::path m_folder;
};

const std::string kPage1 =
    "Long long ago, there was a beautiful little girl named Emma. One evening, she was playing in the forest near "
    "her house. Just then, a white rabbit passed by her and whispered, Oh my God! I am running short of time!";
const std::string kPage2 =
    "Emma had never seen such cute white rabbit. So she hurriedly ran after the rabbit until he stopped near a tree "
    "hole. But suddenly, the rabbit vanished.";
const std::string kPage3 =
    "Oh! I think there is some magic here. Let me look deep inside. As Emma tried to look inside the hole. She fell "
    "into the deep hole. It seemed there was some magical power that pulled her.";

TEST_F(CustomTextTable, LongTranslationShrinksShortOneKeepsItsSizeMissingOneShowsTheKey)
{
    // Column 1: page 1 far too long for the panel, one word wider than the box, page 2 short;
    // page 3 has no column 1 and page 4's text is missing from the table.
    std::string longText = "Zauberwaldkaninchenbaumhöhlenabenteuergeschichtenerzählerinnenwettbewerb";
    for (int i = 0; i < 6; ++i) longText += " " + kPage1;
    writeTable({{kPage1, {kPage1, longText}}, {kPage2, {kPage2, "Court."}}, {kPage3, {kPage3}}});

    const scenario::Trace trace = scenario::run(std::string(R"(
        launch
        store bool IsLocalAppLanguage true
        store int MyMultiLanguageID 1
        wait 3.5
        tap @"main_play.png"
        wait 5
        dump screen
        tap @"story_skip.png"
        wait 2
        dump screen
        tap @"story_skip.png"
        wait 2
        dump screen
        tap @"story_skip.png"
        wait 5
        dump screen
    )"), options());
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> dumps = trace.where("dump", {{"what", "screen"}});
    ASSERT_EQ(dumps.size(), 4u);

    const json& page1 = dumps[0]["data"];
    EXPECT_EQ(page1["text"], longText);
    EXPECT_LT(page1["fontSize"].get<double>(), 23.0);
    EXPECT_LE(page1["textWidth"].get<double>(), 750.0);
    // It ends on screen, above the panel's lower edge (the box top is 165 units above it).
    EXPECT_LE(page1["textHeight"].get<double>(), 135.0);

    const json& page2 = dumps[1]["data"];
    EXPECT_EQ(page2["text"], "Court.");
    EXPECT_EQ(page2["fontSize"], 26.0);

    // No column 1, no entry at all: the English key is shown.
    EXPECT_EQ(dumps[2]["data"]["text"], kPage3);
    EXPECT_EQ(dumps[2]["data"]["fontSize"], 25.0);
    EXPECT_EQ(dumps[3]["data"]["text"].get<std::string>().rfind("Really! There were loads of surprises.", 0), 0u);
    EXPECT_EQ(dumps[3]["data"]["fontSize"], 27.0);
}

TEST(StoryScenario, RandomGesturesAlwaysReturnToIdle)
{
    const std::set<std::string> gestures = {"Idle_EB", "Left", "Right", "Up", "Down", "Happy"};
    for (uint32_t seed : {1u, 7u, 12345u}) {
        std::string script = std::string(kToPage1);
        // Page 1 for 15 s, then page 2 for 12 s, looked at every 0.25 s.
        for (int i = 0; i < 60; ++i) script += "wait 0.25\ndump screen\n";
        script += "tap @\"story_skip.png\"\nwait 2\n";
        for (int i = 0; i < 48; ++i) script += "wait 0.25\ndump screen\n";
        scenario::Options options;
        options.seed = seed;
        const scenario::Trace trace = scenario::run(script, options);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

        size_t samples = 0, seenGesture = 0, backToIdle = 0;
        bool inGesture = false;
        int page = 1;
        for (const json& dump : trace.where("dump", {{"what", "screen"}})) {
            const json& state = dump["data"];
            if (state["page"] != page) {
                page = state["page"];
                inGesture = false;
            }
            // The heroine: page 1's only gesturing character, page 2's after the rabbit.
            const json& heroine = state["characters"][page == 1 ? 0 : 1];
            ++samples;
            // Both copies play the same; the base track keeps its loop.
            EXPECT_EQ(heroine["track0"], heroine["copyTrack0"]);
            EXPECT_EQ(heroine["track1"], heroine["copyTrack1"]);
            EXPECT_EQ(heroine["track0"], page == 1 ? "Idle" : "Left");
            if (heroine["track1"].is_null()) continue;
            // Every gesture has "Idle" queued behind it: gestures and idles come in pairs.
            const std::string track1 = heroine["track1"];
            const bool idle = track1 == "Idle";
            EXPECT_TRUE(idle || gestures.count(track1)) << track1;
            EXPECT_EQ(heroine["queued1"].get<int>() % 2, idle ? 0 : 1) << "seed " << seed << " t " << dump["t"];
            if (!idle && !inGesture) ++seenGesture;
            if (idle && inGesture) ++backToIdle;
            inGesture = !idle;
        }
        EXPECT_EQ(samples, 108u);
        EXPECT_GE(seenGesture, 2u) << "seed " << seed;
        EXPECT_GE(backToIdle, seenGesture - 1) << "seed " << seed;
    }
}

TEST(StoryScenario, BackKeyGoesHomeOnceItIsOn)
{
    const scenario::Trace trace = scenario::run(R"(
        launch
        wait 3.5
        tap @"main_play.png"
        wait 4.8
        back
        wait 0.2
        dump screen
        wait 0.5
        back
        wait 2
        dump globals
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    // Page 1 appeared at about 7.1 s: the first back (1.2 s later) does nothing, the second goes
    // home directly.
    EXPECT_EQ(trace.where("dump", {{"what", "screen"}})[0]["data"]["keyBackEnabled"], false);
    const std::vector<json> scenes = sceneEvents(trace);
    ASSERT_EQ(classesOf(scenes), (std::vector<std::string>{"LoadinScreen", "Story_View", "Main_Screen"}));
    EXPECT_EQ(scenes.back()["transition"], 1.0);
    EXPECT_EQ(trace.lastDump("globals")["Which_Story"], 1);
}

}  // namespace
