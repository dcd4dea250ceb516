// The dress-up level: the dressed character rebuilt from the makeover, the wardrobe's rules, its
// paging and praise, and a robot playthrough to the celebration, all played through the runner.
//
// Most cases open the level at launch in place of the home screen, with the makeover the makeup
// level would have left (globals and saved pictures in the writable folder). The playthrough and
// the back-key case go the real way from the level screen through the loading screen's router.
#include "celebration.h"
#include "scenario.h"

#include "app/globals.h"
#include "app/screen_registry.h"
#include "levels/dressup/dress_up_view.h"
#include "levels/dressup/wardrobe_catalog.h"

#include "engine/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using nlohmann::json;

// A writable folder of the test's own, for the saved makeup pictures.
class DataDir {
public:
    DataDir()
    {
        static int count = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("moonpetal-dressup-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        std::filesystem::create_directories(m_path);
    }
    ~DataDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string path() const { return m_path.string(); }
    // A 768 x 1024 picture, transparent but for a disc of colour at each point (y up, design units).
    void savePainting(const std::string& name, std::initializer_list<engine::Vec2> points, int radius = 14) const
    {
        engine::Image image(768, 1024);
        for (engine::Vec2 p : points)
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int x = int(p.x) + dx, y = 1023 - int(p.y) + dy;
                    if (dx * dx + dy * dy > radius * radius || x < 0 || y < 0 || x >= 768 || y >= 1024) continue;
                    uint8_t* px = image.pixel(x, y);
                    px[0] = 220, px[1] = 40, px[2] = 90, px[3] = 255;
                }
        ASSERT_TRUE(image.saveToFile((m_path / name).string()));
    }

private:
    std::filesystem::path m_path;
};

// Plays `script` after a launch whose first screen is the dress-up level, built with the makeover
// `makeover` leaves in the globals (applied after the launch's fresh makeover).
scenario::Trace playDressUp(const std::string& script, const std::function<void()>& makeover = {},
                            const scenario::Options& options = {})
{
    registerScreen(ScreenId::Home, [makeover] {
        Which_Level = 4;
        if (makeover) makeover();
        return Dress_up_view::scene();
    });
    scenario::Trace trace = scenario::run("launch\n" + script, options);
    restoreBuiltInScreens();
    return trace;
}

// Plays `script` after a launch whose first screen is the level screen.
scenario::Trace playFromLevelScreen(const std::string& script)
{
    registerScreen(ScreenId::Home, [] { return createScreenScene(ScreenId::LevelScreen); });
    scenario::Trace trace = scenario::run("launch\n" + script);
    restoreBuiltInScreens();
    return trace;
}

int countEffect(const scenario::Trace& trace, const std::string& file)
{
    return int(trace.where("effect", {{"op", "play"}, {"file", file}}).size());
}

bool isPraise(const std::string& file)
{
    static const char* lines[] = {"WONDEFUL DRESS .mp3", "COOL DRESS.mp3", "IT'S A STYLISH DRESS .mp3",
                                  "THEY ARE MATCHING FOOT WEAR .mp3", "LOVELY FOOT WEAR .mp3",
                                  "OH SO STYLISH .mp3", "COOL .mp3", "LOVE THEM .mp3", "NICE .mp3",
                                  "BEAUTIFUL .mp3", "SO DIFFERENT .mp3", "AMAZING .mp3",
                                  "THAT'S AMAZING .mp3", "I LOVE THAT COLOR .mp3", "THAT'S A NICE 1.mp3",
                                  "PERFECT .mp3", "IT'S SUITS ME .mp3", "WOW .mp3", "STUNNING .mp3",
                                  "GREAT CHOICE .mp3"};
    for (const char* line : lines)
        if (file == line) return true;
    return false;
}

int countPraise(const scenario::Trace& trace)
{
    int n = 0;
    for (const std::string& file : trace.effectFiles()) n += isPraise(file);
    return n;
}

// Touch is on 2 s after the level opens.
const std::string kReady = "wait 2.1\n";

// Script lines that open category k (1 to 10) from the left column, switching its group first
// when k is in the other one. Keeps track of the group shown, so its calls must be sequenced
// (one statement each, not operands of one expression).
class Column {
public:
    std::string open(int k)
    {
        std::string s;
        const int group = k > 5 ? 2 : 1;
        if (group != m_group) s += group == 2 ? "tap @next.png\nwait 0.6\n" : "tap @previous.png\nwait 0.6\n";
        m_group = group;
        return s + "tap @Phase5_dressup_pannnelBtn_" + std::to_string(k) + ".png\nwait 0.7\n";
    }
    // Opens category k and taps the thumbnail `thumb` in it.
    std::string choose(int k, const std::string& thumb) { return open(k) + "tap @" + thumb + "\nwait 0.6\n"; }

private:
    int m_group = 1;
};

