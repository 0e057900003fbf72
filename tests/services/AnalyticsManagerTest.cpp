// The analytics reporter: each event of the bus becomes one analytics event
// with its parameters; the click reporter and the remote switch.
#include "services/AnalyticsManager.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "core/events/GlobalEvents.h"
#include "economy/WorldPickup.h"
#include "missions/Mission.h"
#include "missions/MissionObject.h"
#include "missions/MissionTrigger.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarStateHolder.h"

using namespace drivetown;
using nlohmann::json;

namespace {

// The hooks are empty because these tests raise mission events on the bus themselves and need only
// a mission with an ID.
class TestMission : public Mission {
public:
    void OnMissionStart() override {}
    void OnMissionEnd(bool) override {}
    void OnReward() override {}
    void OnMissionReset() override {}
    void OnMissionDisable() override {}
};

class AnalyticsManagerTest : public services_test::ServicesFixture {
protected:
    // The base fixture has to be set up first. The manager is then created on an active object, so
    // it is already listening when the test raises its first event.
    void SetUp() override {
        ServicesFixture::SetUp();
        manager = dt::GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
        // Inactive: only their classes and fields are used.
        parked = dt::GameObject::Create("Parked");
        parked->SetActive(false);
    }
    // Each call makes a new child of the inactive object, so one test can hold several components
    // of the same type, such as two missions.
    template <class T>
    T* Parked() {
        return dt::GameObject::Create("Part", parked->transform())->AddComponent<T>();
    }

    AnalyticsManager* manager = nullptr;
    dt::GameObject* parked = nullptr;
};

// The calls below and the rows of `expected` are in the same order and are compared by position. A
// new event therefore needs a call and a row at matching places, and one missing report shifts all
// the rows after it.
TEST_F(AnalyticsManagerTest, EveryEventOfTheBusIsReportedWithItsParameters) {
    auto* mission = Parked<TestMission>();
    mission->missionID = "delivery";
    CarState car;
    car.id = "pickup_truck";
    auto* money = Parked<MoneyPickup>();
    auto* blinker = Parked<PoliceBlinkerPickup>();
    // A car of the catalogue and one made otherwise.
    dt::GameObject* catalogueCar = dt::GameObject::Create("Catalogue car", parked->transform());
    // The horn event finds the car's ID through this holder. The stray controller has no holder,
    // so its horn is still reported, but with an empty car name.
    catalogueCar->AddComponent<CarStateHolder>()->state = &car;
    auto* catalogueController = catalogueCar->AddComponent<dt::VehicleController>();
    auto* strayController = Parked<dt::VehicleController>();

    GlobalEvents::OnCivilianDead(nullptr, nullptr);
    GlobalEvents::OnMissionStart(mission);
    GlobalEvents::OnMissionEnd(mission, true);
    GlobalEvents::OnMissionEnd(mission, false);
    GlobalEvents::OnTrafficCarDestroyed(nullptr, nullptr);
    GlobalEvents::OnRestartPressed();
    GlobalEvents::OnWatchedRefuelReward();
    GlobalEvents::OnRefuelCarInGasStation();
    GlobalEvents::OnPlayerDrowned();
    GlobalEvents::OnPlayerArrested("speed_limit_reached");
    GlobalEvents::OnCarBought(&car);
    GlobalEvents::OnWatchedSpeedUpDeliveryReward(&car);
    GlobalEvents::OnWorldItemPickedUp(money);
    GlobalEvents::OnWorldItemPickedUp(blinker);
    GlobalEvents::OnCarHorn(catalogueController);
    GlobalEvents::OnCarHorn(strayController);
    GlobalEvents::OnCarMusic(nullptr, true);
    GlobalEvents::OnChatMessageSent("hello", nullptr);
    // Called on the manager directly rather than through the bus. The argument is a pointer so
    // that null can mean no gun, which is reported as "none".
    manager->OnGunChanged(nullptr);
    const std::string bat = "bat";
    manager->OnGunChanged(&bat);

    // An empty value and no parameters are different results: a horn from a stray car has "car"
    // set to "", while a drowned player has no "parameters" key at all. The types count too:
    // "playing" is a JSON boolean, "is owner" the string "False".
    const struct {
        const char* event;
        json parameters;  // null: none
    } expected[] = {
        {"civilian_dead", nullptr},
        {"mission_start", {{"mission", "delivery"}}},
        {"mission_complete", {{"mission", "delivery"}}},
        {"mission_fail", {{"mission", "delivery"}}},
        {"traffic_destroyed", nullptr},
        {"restart_pressed", nullptr},
        {"refuel_video", nullptr},
        {"refuel_gas_station", nullptr},
        {"player_drowned", nullptr},
        {"player_arrested", {{"reason", "speed_limit_reached"}}},
        {"car_bought", {{"car", "pickup_truck"}}},
        {"delivering_speeded_up", {{"car", "pickup_truck"}}},
        {"world_item_pickup", {{"item", "MoneyPickup"}}},
        {"world_item_pickup", {{"item", "PoliceBlinkerPickup"}}},
        {"car_horn", {{"car", "pickup_truck"}}},
        {"car_horn", {{"car", ""}}},
        {"car_music", {{"car", ""}, {"playing", true}}},
        {"send_chat_message", {{"language", "UNDEFINED"}, {"is owner", "False"}}},
        {"gun_changed", {{"gun", "none"}}},
        {"gun_changed", {{"gun", "bat"}}},
    };
    const std::vector<json> events = Events();
    // Stops the test on a wrong count, since the loop runs over `events` and would otherwise index
    // past the end of `expected`.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["event"], expected[i].event) << i;
        if (expected[i].parameters.is_null())
            EXPECT_FALSE(events[i].contains("parameters")) << expected[i].event;
        else
            EXPECT_EQ(events[i]["parameters"], expected[i].parameters) << expected[i].event;
    }
}

