// The stack's label and the store-only object.
#include "ads/AdsWidgets.h"

#include <gtest/gtest.h>

#include "ads/AdsData.h"
#include "ads/AdsManager.h"
#include "platform/device/DeviceProfile.h"
#include "tests/ads/FakeAdSdks.h"
#include "tests/platform/engine/EngineFixture.h"

using namespace drivetown;

namespace {

// Checks two components that depend on the loaded ad settings. Both tests install their
// AdsSettings first, because the manager and the market check run against whatever is loaded at
// that moment. The label is followed through a change of stack, while the store object is judged
// by whether it stays active.
class AdsWidgetsTest : public dt::test::EngineTest {};

TEST_F(AdsWidgetsTest, TheLabelFollowsTheResolvedStack) {
    dt::GameObject* object = dt::GameObject::Create("Label");
    auto* text = object->AddComponent<dt::Text>();
    object->AddComponent<AdsVariantLabel>();
    EXPECT_EQ(text->text(), "Ads: Unknown");

    AdsSettings settings;
    settings.liteGameId = "game";
    settings.forceMode = AdsForceMode::ForceLite;
    SetLoadedAdsSettings(settings);
    auto lite = std::make_shared<drivetown::test::FakeLiteSdk>();
    // Only the lite factory is supplied; the second one is left empty, so the forced lite stack
    // has to come up without it.
    AdsManager::SetSdkFactory({[lite] { return lite; }, {}});
    AdsManager* manager = AdsManager::CreateManager();
    Frames(1);
    EXPECT_EQ(text->text(), "Ads: Lite (Drivetown Ads) \u2014 forced");
    EXPECT_EQ(manager->GetVariantLabel(false), "Lite (Drivetown Ads)");
}

TEST_F(AdsWidgetsTest, AStoreOnlyObjectShowsInItsStoresOnly) {
    AdsSettings settings;
    settings.market = Market::Amazon;
    SetLoadedAdsSettings(settings);
    struct Case {
        std::vector<Market> markets;
        bool shown;
    };
    for (const Case& c : {Case{{Market::Amazon}, true}, Case{{Market::GooglePlay, Market::AppStore}, false},
                          Case{{}, false}}) {
        dt::GameObject* object = dt::GameObject::Create("Store badge");
        // The object is inactive while the component is added, so availableMarkets is already
        // filled in when activation happens. An empty list means the object shows nowhere.
        object->SetActive(false);
        object->AddComponent<MarketObject>()->availableMarkets = c.markets;
        object->SetActive(true);
        EXPECT_EQ(object->activeSelf(), c.shown);
    }
}

}  // namespace