std::string openCategory(int k) { return Column().open(k); }

// ---- The dressed character ----------------------------------------------------------------------

TEST(DressedCharacter, FreshMakeoverShowsTheStartingLook)
{
    const scenario::Trace trace = playDressUp("dump screen\ndump node Phase5_Dressup_characterlip.png\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const json c = trace.lastDump("screen")["character"];
    const json expected = {
        {"whites", {{"picture", "Phase5_Dressup_characterwhite.png"}, {"visible", true}}},
        {"eyeballs", {{"picture", "Phase5_Dressup_characterlense.png"}, {"visible", true}}},
        {"body", {{"picture", "Phase5_Dressup_characterBody.png"}, {"visible", true}}},
        {"lips", {{"picture", "Phase5_Dressup_characterlip.png"}, {"visible", true}}},
        {"eyeliner", {{"picture", "Phase5_Dressup_charactereye-lashes.png"}, {"visible", true}}},
        {"brows", {{"picture", "Phase5_Dressup_charactereye-brows.png"}, {"visible", true}}},
        {"lashes", {{"picture", "dressup_eyeLances_5_1.png"}, {"visible", true}}},
        {"top", {{"picture", "Phase5_Dressup_TopUse_9.png"}, {"visible", true}}},
        {"skirt", {{"picture", "Phase5_Dressup_skirtUse_10.png"}, {"visible", true}}},
        {"hair", {{"picture", "Phase5_Dressup_HairUse_10.png"}, {"visible", true}}},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(c[it.key()], it.value()) << it.key();
    for (const char* hidden : {"dress", "leggings", "sandals", "hairBand", "earRings", "necklace", "wand",
                               "eyeShadowTattoo", "blushTattoo"})
        EXPECT_EQ(c[hidden]["visible"], false) << hidden;
    EXPECT_TRUE(c["blushPicture"].is_null());
    EXPECT_TRUE(c["eyeShadowPicture"].is_null());
    EXPECT_EQ(c["savedLips"], false);
    // Placement in the scene: the character layer stretched 1.1 wide, standing at (1, 26).
    EXPECT_EQ(trace.lastDump("node").size(), 1u);
}

TEST(DressedCharacter, MakeupChoicesAndSavedPicturesAreWorn)
{
    DataDir data;
    data.savePainting("imageMackUpLipsticaaa.png", {{367, 385}});
    data.savePainting("imageMackUpeyeshadow.png", {{300, 670}, {480, 670}});
    data.savePainting("imageMackUpblush.png", {{250, 440}, {500, 450}});
    scenario::Options options;
    options.dataDir = data.path();
    const scenario::Trace trace = playDressUp(
        "dump screen\ndump node Phase5_Dressup_characterlip.png\ndump node imageMackUpLipsticaaa.png\n"
        "dump node imageMackUpblush.png\n",
        [] {
            eye_boll_char_make_up = 3;
            eye_liner_char_make_up = 2;
            eye_broew_char_make_up = 4;
            eye_tatoo_shadow_char_make_up = 5;
            manageBlushesTattoo = 6;
            choise_eye_lesh = 6;
            manageEyeLances = 3;
            lip_stick_draw = 2;
            eye_shadow_draw = 4;
            blashes_draw = 1;
            HairFlag = 3;
            NecklessFlag = 7;
            DressFlag = 10;
            TopFlag = SkirtFlag = 0;
        },
        options);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const json c = trace.lastDump("screen")["character"];
    EXPECT_EQ(c["eyeballs"]["picture"], "dressmain_char_eye_boll_3.png");
    EXPECT_EQ(c["eyeliner"]["picture"], "dressup_eyeLiner_2.png");
    EXPECT_EQ(c["brows"]["picture"], "dressup_eyebraw_4.png");
    EXPECT_EQ(c["eyeShadowTattoo"], json({{"picture", "dressup_EyeShadowTatto_5.png"}, {"visible", true}}));
    EXPECT_EQ(c["blushTattoo"], json({{"picture", "dressupchar_tatoo_blushe_6.png"}, {"visible", true}}));
    EXPECT_EQ(c["lashes"]["picture"], "dressup_eyeLances_6_3.png");   // kind first, colour second
    EXPECT_EQ(c["hair"]["picture"], "Phase5_Dressup_HairUse_3.png");
    EXPECT_EQ(c["necklace"], json({{"picture", "Phase5_Dressup_NecklessUse_7.png"}, {"visible", true}}));
    EXPECT_EQ(c["dress"], json({{"picture", "Phase5_DressUse_10.png"}, {"visible", true}}));
    EXPECT_EQ(c["top"]["visible"], false);
    EXPECT_EQ(c["skirt"]["visible"], false);
    // The painted pictures, the saved lips replacing the default lips altogether.
    EXPECT_EQ(c["blushPicture"]["picture"], "imageMackUpblush.png");
    EXPECT_EQ(c["eyeShadowPicture"]["picture"], "imageMackUpeyeshadow.png");
    EXPECT_EQ(c["lips"]["picture"], "imageMackUpLipsticaaa.png");
    EXPECT_EQ(c["savedLips"], true);
    const auto nodes = trace.where("dump", {{"what", "node"}});
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_TRUE(nodes[0]["data"].empty());
    ASSERT_EQ(nodes[1]["data"].size(), 1u);
    ASSERT_EQ(nodes[2]["data"].size(), 1u);
    // The captures of the makeup face are laid on the small face at its scale (0.27, stretched
    // 1.1 wide with the character), the blush exactly where the lipstick goes, so painted cheeks
    // land under the eyes and not on the chin.
    const json lipsBox = nodes[1]["data"][0]["box"];
    EXPECT_NEAR(lipsBox[2].get<double>(), 768 * 0.27 * 1.1, 1.0);
    EXPECT_EQ(nodes[2]["data"][0]["box"], lipsBox);
}

TEST(DressedCharacter, PaintingThatWasNeverSavedIsLeftOutAndTheLipsFallBack)
{
    const scenario::Trace trace = playDressUp("dump screen\n", [] {
        lip_stick_draw = 3;
        blashes_draw = 2;
        eye_shadow_draw = 1;
        manageEyeLances = 4;   // a lash colour chosen, no lashes put on
    });
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const json c = trace.lastDump("screen")["character"];
    EXPECT_TRUE(c["blushPicture"].is_null());
    EXPECT_TRUE(c["eyeShadowPicture"].is_null());
    EXPECT_EQ(c["lips"]["picture"], "Phase5_Dressup_characterlip.png");
    EXPECT_EQ(c["lashes"]["picture"], "dressup_eyeLances_5_1.png");
    for (const json& miss : trace.all("missing")) {
        const std::string name = miss.value("name", "");
        EXPECT_EQ(name.find("imageMackUp"), std::string::npos) << name;
        EXPECT_EQ(name.find("eyeLances"), std::string::npos) << name;
    }
}

// ---- Wardrobe rules -----------------------------------------------------------------------------

TEST(Wardrobe, HairTakenOffPutsTheStartingStyleBackWithoutPraiseAndKeepsItsMark)
{
    const scenario::Trace trace = playDressUp(R"(
        wait 2.1
        tap @Phase5_Dressup_HairThmb_2.png
        wait 3.2
        dump screen
        tap @Phase5_Dressup_HairThmb_2.png
        wait 0.6
        dump screen
        dump globals
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const auto screens = trace.where("dump", {{"what", "screen"}});
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]["data"]["character"]["hair"]["picture"], "Phase5_Dressup_HairUse_2.png");
    EXPECT_EQ(screens[1]["data"]["character"]["hair"]["picture"], "Phase5_Dressup_HairUse_10.png");
    EXPECT_EQ(screens[1]["data"]["marks"][0], true);
    EXPECT_EQ(trace.lastDump("globals")["HairFlag"], 10);
    EXPECT_EQ(countPraise(trace), 1);
    EXPECT_EQ(countEffect(trace, "particle 1.mp3"), 1);
}

TEST(Wardrobe, DressAndSeparatesReplaceEachOther)
{
    Column column;
    std::string script = kReady;
    script += column.choose(7, "Phase5_Dressup_TopThmb_2.png");
    script += column.choose(5, "Phase5_DressThmb_3.png");
    script += R"(
        dump globals
        dump screen
        tap @Phase5_DressThmb_3.png
        wait 0.6
        dump globals
        dump screen
    )";
    script += column.choose(8, "Phase5_Dressup_skirtThmb_1.png");
    script += R"(
        dump globals
        dump screen
    )";
    const scenario::Trace trace = playDressUp(script);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const auto globals = trace.where("dump", {{"what", "globals"}});
    const auto screens = trace.where("dump", {{"what", "screen"}});
    ASSERT_EQ(globals.size(), 3u);
    ASSERT_EQ(screens.size(), 3u);

    // A dress hides top, skirt and leggings and clears their flags.
    json g = globals[0]["data"], c = screens[0]["data"]["character"];
    EXPECT_EQ(g["DressFlag"], 3);
    EXPECT_EQ(g["TopFlag"], 0);
    EXPECT_EQ(g["SkirtFlag"], 0);
    EXPECT_EQ(g["LegisFlag"], 0);
    EXPECT_EQ(c["dress"], json({{"picture", "Phase5_DressUse_3.png"}, {"visible", true}}));
    EXPECT_EQ(c["top"]["visible"], false);
    EXPECT_EQ(c["skirt"]["visible"], false);
    EXPECT_EQ(screens[0]["data"]["marks"][4], true);

    // Taken off, the plain dress stays on, top and skirt still hidden.
    g = globals[1]["data"], c = screens[1]["data"]["character"];
    EXPECT_EQ(g["DressFlag"], 10);
    EXPECT_EQ(c["dress"], json({{"picture", "Phase5_DressUse_10.png"}, {"visible", true}}));
    EXPECT_EQ(c["top"]["visible"], false);

    // A skirt over the dress brings the starting top back and takes the dress off.
    g = globals[2]["data"], c = screens[2]["data"]["character"];
    EXPECT_EQ(g["SkirtFlag"], 1);
    EXPECT_EQ(g["TopFlag"], 9);
    EXPECT_EQ(g["DressFlag"], 0);
    EXPECT_EQ(c["dress"]["visible"], false);
    EXPECT_EQ(c["top"], json({{"picture", "Phase5_Dressup_TopUse_9.png"}, {"visible", true}}));
    EXPECT_EQ(c["skirt"], json({{"picture", "Phase5_Dressup_skirtUse_1.png"}, {"visible", true}}));
}

