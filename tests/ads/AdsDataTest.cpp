// The advertising data from data/: the settings (whose keys are never
// logged), the SDK behaviour with a test's override laid over it, and the
// "ads_enabled" switch.
#include "ads/AdsData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ads/AdsManager.h"
#include "core/prefs/HashedKey.h"
#include "localization/BuiltInResources.h"
#include "platform/engine/LogCapture.h"
#include "platform/prefs/PrefsStore.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace {

// Gives each test an empty resource folder of its own, so a data file exists only if the test
// writes it.
class AdsDataTest : public dt::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Clears what an interrupted run with the same process id may have left behind.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        BuiltInResources::SetFolder(folder);
    }
    void TearDown() override {
        // The resources are pointed away from the folder before it is deleted, so nothing looks
        // for files there afterwards.
        BuiltInResources::SetFolder({});
        std::filesystem::remove_all(folder);
        EngineTest::TearDown();
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a test reads it. Writing the same name again replaces the text.
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
    // The process id keeps test processes that run side by side out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dt-ads-data-" + std::to_string(::getpid()));
};

TEST_F(AdsDataTest, SettingsAreReadAndAWrongFieldIsNamedButNeverQuoted) {
    dt::LogCapture log;
    const AdsSettings s = ParseAdsSettings(R"({
        "market": 1, "heavySdkKey": "secret-key-123", "interstitialID": ["secret-unit"],
        "blocklistModelsContains": ["Go", 5, "Lite"], "delayBetweenAds": 12.5, "forceMode": 7,
        "heavyRamThresholdMb": 2048})",
                                           "test");
    EXPECT_EQ(s.market, Market::Amazon);
    EXPECT_EQ(s.heavySdkKey, "secret-key-123");
    EXPECT_EQ(s.interstitialID, "");  // wrong type: the default stays
    // The number 5 is left out and its neighbours are kept: one bad entry does not cost the whole
    // list.
    EXPECT_EQ(s.blocklistModelsContains, (std::vector<std::string>{"Go", "Lite"}));
    EXPECT_FLOAT_EQ(s.delayBetweenAds, 12.5f);
    // 7 is no known mode, so the choice stays automatic.
    EXPECT_EQ(s.forceMode, AdsForceMode::Auto);
    EXPECT_EQ(s.heavyRamThresholdMb, 2048);
    EXPECT_TRUE(log.Contains(dt::LogLevel::Warning,
                             "[Ads] test: 'interstitialID' has the wrong type; its default is kept"));
    // Both the key and the wrongly typed id contain "secret", so one search catches a line that
    // quotes either value.
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
    }
}

TEST_F(AdsDataTest, TheShippedSettingsAndAMissingFileGiveUsableValues) {
    // Reads the project's real data, so an edit there that empties an id or changes the pause
    // fails here.
    BuiltInResources::SetFolder(DT_SOURCE_DATA_DIR);
    const AdsSettings& shipped = LoadedAdsSettings();
    EXPECT_FALSE(shipped.liteGameId.empty());
    EXPECT_FALSE(shipped.rewardedID.empty());
    EXPECT_FLOAT_EQ(shipped.delayBetweenAds, 30.0f);
    const dt::AdSdkConfig sdk = LoadAdSdkConfig();
    EXPECT_TRUE(sdk.lite.present);
    EXPECT_GT(sdk.lite.latencySeconds, 0.0f);

    BuiltInResources::SetFolder(folder);
    // Replaces the loaded settings, which is why the checks on the reference `shipped` are all
    // done by now.
    SetLoadedAdsSettings(AdsSettings{});
    dt::LogCapture log;
    // Compared with a default-constructed value instead of a number, so the test still holds if
    // the default changes.
    EXPECT_FLOAT_EQ(LoadAdSdkConfig().heavy.fillRate, dt::AdSdkSettings{}.fillRate);
    EXPECT_TRUE(log.Contains(dt::LogLevel::Warning,
                             "[Ads] data/AdsSdk.json is missing; the SDK stand-ins use their defaults"));
}

TEST_F(AdsDataTest, AnOverrideFileIsLaidOverTheShippedSdkSettings) {
    Write("AdsSdk.json", R"({"lite": {"latencySeconds": 0.5, "fillRate": 0.9}, "heavy": {"fillRate": 0.8}})");
    Write("fast.json", R"({"lite": {"latencySeconds": 0}, "heavy": {"present": false}})");
    SetAdSdkOverrideFile(folder / "fast.json");
    const dt::AdSdkConfig config = LoadAdSdkConfig();
    EXPECT_FLOAT_EQ(config.lite.latencySeconds, 0.0f);
    // The override has a "lite" section without a fill rate. Keeping 0.9 shows that fields are
    // merged one by one and the section is not replaced whole.
    EXPECT_FLOAT_EQ(config.lite.fillRate, 0.9f);
    EXPECT_FLOAT_EQ(config.heavy.fillRate, 0.8f);
    EXPECT_FALSE(config.heavy.present);

    dt::LogCapture log;
    SetAdSdkOverrideFile(folder / "missing.json");
    // 0.5 is the value from AdsSdk.json: an override that cannot be read is reported as an error,
    // and the earlier override's 0 is gone too.
    EXPECT_FLOAT_EQ(LoadAdSdkConfig().lite.latencySeconds, 0.5f);
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back().level, dt::LogLevel::Error);
}

TEST_F(AdsDataTest, AdvertsAreOnUnlessTheSwitchHoldsSomethingOtherThanOne) {
    const std::string key = HashedKey("ads_enabled");
    // Nothing is stored yet, and a missing value counts as on.
    EXPECT_TRUE(AdsEnabled());
    for (const int stored : {0, 2, -1}) {
        dt::Prefs::SetInt(key, stored);
        EXPECT_FALSE(AdsEnabled()) << stored;
    }
    dt::Prefs::SetInt(key, 1);
    EXPECT_TRUE(AdsEnabled());
    AdsManager::CreateManager()->DisableAds();
    // The fallback of 1 means a missing value would fail here; only a stored 0 passes.
    EXPECT_EQ(dt::Prefs::GetInt(key, 1), 0);
}

}  // namespace
