// The host bridge's calls and backends, and the host's native callbacks.
#include "engine_fixture.h"

#include "app/app_entry.h"
#include "services/host_bridge.h"
#include "services/host_callbacks.h"

#include "engine/store.h"

#include <climits>
#include <functional>

namespace {

// The expected values pin these rules: leading blanks and a single sign are accepted, digits count
// up to the first other character, no digits give 0, and values outside int32 stop at the nearest
// limit. So "0x1F" ends at the x and gives 0, and " + 5" gives 0 because a blank follows the sign.
TEST(ScaleText, ReadsLikeADecimalIntegerForAnyText)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"89", 89},
        {"  \t42", 42},
        {"+7", 7},
        {"-12", -12},
        {"99abc", 99},
        {"12 34", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {" + 5", 0},
        {"--5", 0},
        {"0x1F", 0},
        {"00000000000000000000089", 89},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999999999999", INT32_MIN},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(host_callbacks::parseScaleText(text), expected) << '"' << text << '"';
    // The explicit length 3 keeps the embedded NUL inside the view; reading has to stop there and
    // give 5, not 57. The literal is split because "\07" would be read as one octal escape.
    EXPECT_EQ(host_callbacks::parseScaleText(std::string_view("5\0" "7", 3)), 5);
}

class ServicesTest : public game_test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        demoClass::setBackend(nullptr);
    }
    void TearDown() override
    {
        // Drops whatever backend a test installed, such as the desktop one below, so that it does
        // not carry over into the next test.
        demoClass::setBackend(nullptr);
        EngineFixture::TearDown();
    }
    // The cast is unchecked: call this only while the current backend is a RecordingHostBackend,
    // so not after a test has installed another kind.
    const std::vector<HostCall>& calls() { return static_cast<RecordingHostBackend&>(demoClass::backend()).calls(); }
};

TEST_F(ServicesTest, EveryBridgeOperationCallsItsHostMethod)
{
    // std::nullopt stands for a host method called without an argument; an integer argument is
    // expected as decimal text, so -1 becomes "-1".
    const std::pair<std::function<void()>, HostCall> cases[] = {
        {[] { demoClass::My_LanguageCodeIs(3); }, {"call_multilang", "3"}},
        {[] { demoClass::My_LanguageCodeIs(-1); }, {"call_multilang", "-1"}},
        {[] { demoClass::KELPromotion_ShowMoreButton(); }, {"showMore", std::nullopt}},
        {[] { demoClass::KELPromotion_HideMoreButton(); }, {"hideMore", std::nullopt}},
        {[] { demoClass::KELPromotion_ShowHomeScreenPopup(true); }, {"mainScreenTrue", std::nullopt}},
        {[] { demoClass::KELPromotion_ShowHomeScreenPopup(false); }, {"mainScreenFalse", std::nullopt}},
        {[] { demoClass::ShowFullScreenAd(); }, {"showInterstitialAd", std::nullopt}},
        {[] { demoClass::Open_Share_Sheet(); }, {"SaveImageAndroidJNI", "Image_Save.png"}},
        {[] { demoClass::HomeBackKey(); }, {"getInstance", std::nullopt}},
        {[] { demoClass::OpenStore(); }, {"openURL", demoClass::kStoreUrl}},
    };
    for (const auto& [call, expected] : cases) {
        // Trace and recorded calls are both emptied, so the counts of exactly one below belong to
        // this case alone.
        sink.events.clear();
        static_cast<RecordingHostBackend&>(demoClass::backend()).clear();
        call();
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0], expected);
        const auto traced = sink.where("host", {{"method", expected.method}});
        ASSERT_EQ(traced.size(), 1u) << expected.method;
        // An absent argument has to appear in the trace as an explicit null.
        EXPECT_EQ(traced[0]["arg"], expected.arg ? nlohmann::json(*expected.arg) : nlohmann::json(nullptr));
    }
    // The desktop backend takes the same calls without a host around it.
    demoClass::setBackend(std::make_unique<DesktopHostBackend>());
    // The last case above was also OpenStore and left a host event, which would make the check
    // below fail.
    sink.events.clear();
    demoClass::OpenStore();
    EXPECT_TRUE(sink.where("host").empty());
}

TEST_F(ServicesTest, RewardedVideoCallbacksShowAMessageAndKeepTheFlag)
{
    engine::KeyValueStore& store = engine::KeyValueStore::current();
    // The return value tells whether the callback's name is known, not whether it had any effect.
    EXPECT_TRUE(app::hostCallback("isAdColonyAdAvailable", std::nullopt));
    EXPECT_TRUE(store.getBoolForKey("isAdColonyAdAvailable"));
    EXPECT_EQ(sink.where("message_box", {{"title", "AdColony ad Available"}, {"text", "AdColony ad Available"}}).size(), 1u);
    EXPECT_TRUE(app::hostCallback("AdColonyVideoShown", std::nullopt));
    EXPECT_FALSE(store.getBoolForKey("isAdColonyAdAvailable"));
    EXPECT_EQ(sink.where("message_box", {{"title", "AdColony Video Compelte"}, {"text", "AdColony Video Compelte"}}).size(), 1u);
    // One flush for each of the two callbacks, so the flag is written out both when it is set and
    // when it is cleared.
    EXPECT_EQ(sink.where("store", {{"op", "flush"}}).size(), 2u);

    // Neither a known callback with nothing to do nor an unknown name may add an event; only the
    // return value tells them apart.
    const size_t before = sink.events.size();
    EXPECT_TRUE(app::hostCallback("saveShareCallback", std::nullopt));
    EXPECT_FALSE(app::hostCallback("noSuchCallback", std::string("1")));
    EXPECT_EQ(sink.events.size(), before);
}

TEST_F(ServicesTest, ScaleMyViewSetsTheRequestedShare)
{
    // The scale is the parsed number plus one: "89" gives 90, and "garbage" parses as 0 and gives
    // 1. The 20-digit text stops at 2147483647, and adding one must yield 2147483648 as a float
    // instead of wrapping to a negative int32.
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::string("89")));
    EXPECT_FLOAT_EQ(ScalePixels, 90);
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::string("garbage")));
    EXPECT_FLOAT_EQ(ScalePixels, 1);
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::string("99999999999999999999")));
    EXPECT_FLOAT_EQ(ScalePixels, 2147483648.0f);
    // Without its text the callback is malformed: nothing changes.
    EXPECT_TRUE(app::hostCallback("ScaleMyView", std::nullopt));
    EXPECT_FLOAT_EQ(ScalePixels, 2147483648.0f);
}

}  // namespace