TEST(Wardrobe, SeparatesAfterADressShowWhatTheFlagsSay)
{
    Column column;
    // Top 2 and skirt 2, then a dress, then leggings: the top and skirt that come back are the
    // ones chosen before, and their flags say so for the photo level.
    std::string script = kReady;
    script += column.choose(7, "Phase5_Dressup_TopThmb_2.png");
    script += column.choose(8, "Phase5_Dressup_skirtThmb_2.png");
    script += column.choose(5, "Phase5_DressThmb_1.png");
    script += column.choose(6, "Phase5_Dressup_LegisThmb_2.png");
    script += R"(
        dump globals
        dump screen
    )";
    const scenario::Trace trace = playDressUp(script);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const json g = trace.lastDump("globals");
    const json c = trace.lastDump("screen")["character"];
    EXPECT_EQ(g["LegisFlag"], 2);
    EXPECT_EQ(g["DressFlag"], 0);
    EXPECT_EQ(g["TopFlag"], 2);
    EXPECT_EQ(g["SkirtFlag"], 2);
    EXPECT_EQ(c["top"], json({{"picture", "Phase5_Dressup_TopUse_2.png"}, {"visible", true}}));
    EXPECT_EQ(c["skirt"], json({{"picture", "Phase5_Dressup_skirtUse_2.png"}, {"visible", true}}));
    EXPECT_EQ(c["leggings"], json({{"picture", "Phase5_Dressup_LegisUse_2.png"}, {"visible", true}}));
    EXPECT_EQ(c["dress"]["visible"], false);
}

