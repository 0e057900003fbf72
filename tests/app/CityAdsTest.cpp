// The city's adverts: one persistent ad manager and full-screen advert for the
// whole run, and the interstitial offered when the settings close.
#include <gtest/gtest.h>

#include "ads/AdsData.h"
#include "ads/AdsManager.h"
#include "ads/FullScreenAdvert.h"
#include "platform/ui/Button.h"
#include "tests/ads/FakeAdSdks.h"
#include "tests/app/SceneTestFixture.h"

namespace app_test {
namespace {

// Runs the real city scene with its ad manager forced onto a scripted lite SDK. SetUp marks the
// SDK as initialized and installs the settings and factory before a test loads the city, so the
// manager created there picks them up. The tests then look at how many ad objects survive scene
// changes, and at which placements reach the SDK's shows list.
class CityAdsTest : public CitySceneFixture {
protected:
    void SetUp() override {
        CitySceneFixture::SetUp();
        sdk->initialized = true;
        AdsSettings settings;
        settings.liteGameId = "game";
        settings.forceMode = AdsForceMode::ForceLite;
        SetLoadedAdsSettings(settings);
        AdsManager::SetSdkFactory({[this] { return sdk; }, {}});
    }
    std::shared_ptr<drivetown::test::FakeLiteSdk> sdk = std::make_shared<drivetown::test::FakeLiteSdk>();
};

TEST_F(CityAdsTest, OneManagerAndAdvertServeTheWholeRun) {
    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames(2);
    AdsManager* manager = AdsManager::Instance();
    ASSERT_NE(manager, nullptr);
    const auto adverts = dt::GameObject::FindAll<FullScreenAdvert>(true);
    ASSERT_EQ(adverts.size(), 1u);
    EXPECT_FALSE(adverts.front()->showing());
    EXPECT_FALSE(adverts.front()->panel->gameObject()->activeSelf());
    EXPECT_GT(adverts.front()->cards.size(), 1u) << "the catalogue's cars and the next race";

    // Going to the menu and back would expose a second manager or advert if the city created its
    // own on each load. The same pointer and counts of one show that the first ones were kept.
    dt::Engine::Instance().LoadScene(build_index::kMenu);
    dt::Engine::Instance().LoadScene(build_index::kCity);
    Frames(2);
    EXPECT_EQ(AdsManager::Instance(), manager);
    EXPECT_EQ(dt::GameObject::FindAll<FullScreenAdvert>(true).size(), 1u);
    EXPECT_EQ(dt::GameObject::FindAll<AdsManager>(true).size(), 1u);
}

TEST_F(CityAdsTest, ClosingTheSettingsOffersAnInterstitialAfterThePause) {
    dt::Engine::Instance().LoadScene(build_index::kCity);
    // These frames give the manager time to call Load. The next line needs the listener which that
    // call stores, and reports the placement as loaded from the SDK's thread.
    Frames(70);
    drivetown::test::FromSdkThread([&] { sdk->load.lock()->OnAdLoaded("Interstitial_Android"); });
    dt::Button* close = nullptr;
    // The search includes inactive objects, because the settings panel is still closed here.
    for (dt::Button* button : dt::GameObject::FindAll<dt::Button>(true))
        if (button->gameObject()->name() == "Close") close = button;
    ASSERT_NE(close, nullptr);

    const auto closeSettings = [&] {
        GameSettings::ShowSettings();
        Frames(1);
        close->Press();
        Frames(1);
    };
    closeSettings();  // inside the first pause
    EXPECT_TRUE(sdk->shows.empty());
    // The first close came too soon and showed nothing. After 30 more seconds the same action
    // shows exactly one advert, so the refused one was not queued up.
    Seconds(30.0);
    closeSettings();
    EXPECT_EQ(sdk->shows, (std::vector<std::string>{"Interstitial_Android"}));
}

}  // namespace
}  // namespace app_test
