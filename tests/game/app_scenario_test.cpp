// The start of the game as the runner plays it: launches, relaunches, the language choice and a
// later renderer initialisation, seen through the trace.
#include "scenario.h"

#include <gtest/gtest.h>

namespace {

TEST(AppScenario, LaunchRelaunchLanguageAndRendererKeepTheirPromises)
{
    const scenario::Trace trace = scenario::run(R"(
        launch
        dump store
        dump globals
        render
        dump globals
        store bool IsLocalAppLanguage true
        store int MyMultiLanguageID 2
        relaunch
        dump store
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

    // A later renderer initialisation changes no global.
    std::vector<nlohmann::json> globals;
    for (const auto& e : trace.where("dump", {{"what", "globals"}})) globals.push_back(e["data"]);
    ASSERT_EQ(globals.size(), 2u);
    EXPECT_EQ(globals[0], globals[1]);
    EXPECT_EQ(globals[0]["LanguageID"], 0);

    // First launch: the loop did not run; the second ran it once with an empty name.
    EXPECT_EQ(trace.where("store", {{"op", "set"}, {"key", "SpineDataFlag_"}}).size(), 1u);
    const nlohmann::json store = trace.lastDump("store");
    EXPECT_EQ(store["SpineResetData"]["value"], 1000);
    EXPECT_EQ(store["SpineIndex"]["value"], 1);
    EXPECT_EQ(store["Ad_Gravity_Bottom"]["value"], true);
    EXPECT_EQ(store["Scale_Ratio"]["value"], 1.0);

    // The language reported at each launch.
    const auto reports = trace.where("host", {{"method", "call_multilang"}});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["arg"], "0");
    EXPECT_EQ(reports[1]["arg"], "2");
    // Each launch starts the menu music, and the home screen it opens starts it again.
    EXPECT_EQ(trace.where("music", {{"op", "play"}, {"file", "Main Screen.mp3"}}).size(), 4u);
}

}  // namespace