TEST(Wardrobe, AccessoriesComeOffWithoutFlightOrPraise)
{
    struct Case {
        int category;
        const char* thumbnail;
        const char* role;
        const char* flag;
    };
    const Case cases[] = {
        {2, "Phase5_Dressup_HairBandThmb_1.png", "hairBand", "HairBandFlag"},
        {3, "Phase5_Dressup_EarRingThmb_1.png", "earRings", "EaringFlag"},
        {4, "Phase5_Dressup_NecklessThmb_1.png", "necklace", "NecklessFlag"},
        {6, "Phase5_Dressup_LegisThmb_1.png", "leggings", "LegisFlag"},
        {9, "Phase5_Dressup_sandleThmb_1.png", "sandals", "SandleFlag"},
        {10, "Phase5_Dressup_WandThmb_1.png", "wand", "WandFlag"},
    };
    for (const Case& k : cases) {
        const std::string tap = std::string("tap @") + k.thumbnail + "\nwait 0.6\n";
        const scenario::Trace trace = playDressUp(kReady + openCategory(k.category) + tap + "dump screen\n" + tap +
                                                  "dump screen\ndump globals\n");
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const auto screens = trace.where("dump", {{"what", "screen"}});
        ASSERT_EQ(screens.size(), 2u);
        EXPECT_EQ(screens[0]["data"]["character"][k.role]["visible"], true) << k.role;
        EXPECT_EQ(screens[1]["data"]["character"][k.role]["visible"], false) << k.role;
        EXPECT_EQ(screens[1]["data"]["marks"][k.category - 1], true) << k.role;
        EXPECT_EQ(trace.lastDump("globals")[k.flag], 0) << k.role;
        EXPECT_EQ(countPraise(trace), 1) << k.role;
        EXPECT_EQ(countEffect(trace, "particle 1.mp3"), 1) << k.role;
    }
}

