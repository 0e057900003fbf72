// The gas station: filling the current car's tank while it stands at the pump,
// the bus announcement, leaving early, and the pump's trigger that tells a
// standing player's car from others.
#include "economy/gas/GasStation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/events/GlobalEvents.h"
#include "core/player/PlayerCar.h"
#include "platform/engine/LogCapture.h"
#include "tests/vehicle/fuel/FuelFixture.h"
#include "ui/GUIGroup.h"

namespace gas_test {
namespace {

class GasStationTest : public fuel_test::FuelTest {
protected:
    void SetUp() override {
        FuelTest::SetUp();
        PlayerCar::ResetForTests();
        GlobalEvents::ResetForTests();
        GlobalEvents::onRefuelCarInGasStation.Subscribe(
            GlobalEvents::GlobalDelegate<>::Callable(&announced, [this] { ++announced; }));
    }
    void TearDown() override {
        GlobalEvents::ResetForTests();
        PlayerCar::ResetForTests();
        FuelTest::TearDown();
    }

    // The player's current car, with a tank at `level`, the player in it.
    Gasoline* PlayersCar(float level, const char* name = "car") {
        dt::GameObject* car = Car(name);
        car->SetActive(false);
        Gasoline* tank = car->AddComponent<Gasoline>();
        tank->carId = name;
        car->SetActive(true);
        tank->gasoline = level;
        PlayerCar::Set(car, true);
        return tank;
    }
    GasStation* Station() {
        auto* station = dt::GameObject::Create("Pump")->AddComponent<GasStation>();
        station->onRefuellingStateChanged.AddListener([this](bool inPlace) { told.push_back(inPlace); });
        return station;
    }
    // Frames of 0.1 s, the tank's highest level seen after each.
    float Run(int frames, const Gasoline* tank) {
        float highest = 0.0f;
        for (int i = 0; i < frames; ++i) {
            Frames(1, 0.1f);
            highest = std::max(highest, tank->gasoline);
        }
        return highest;
    }

