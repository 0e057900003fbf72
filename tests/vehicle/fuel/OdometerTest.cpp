// The odometer: kilometres driven with the player inside, kept per car model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/LogCapture.h"
#include "tests/vehicle/fuel/FuelFixture.h"
#include "vehicle/fuel/Odometer.h"
#include "vehicle/player/EnterExitCar.h"

using namespace drivetown;

namespace fuel_test {
namespace {

// A car standing on a road with a seat and an odometer. Tests set the seat's isPlayerIn by hand
// instead of walking a player to the car.
class OdometerTest : public FuelTest {
protected:
    void SetUp() override {
        FuelTest::SetUp();
        FlatRoad();
        dt::GameObject* car = Car();
        controller = car->GetComponent<dt::VehicleController>();
        car->SetActive(false);  // the id is scene data: set before the odometer is enabled
        seat = car->AddComponent<EnterExitCar>();
        odometer = car->AddComponent<Odometer>();
        odometer->carId = "hatch";
        car->SetActive(true);
        Seconds(2.0f);  // settle on the wheels
    }
    // The car faces along z, so the change in z is the distance driven.
    float Z() const { return controller->transform()->position().z; }

    dt::VehicleController* controller = nullptr;
    EnterExitCar* seat = nullptr;
    Odometer* odometer = nullptr;
};

TEST_F(OdometerTest, CountsTheKilometresDrivenWithThePlayerInside) {
    EXPECT_FLOAT_EQ(odometer->PassedDistance, 0.0f) << "a new car model starts at 0 km";
    EXPECT_EQ(odometer->enterExit.get(), seat);

    // Two separate switches: isPlayerIn lets the distance count, canControl lets the car be
    // driven.
    seat->isPlayerIn = true;
    controller->canControl = true;
    const float start = Z();
    controller->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    Seconds(8.0f);
    // Positions are in metres and the total in kilometres: 100 m give 0.1.
    const float driven = (Z() - start) / 1000.0f;
    ASSERT_GT(driven, 0.05f) << "the car drove off";
    EXPECT_NEAR(odometer->PassedDistance, driven, driven * 0.03f);

    // Backwards counts as distance too: the total only grows.
    controller->SetInput({0.0f, 0.0f, 0.0f, 0.0f});
    Seconds(6.0f);
    // Taken after 6 s of coasting, so the distance rolled in that time is not credited to
    // reversing.
    const float beforeReverse = odometer->PassedDistance;
    controller->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    Seconds(4.0f);
    EXPECT_GT(odometer->PassedDistance, beforeReverse);
}

TEST_F(OdometerTest, NothingCountsWithoutThePlayer) {
    seat->isPlayerIn = false;
    // An empty car takes no input: it moves only when pushed, as by a crash.
    const float start = Z();
    controller->gameObject()->GetComponent<dt::Rigidbody>()->SetVelocity(dt::Vec3(0.0f, 0.0f, 15.0f));
    // The pushed car slows down, so the highest speed of the 50 steps is kept. This and the
    // distance check prove that it moved; without them a total of 0 would show nothing.
    float fastest = 0.0f;
    for (int frame = 0; frame < 50; ++frame) {
        Steps(1);
        fastest = std::max(fastest, controller->speed());
    }
    ASSERT_GT(Z() - start, 2.0f) << "the pushed car moved";
    ASSERT_GT(fastest, 10.0f) << "and its speed showed";
    EXPECT_FLOAT_EQ(odometer->PassedDistance, 0.0f);
}

TEST_F(OdometerTest, TheTotalIsStoredWhenDisabledAndReadWhenEnabled) {
    odometer->PassedDistance = 12.5f;
    odometer->SetEnabled(false);
    EXPECT_FLOAT_EQ(StoredFloat("hatch_passed_distance", -1.0f), 12.5f);
    // Cleared by hand, so the 12.5 seen after enabling must come from the store.
    odometer->PassedDistance = 0.0f;
    odometer->SetEnabled(true);
    EXPECT_FLOAT_EQ(odometer->PassedDistance, 12.5f);

    for (float bad :
         {-4.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        odometer->SetTotalPassedDistance(bad);
        // Capture starts after the bad value is written, so the one line counted belongs to the
        // read, which gives 0 instead.
        dt::LogCapture log;
        EXPECT_FLOAT_EQ(odometer->TotalPassedDistance(), 0.0f) << bad;
        EXPECT_EQ(log.Lines().size(), 1u) << bad;
    }
}

}  // namespace
}  // namespace fuel_test