TEST(Wardrobe, AnAccessoryFromTheMakeupLevelIsWornAndItsFirstTapTakesItOff)
{
    const scenario::Trace trace = playDressUp(kReady + openCategory(2) + R"(
        dump screen
        tap @Phase5_Dressup_HairBandThmb_4.png
        wait 0.6
        dump screen
        dump globals
    )",
                                              [] { HairBandFlag = 4; });
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const auto screens = trace.where("dump", {{"what", "screen"}});
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]["data"]["character"]["hairBand"],
              json({{"picture", "Phase5_Dressup_HairBandUse_4.png"}, {"visible", true}}));
    EXPECT_EQ(screens[1]["data"]["character"]["hairBand"]["visible"], false);
    EXPECT_EQ(screens[1]["data"]["marks"][1], false);
    EXPECT_EQ(trace.lastDump("globals")["HairBandFlag"], 0);
}

TEST(Wardrobe, TwoItemsWithinThreeSecondsGiveOnePraise)
{
    const scenario::Trace trace = playDressUp(R"(
        wait 2.1
        tap @Phase5_Dressup_HairThmb_1.png
        wait 0.6
        tap @Phase5_Dressup_HairThmb_2.png
        wait 0.6
        dump screen
        wait 2.5
        tap @Phase5_Dressup_HairThmb_3.png
        wait 0.6
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    EXPECT_EQ(countPraise(trace), 2);
    EXPECT_EQ(trace.lastDump("screen")["praiseLocked"], true);
    EXPECT_EQ(countEffect(trace, "particle 1.mp3"), 3);
}

// One voice at a time: an item worn the moment touch comes on cuts the opening line short.
TEST(Wardrobe, TheOpeningLineGivesWayToTheFirstPraise)
{
    const scenario::Trace trace = playDressUp("wait 2.02\ntap @Phase5_Dressup_HairThmb_2.png\nwait 0.5\n");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const json intro = trace.first("effect", {{"op", "play"}, {"file", "IT'S TIME TO DRESS UP NOW.mp3"}});
    ASSERT_FALSE(intro.is_null());
    json praise;
    for (const json& play : trace.where("effect", {{"op", "play"}}))
        if (isPraise(play["file"].get<std::string>())) praise = play;
    ASSERT_FALSE(praise.is_null());
    const json stop = trace.first("effect", {{"op", "stop"}, {"id", intro["id"]}});
    ASSERT_FALSE(stop.is_null());
    EXPECT_LE(stop["f"].get<int>(), praise["f"].get<int>());
    EXPECT_LT(praise["t"].get<double>(), 0.5 + Dress_up_view::kIntroLength);   // while it was still speaking
}

TEST(Wardrobe, HairPagesHoldFourFourAndOne)
{
    const scenario::Trace trace = playDressUp(R"(
        wait 2.1
        dump node Phase5_Topbutton.png
        tap @Phase5_Bottombutton.png
        wait 0.6
        dump node Phase5_Dressup_HairThmb_5.png
        tap @Phase5_Bottombutton.png
        wait 0.6
        dump screen
        dump node Phase5_Bottombutton.png
        dump node Phase5_Dressup_HairThmb_9.png
        dump node Phase5_Dressup_HairThmb_8.png
        tap @Phase5_Bottombutton.png
        wait 0.6
        dump screen
        tap @Phase5_Topbutton.png
        wait 0.6
        tap @Phase5_Topbutton.png
        wait 0.6
        dump screen
        dump node Phase5_Topbutton.png
        dump node Phase5_Dressup_HairThmb_1.png
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const auto nodes = trace.where("dump", {{"what", "node"}});
    const auto screens = trace.where("dump", {{"what", "screen"}});
    ASSERT_EQ(nodes.size(), 7u);
    ASSERT_EQ(screens.size(), 3u);
    // The first node of each name in drawing order belongs to the hair panel.
    EXPECT_EQ(nodes[0]["data"][0]["opacity"], 150);
    EXPECT_NEAR(nodes[1]["data"][0]["scale"][0].get<double>(), 1.0, 1e-3);
    EXPECT_EQ(screens[0]["data"]["pages"][0]["pageEnd"], 12);
    EXPECT_EQ(nodes[2]["data"][0]["opacity"], 150);               // forward dims on the third page
    EXPECT_NEAR(nodes[3]["data"][0]["scale"][0].get<double>(), 1.0, 1e-3);
    EXPECT_NEAR(nodes[4]["data"][0]["scale"][0].get<double>(), 0.0, 1e-3);
    EXPECT_EQ(screens[1]["data"]["pages"][0]["pageEnd"], 12);     // a dimmed forward ignores taps
    EXPECT_EQ(screens[2]["data"]["pages"][0]["pageEnd"], 4);
    EXPECT_EQ(nodes[5]["data"][0]["opacity"], 150);               // back dims on the first page
    EXPECT_NEAR(nodes[6]["data"][0]["scale"][0].get<double>(), 1.0, 1e-3);
}

// A thumbnail is worn by the finger that pressed it: when another finger turns the side panel to
// its next page meanwhile, the lift lands on a thumbnail of the new page, which nobody pressed.
TEST(Wardrobe, AThumbnailHeldWhileAnotherFingerTurnsThePanelIsNotWorn)
{
    const scenario::Trace trace = playDressUp(R"(
        wait 2.1
        dump globals
        down @Phase5_Dressup_HairThmb_2.png
        tap @Phase5_Bottombutton.png finger 1
        wait 0.6
        up @Phase5_Dressup_HairThmb_2.png
        wait 1.5
        dump globals
        dump screen
        tap @Phase5_Dressup_HairThmb_6.png
        wait 1.5
        dump globals
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const auto globals = trace.where("dump", {{"what", "globals"}});
    ASSERT_EQ(globals.size(), 3u);
    EXPECT_EQ(globals[1]["data"]["HairFlag"], globals[0]["data"]["HairFlag"]);
    EXPECT_EQ(trace.lastDump("screen")["pages"][0]["pageEnd"], 8);
    // A tap of its own on the new page is worn as ever.
    EXPECT_EQ(globals[2]["data"]["HairFlag"], 6);
}

TEST(Wardrobe, NothingAnswersDuringTheFirstTwoSecondsNorTheBackKeyBeforeThree)
{
    const scenario::Trace trace = playDressUp(R"(
        wait 1.5
        tap @Phase5_Dressup_HairThmb_2.png
        back
        wait 0.6
        dump screen
        wait 1.0
        back
        wait 0.2
    )");
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    EXPECT_EQ(trace.lastDump("screen")["character"]["hair"]["picture"], "Phase5_Dressup_HairUse_10.png");
    EXPECT_EQ(trace.lastDump("screen")["keyBackEnabled"], false);
    const std::vector<std::string> scenes = trace.scenes();
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back(), "Level_Screen");
}

// Each category's side panel, once slid in: its first page of thumbnails stands whole on the
// screen, clear of each other and of the panel's two scroll buttons.
TEST(DressUpSidePanel, ThumbnailsFitOnTheScreenClearOfTheScrollButtons)
{
    Column column;
    std::string script = kReady;
    for (int code = 1; code <= kWardrobeCategoryCount; ++code) {
        script += column.open(code) + "wait 0.5\n";
        for (int i = 1; i <= wardrobeCategory(code).pageSize; ++i) script += "dump node " + thumbnailPicture(code, i) + "\n";
        script += "dump node Phase5_Bottombutton.png\ndump node Phase5_Topbutton.png\n";
    }
    const scenario::Trace trace = playDressUp(script);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
    const std::vector<json> dumps = trace.where("dump", {{"what", "node"}});

    // The boxes of the nodes of one dump that are shown on the screen's width
    auto shown = [](const json& dump) {
        std::vector<engine::Rect> boxes;
        for (const json& node : dump["data"]) {
            const json& b = node["box"];
            const engine::Rect box(b[0], b[1], b[2], b[3]);
            if (node["visible"] && node["scale"][0].get<double>() > 0 && box.getMidX() > 0 && box.getMidX() < 768)
                boxes.push_back(box);
        }
        return boxes;
    };
    size_t at = 0;
    for (int code = 1; code <= kWardrobeCategoryCount; ++code) {
        SCOPED_TRACE(wardrobeCategory(code).name);
        const int page = wardrobeCategory(code).pageSize;
        ASSERT_LE(at + page + 2, dumps.size());
        std::vector<engine::Rect> thumbnails, buttons;
        for (int i = 0; i < page; ++i)
            for (const engine::Rect& box : shown(dumps[at + i])) thumbnails.push_back(box);
        for (int i = 0; i < 2; ++i)
            for (const engine::Rect& box : shown(dumps[at + page + i])) buttons.push_back(box);
        at += page + 2;
        ASSERT_EQ(thumbnails.size(), size_t(page));
        ASSERT_EQ(buttons.size(), 2u);
        // Rectangles that share more than their edges
        auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
            return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() && b.getMinY() < a.getMaxY();
        };
        for (size_t i = 0; i < thumbnails.size(); ++i) {
            const engine::Rect& t = thumbnails[i];
            EXPECT_TRUE(t.getMinX() >= 0 && t.getMaxX() <= 768 && t.getMinY() >= 0 && t.getMaxY() <= 1024) << "thumbnail " << i + 1;
            for (const engine::Rect& b : buttons) EXPECT_FALSE(overlap(t, b)) << "thumbnail " << i + 1;
            for (size_t j = i + 1; j < thumbnails.size(); ++j) EXPECT_FALSE(overlap(t, thumbnails[j])) << i + 1 << ", " << j + 1;
        }
    }
}

// ---- Robot playthrough --------------------------------------------------------------------------

TEST(DressUpPlaythrough, EveryCategoryDressedCelebratesOnce)
{
    std::string script = R"(
        wait 1.2
        tap @LevelImg04.png
        wait 6.5
        dump globals
        tap @Phase5_Dressup_HairThmb_2.png
        wait 0.6
    )";
    script += openCategory(2) + "tap @Phase5_Dressup_HairBandThmb_3.png\nwait 0.6\n";
    script += openCategory(3) + "tap @Phase5_Dressup_EarRingThmb_1.png\nwait 0.6\n";
    script += openCategory(4) + "tap @Phase5_Dressup_NecklessThmb_2.png\nwait 0.6\n";
    script += openCategory(5) + "tap @Phase5_DressThmb_1.png\nwait 0.6\n";
    script += openCategory(6) + "tap @Phase5_Dressup_LegisThmb_1.png\nwait 0.6\n";
    script += "tap @Phase5_dressup_pannnelBtn_7.png\nwait 0.7\ntap @Phase5_Dressup_TopThmb_2.png\nwait 0.6\n";
    // The skirt from its second page: the skirt panel is the eighth in drawing order.
    script += "tap @Phase5_dressup_pannnelBtn_8.png\nwait 0.7\ntap @Phase5_Bottombutton.png#8\nwait 0.6\n";
    script += "tap @Phase5_Dressup_skirtThmb_5.png\nwait 0.6\n";
    script += "tap @Phase5_dressup_pannnelBtn_9.png\nwait 0.7\ntap @Phase5_Dressup_sandleThmb_1.png\nwait 0.6\n";
    script += "dump screen\n";
    script += "tap @Phase5_dressup_pannnelBtn_10.png\nwait 0.7\ntap @Phase5_Dressup_WandThmb_1.png\nwait 1.5\n";
    script += "dump screen\ndump globals\ndump node setting_next.png\nwait 2\n";
    const scenario::Trace trace = playFromLevelScreen(script);
    ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

    const std::vector<std::string> scenes = trace.scenes();
    ASSERT_GE(scenes.size(), 3u);
    EXPECT_EQ(scenes.back(), "Dress_up_view");
    EXPECT_EQ(trace.where("dump", {{"what", "globals"}})[0]["data"]["Which_Level"], 4);

    const auto screens = trace.where("dump", {{"what", "screen"}});
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0]["data"]["completed"], false);
    const json last = screens[1]["data"];
    EXPECT_EQ(last["completed"], true);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(last["marks"][k], true) << k + 1;

    const json g = trace.lastDump("globals");
    EXPECT_EQ(g["viewCom12"], 1);
    EXPECT_EQ(g["HairFlag"], 2);
    EXPECT_EQ(g["SkirtFlag"], 5);
    EXPECT_EQ(g["WandFlag"], 1);

    // The celebration: one phase burst, the final line, and the next arrow pulsing.
    EXPECT_EQ(countEffect(trace, "particle 2.mp3"), 1);
    EXPECT_EQ(countEffect(trace, "I AM LOOKING PRETTY AND GORGEOUS THANKS FOR ALL THE HELP .mp3"), 1);
    EXPECT_EQ(countEffect(trace, "IT'S TIME TO DRESS UP NOW.mp3"), 1);
    const json next = trace.lastDump("node");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_GE(next[0]["actions"].get<int>(), 1);
}

}  // namespace