// Three failed missions make the three events: the victim's with the callback registered, another
// mission's with it still registered, and the victim's again after its removal. Only the first may
// carry "victim_helped".
TEST_F(AnalyticsManagerTest, AFailedVictimMissionReportsThatThePlayerHelpedTheVictim) {
    auto* victim = Parked<TestMission>();
    victim->missionID = "victim";
    auto* other = Parked<TestMission>();
    other->missionID = "delivery";
    // What a victim mission registers: its parameter, for its own missions only.
    const int id = AnalyticsManager::AddMissionParameters([victim](Mission& m, AnalyticsParameterBuilder& p) {
        // The mission is recognised by its address, not by its ID. The callback holds a plain
        // pointer to it, so it has to be removed before the mission is gone; `id` is what removes
        // it.
        if (&m == victim) p.Add("victim_helped", true);
    });
    GlobalEvents::OnMissionEnd(victim, false);
    GlobalEvents::OnMissionEnd(other, false);
    // Its scene gone, the victim mission's reporter goes with it.
    AnalyticsManager::RemoveMissionParameters(id);
    GlobalEvents::OnMissionEnd(victim, false);
    const std::vector<json> events = Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["event"], "mission_fail");
    EXPECT_EQ(events[0]["parameters"]["victim_helped"], true);
    EXPECT_FALSE(events[1]["parameters"].contains("victim_helped"));
    EXPECT_FALSE(events[2]["parameters"].contains("victim_helped"));
}

TEST_F(AnalyticsManagerTest, AfterBeingDisabledAndEnabledAgainEachEventIsReportedOnce) {
    manager->SetEnabled(false);
    GlobalEvents::OnPlayerDrowned();
    EXPECT_TRUE(Events().empty()) << "not listening while disabled";
    manager->SetEnabled(true);
    // If enabling again had added the listeners twice, each of these names would appear twice in
    // the list.
    GlobalEvents::OnPlayerDrowned();
    GlobalEvents::OnRestartPressed();
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"player_drowned", "restart_pressed"}));
}

// Clicks three times: with an argument, without one, and with the reporter disabled. Only the
// first two become events.
TEST_F(AnalyticsManagerTest, AButtonReportsItsClickWithItsArgumentWhenItHasOne) {
    dt::GameObject* object = dt::CreateUiObject("Zoom in", nullptr);
    auto* button = object->AddComponent<dt::Button>();
    auto* report = object->AddComponent<GUIAnalyticsButton>();
    report->eventName = "map_zoom";
    report->arg = "in";
    button->onClick.Invoke();
    // An empty argument leaves out the parameters altogether instead of sending an empty "arg".
    report->arg.clear();
    button->onClick.Invoke();
    report->SetEnabled(false);
    button->onClick.Invoke();
    const std::vector<json> events = Events();
    ASSERT_EQ(events.size(), 2u) << "a disabled reporter does not listen";
    EXPECT_EQ(events[0]["parameters"], (json{{"arg", "in"}}));
    EXPECT_FALSE(events[1].contains("parameters"));
}

// The expected values follow three steps: switching on with no stored setting raises false, a
// refresh that finds the key set to true raises true, and a refresh while the object is inactive
// raises nothing.
TEST_F(AnalyticsManagerTest, ARemoteSwitchIsRaisedWhenEnabledAndOnEveryUpdate) {
    dt::GameObject* object = dt::GameObject::Create("Switch");
    object->SetActive(false);
    auto* remote = object->AddComponent<RemoteSettingsEvent>();
    remote->key = "show_bonus";
    std::vector<bool> raised;
    // The listener is added while the object is still inactive, because the first value is raised
    // as soon as it is switched on.
    remote->onSettingsActive.AddListener([&raised](bool on) { raised.push_back(on); });
    object->SetActive(true);
    // The stream is a temporary that closes at the end of this statement, so the settings are
    // fully written before the refresh reads them.
    std::ofstream(folder / dt::Analytics::kRemoteSettingsFileName) << R"({"show_bonus": true})";
    dt::Analytics::RefreshRemoteSettings();
    object->SetActive(false);
    // The key changes back to false here, so a switch that still listened would add a third value.
    std::ofstream(folder / dt::Analytics::kRemoteSettingsFileName) << R"({"show_bonus": false, "x": true})";
    dt::Analytics::RefreshRemoteSettings();
    EXPECT_EQ(raised, (std::vector<bool>{false, true}))
        << "missing: false; the update; nothing once disabled";
}

}  // namespace
