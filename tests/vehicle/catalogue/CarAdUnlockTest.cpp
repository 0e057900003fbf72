// A car locked by an advert: a watched rewarded advert owns it.
#include <gtest/gtest.h>

#include "ads/AdsData.h"
#include "ads/AdsManager.h"
#include "tests/ads/FakeLiteManager.h"
#include "tests/vehicle/catalogue/CatalogueFixture.h"

using namespace drivetown;

namespace catalogue_test {
namespace {

class CarAdUnlockTest : public CatalogueTest {};

TEST_F(CarAdUnlockTest, OnlyAWatchedAdvertUnlocksAnAdCar) {
    auto sdk = drivetown::test::StartManagerOnFakeLite();
    const AdsSettings& settings = LoadedAdsSettings();

    CarState car;
    car.id = "car-ad";
    car.lockType = LockType::AD;
    CarState money = car;
    money.id = "car-money";
    money.lockType = LockType::MONEY;
    EXPECT_FALSE(car.UnlockByAdvert()) << "no advert loaded yet";

    Frames(80);
    int unlocked = 0;
    // Skipped must come first: once the completed advert has made the car owned, UnlockByAdvert
    // refuses it and a second round could not start.
    for (const auto state : {dt::LiteCompletionState::Skipped, dt::LiteCompletionState::Completed}) {
        drivetown::test::FromSdkThread([&] { sdk->load.lock()->OnAdLoaded(settings.liteRewardedId); });
        Frames(1);
        // The refused call must leave the loaded advert for the next line. Its callback adds 100,
        // so a wrongly granted unlock would show in the final count, which has to be exactly 1.
        EXPECT_FALSE(money.UnlockByAdvert([&] { unlocked += 100; }));
        ASSERT_TRUE(car.UnlockByAdvert([&] { ++unlocked; }));
        drivetown::test::FromSdkThread(
            [&] { sdk->show.lock()->OnShowComplete(settings.liteRewardedId, state); });
        // The result arrives from the SDK's thread, and a frame is run before the ownership is
        // read.
        Frames(1);
        EXPECT_EQ(car.Available(), state == dt::LiteCompletionState::Completed);
    }
    EXPECT_EQ(unlocked, 1);
    EXPECT_FALSE(money.Available());
    EXPECT_FALSE(car.UnlockByAdvert()) << "already owned";
}

}  // namespace
}  // namespace catalogue_test