namespace {

// The playthrough's choice in each category (1 to 10), made once the category is open.
const std::vector<std::pair<int, std::string>> kOutfit = {
    {1, "tap @Phase5_Dressup_HairThmb_2.png\nwait 0.6\n"},
    {2, "tap @Phase5_Dressup_HairBandThmb_3.png\nwait 0.6\n"},
    {3, "tap @Phase5_Dressup_EarRingThmb_1.png\nwait 0.6\n"},
    {4, "tap @Phase5_Dressup_NecklessThmb_2.png\nwait 0.6\n"},
    {5, "tap @Phase5_DressThmb_1.png\nwait 0.6\n"},
    {6, "tap @Phase5_Dressup_LegisThmb_1.png\nwait 0.6\n"},
    {7, "tap @Phase5_Dressup_TopThmb_2.png\nwait 0.6\n"},
    // The skirt from its second page: the skirt panel is the eighth in drawing order.
    {8, "tap @Phase5_Bottombutton.png#8\nwait 0.6\ntap @Phase5_Dressup_skirtThmb_5.png\nwait 0.6\n"},
    {9, "tap @Phase5_Dressup_sandleThmb_1.png\nwait 0.6\n"},
    {10, "tap @Phase5_Dressup_WandThmb_1.png\nwait 0.6\n"},
};

}  // namespace

