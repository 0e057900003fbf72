// The economy as the city scene places it: gas stations and pickups on their
// lots of the layout, the money shown on both overlays, and the panels
// closed at the start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/PlayerMoney.h"
#include "economy/TimedBonus.h"
#include "economy/WorldPickup.h"
#include "economy/gas/GasStation.h"
#include "interaction/hud/CarCanvas.h"
#include "platform/ui/Text.h"
#include "scenes/CityEconomy.h"
#include "scenes/CityLayoutHolder.h"
#include "scenes/MoneyReadout.h"
#include "tests/app/SceneTestFixture.h"
#include "vehicle/player/FPSCanvas.h"

using namespace drivetown;

namespace app_test {
namespace {

// Loads the city once per test and compares the economy objects in it with the layout the scene
// was built from. The layout, reached through CityLayoutHolder, supplies the expected positions,
// so the tests do not repeat coordinates. One test matches stations and pickups to their lots; the
// other adds money and checks what both overlays display, then that the payment and bonus panels
// are closed.
class CityEconomyTest : public CitySceneFixture {
protected:
    void SetUp() override {
        CitySceneFixture::SetUp();
        dt::Engine::Instance().LoadScene(build_index::kCity);
        Frames();
        holder = dt::GameObject::FindFirst<CityLayoutHolder>();
        ASSERT_NE(holder, nullptr);
    }
    // Height is left out, so an object resting or floating above its lot's centre still counts as
    // standing on it.
    static float FlatDistance(const dt::Vec3& a, const dt::Vec3& b) {
        return glm::length(dt::Vec2(a.x - b.x, a.z - b.z));
    }
    CityLayoutHolder* holder = nullptr;
};

TEST_F(CityEconomyTest, GasStationsAndPickupsStandOnTheirLots) {
    const CityLayout& city = holder->layout;
    const std::vector<GasStation*> stations = dt::GameObject::FindAll<GasStation>();
    ASSERT_EQ(stations.size(), 2u);
    for (std::size_t i = 0; i < stations.size(); ++i) {
        dt::GameObject* station = stations[i]->gameObject();
        // The order in which the stations are found must agree with kGasStationLots: index 0 is
        // \"Gas station 1\" on the first lot in that list.
        const CityLot* lot = city.FindLot(CityLayout::kGasStationLots[i]);
        EXPECT_EQ(station->name(), "Gas station " + std::to_string(i + 1));
        EXPECT_LT(FlatDistance(station->transform()->position(), lot->center), 0.01f);
        EXPECT_NE(station->GetComponentInChildren<PumpTrigger>(), nullptr);
    }

    const WorldPickup* spawner = dt::GameObject::FindFirst<WorldPickup>();
    ASSERT_NE(spawner, nullptr);
    const std::vector<const CityLot*> lots = city.LotsStartingWith(CityLayout::kMoneyPickupPrefix);
    // Equal totals here, together with exactly one item per lot in the loop below, make the match
    // one to one. With three lots and two items on the first, another lot would count 0 and fail.
    ASSERT_EQ(spawner->activeItems.size(), lots.size()) << "every money point holds a pickup";
    for (const CityLot* lot : lots) {
        int here = 0;
        for (const auto& [item, point] : spawner->activeItems)
            if (FlatDistance(item->transform()->position(), lot->center) < 0.01f) {
                ++here;
                // The spawner holds its items by a more general type, so the cast also proves that
                // this one is a money pickup.
                const auto* money = dynamic_cast<const MoneyPickup*>(item.get());
                ASSERT_NE(money, nullptr);
                EXPECT_EQ(money->money, kCityMoneyPickupAmount);
                EXPECT_TRUE(item->gameObject()->activeInHierarchy());
            }
        EXPECT_EQ(here, 1) << lot->name;
    }

    const auto* blinker = dt::GameObject::FindFirst<PoliceBlinkerPickup>();
    ASSERT_NE(blinker, nullptr);
    EXPECT_TRUE(blinker->isStatic) << "only a static item reaches the game controller";
    EXPECT_EQ(blinker->id, "police_blinker_pickup");
    EXPECT_LT(
        FlatDistance(blinker->transform()->position(), city.FindLot(CityLayout::kPoliceBlinkerLot)->center),
        0.01f);
}

TEST_F(CityEconomyTest, BothOverlaysShowTheMoneyAndThePanelsStartClosed) {
    PlayerMoney* money = dt::GameObject::FindFirst<PlayerMoney>();
    ASSERT_NE(money, nullptr);
    // The expected text is the amount added, so the player must start with no money. No frame runs
    // in between, so the readouts have to change as part of AddMoney itself or when they are read.
    money->AddMoney(1234);
    // Passing true also finds an overlay that is inactive, and its readout must be up to date as
    // well.
    for (dt::Component* overlay : std::vector<dt::Component*>{dt::GameObject::FindFirst<FPSCanvas>(true),
                                                              dt::GameObject::FindFirst<CarCanvas>(true)}) {
        ASSERT_NE(overlay, nullptr);
        const auto* readout = overlay->gameObject()->GetComponentInChildren<MoneyReadout>(true);
        ASSERT_NE(readout, nullptr);
        EXPECT_EQ(readout->amountText->text(), "1234");
    }
    // The panels are looked up among inactive objects too; otherwise a closed panel would look the
    // same as a missing one.
    const auto* bonus = dt::GameObject::FindFirst<TimedBonusController>(true);
    ASSERT_NE(bonus, nullptr);
    EXPECT_FALSE(bonus->gameObject()->activeInHierarchy());
    const auto* dialog = dt::GameObject::FindFirst<GasStationPaymentDialog>(true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->gameObject()->activeInHierarchy());
}

}  // namespace
}  // namespace app_test