    int announced = 0;
    std::vector<bool> told;
};

TEST_F(GasStationTest, AStandingCarIsFilledStepByStepNeverPastFullAndAnnouncedOnce) {
    Gasoline* tank = PlayersCar(0.2f);
    GasStation* station = Station();
    station->OnCarInPlace(true);
    EXPECT_TRUE(station->CarInPlace());
    EXPECT_EQ(station->currentCarGasoline.get(), tank);
    EXPECT_EQ(told, std::vector<bool>{true});
    Frames(1, 0.1f);  // the first fill, a frame after arriving (the running engine burns a little)
    EXPECT_NEAR(tank->gasoline, 0.5f, 1e-4f);
    EXPECT_EQ(announced, 0);
    const float highest = Run(30, tank);  // 3 s
    EXPECT_NEAR(tank->gasoline, 1.0f, 1e-3f);
    EXPECT_LE(highest, 1.0f) << "0.2 + 3 x 0.3 would be 1.1";
    EXPECT_EQ(announced, 1);
    // Standing on at the pump announces nothing more.
    Run(20, tank);
    EXPECT_EQ(announced, 1);
}

TEST_F(GasStationTest, AFullCarIsAnnouncedAtOnceAndOneThatLeavesEarlyIsNot) {
    struct Case {
        float level;
        int framesAtPump;  // of 0.1 s, then the car leaves
        float levelAfter;
        int announcements;
    };
    const Case cases[] = {
        {1.0f, 2, 1.0f, 1},   // full on arrival
        {0.1f, 5, 0.7f, 0},   // two fills (0.1 s and 0.4 s or so), gone before the third
        {0.99f, 5, 1.0f, 1},  // one fill tops it up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Restart();
        PlayerCar::ResetForTests();
        announced = 0;
        told.clear();
        Gasoline* tank = PlayersCar(c.level);
        GasStation* station = Station();
        station->OnCarInPlace(true);
        Run(c.framesAtPump, tank);
        station->OnCarInPlace(false);
        EXPECT_EQ(station->currentCarGasoline.get(), nullptr);
        Run(20, tank);
        EXPECT_NEAR(tank->gasoline, c.levelAfter, 1e-3f);
        EXPECT_EQ(announced, c.announcements);
        EXPECT_EQ(told, (std::vector<bool>{true, false}));
    }
}

TEST_F(GasStationTest, TheSameStateTwiceDoesNothingAndADisabledStationForgetsTheCar) {
    Gasoline* tank = PlayersCar(0.5f);
    GasStation* station = Station();
    station->OnCarInPlace(false);
    EXPECT_TRUE(told.empty());
    station->OnCarInPlace(true);
    Frames(1, 0.1f);
    station->OnCarInPlace(true);  // no second routine: one fill per 0.3 s
    Frames(1, 0.1f);
    EXPECT_NEAR(tank->gasoline, 0.8f, 1e-3f);
    EXPECT_EQ(told, std::vector<bool>{true});

    station->SetEnabled(false);
    EXPECT_FALSE(station->CarInPlace());
    EXPECT_EQ(station->currentCarGasoline.get(), nullptr);
    Run(10, tank);
    EXPECT_NEAR(tank->gasoline, 0.8f, 1e-3f);
    EXPECT_EQ(announced, 0);
}

TEST_F(GasStationTest, ARefuelSpeedThatFillsNothingIsReplacedAndSaidSo) {
    Gasoline* tank = PlayersCar(0.2f);
    GasStation* station = Station();
    station->refuelSpeed = -2.0f;
    dt::LogCapture log;
    station->OnCarInPlace(true);
    Run(15, tank);
    EXPECT_NEAR(tank->gasoline, 1.0f, 1e-3f);
    EXPECT_EQ(announced, 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("fills nothing; using 1"), std::string::npos);
}

// The pump's volume: a 6 m box round the origin on the flat road.
class PumpTriggerTest : public GasStationTest {
protected:
    PumpTrigger* Pump() {
        FlatRoad();
        dt::GameObject* volume = dt::GameObject::Create("Pump area");
        volume->transform()->SetPosition(dt::Vec3(0.0f, 1.0f, 0.0f));
        volume->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(6.0f, 2.0f, 6.0f));
        auto* pump = volume->AddComponent<PumpTrigger>();
        pump->onCarInPlace.AddListener([this](bool inPlace) { pumpTold.push_back(inPlace); });
        return pump;
    }
    std::vector<bool> pumpTold;
};

TEST_F(PumpTriggerTest, ThePlayersStandingCarIsInPlaceUntilItDrivesOffOrThePlayerGetsOut) {
    PumpTrigger* pump = Pump();
    Gasoline* tank = PlayersCar(0.5f);
    Steps(10);
    EXPECT_TRUE(pump->CarInPlace());
    EXPECT_EQ(pumpTold, std::vector<bool>{true});

    PlayerCar::Set(tank->gameObject(), false);  // out on foot
    Steps(1);
    EXPECT_EQ(pumpTold, (std::vector<bool>{true, false}));
    PlayerCar::Set(tank->gameObject(), true);
    Steps(1);
    // Moving through faster than a standing car: not in place.
    tank->gameObject()->GetComponent<dt::Rigidbody>()->SetVelocity(dt::Vec3(0.0f, 0.0f, 5.0f));
    Steps(1);
    EXPECT_EQ(pumpTold, (std::vector<bool>{true, false, true, false}));
    // Out of the volume, and at rest again: still not in place.
    tank->transform()->SetPosition(dt::Vec3(0.0f, 0.6f, 20.0f));
    tank->gameObject()->GetComponent<dt::Rigidbody>()->SetVelocity(dt::Vec3(0.0f));
    Steps(10);
    EXPECT_FALSE(pump->CarInPlace());
    EXPECT_EQ(pumpTold.size(), 4u);
}

TEST_F(PumpTriggerTest, AnotherCarStandingAtThePumpIsNotThePlayers) {
    PumpTrigger* pump = Pump();
    dt::GameObject* other = Car("other");
    PlayersCar(0.5f, "mine")->transform()->SetPosition(dt::Vec3(0.0f, 0.6f, 30.0f));
    Steps(10);
    EXPECT_FALSE(pump->CarInPlace());
    PlayerCar::Set(other, true);
    Steps(1);
    EXPECT_TRUE(pump->CarInPlace());
}

TEST_F(GasStationTest, ThePaymentDialogShowsItsPanelAndItsButtonRaisesOnClick) {
    dt::GameObject* object = dt::GameObject::Create("Dialog");
    auto* panel = object->AddComponent<GUIGroup>();
    panel->fade = false;
    auto* dialog = object->AddComponent<GasStationPaymentDialog>();
    int clicks = 0;
    dialog->onClick.AddListener([&clicks] { ++clicks; });
    dialog->SetVisible(false);
    EXPECT_FALSE(panel->IsShown());
    dialog->SetVisible(true);
    EXPECT_TRUE(panel->IsShown());
    dialog->OnButtonClick();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace gas_test