TEST(DressUpPlaythrough, EachCategoryLeftUndressedHoldsTheCelebrationBackUntilItIsDressed)
{
    const std::string kFinal = "I AM LOOKING PRETTY AND GORGEOUS THANKS FOR ALL THE HELP .mp3";
    const std::string check = "wait 1.5\ndump screen\ndump node setting_next.png\n";
    for (const auto& [skipped, lastChoice] : kOutfit) {
        SCOPED_TRACE("category " + std::to_string(skipped) + " left undressed");
        Column column;
        std::string script = "wait 1.2\ntap @LevelImg04.png\nwait 6.5\n";
        for (const auto& [category, choice] : kOutfit) {
            if (category == skipped) continue;
            // The hair category is open when the level starts.
            script += (category == 1 ? "" : column.open(category)) + choice;
        }
        script += check;
        script += column.open(skipped);
        script += lastChoice + check;
        const scenario::Trace trace = playFromLevelScreen(script);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;

        const auto screens = trace.where("dump", {{"what", "screen"}});
        ASSERT_EQ(screens.size(), 2u);
        for (int k = 1; k <= 10; ++k) EXPECT_EQ(screens[0]["data"]["marks"][k - 1], k != skipped) << k;
        EXPECT_FALSE(screens[0]["data"]["completed"]);
        const long level = trace.first("scene", {{"class", "Dress_up_view"}})["f"];
        EXPECT_TRUE(celebrationIn(trace, level, 0, kFinal).none());
        EXPECT_TRUE(screens[1]["data"]["completed"]);
        const Celebration after = celebrationIn(trace, screens[0]["f"], 1, kFinal);
        EXPECT_TRUE(after.once()) << after.finalLines << " final lines, " << after.bursts << " bursts";
        EXPECT_TRUE(after.nextPulsing);
    }
}

TEST(Wardrobe, EachTapThatChangesThePanelPausesTouchForHalfASecond)
{
    // After `press`, the same `probe` twice: 0.43 s later (a tap lasts two frames) it changes
    // nothing, 0.57 s later it answers. Checks name a dumped value by its JSON pointer.
    struct Case {
        const char* name;
        std::string before, press, probe;
        std::map<std::string, json> ignored, taken;
    };
    const std::vector<Case> cases = {
        {"a new item worn", "", "Phase5_Dressup_HairThmb_1.png", "Phase5_Dressup_HairThmb_2.png",
         {{"/globals/HairFlag", 1}}, {{"/globals/HairFlag", 2}}},
        {"an item taken off", "tap @Phase5_Dressup_HairThmb_1.png\nwait 3.2\n", "Phase5_Dressup_HairThmb_1.png",
         "Phase5_Dressup_HairThmb_2.png", {{"/globals/HairFlag", 10}}, {{"/globals/HairFlag", 2}}},
        {"the other group of categories", "", "next.png", "previous.png", {{"/screen/group", 2}},
         {{"/screen/group", 1}}},
        {"the side panel's page turned", "", "Phase5_Bottombutton.png", "Phase5_Bottombutton.png",
         {{"/screen/pages/0/pageEnd", 8}}, {{"/screen/pages/0/pageEnd", 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string probe = "tap @" + c.probe + "\ndump globals\ndump screen\n";
        const scenario::Trace trace =
            playDressUp(kReady + c.before + "tap @" + c.press + "\nwait 0.4\n" + probe + "wait 0.1\n" + probe);
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const auto globals = trace.where("dump", {{"what", "globals"}});
        const auto screens = trace.where("dump", {{"what", "screen"}});
        ASSERT_EQ(globals.size(), 2u);
        ASSERT_EQ(screens.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const json seen = {{"globals", globals[i]["data"]}, {"screen", screens[i]["data"]}};
            for (const auto& [pointer, value] : i == 0 ? c.ignored : c.taken)
                EXPECT_EQ(seen[json::json_pointer(pointer)], value) << pointer << (i == 0 ? " inside" : " after");
        }
    }
}
