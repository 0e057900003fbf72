/*
 * Drives a car on a flat road and compares the dashboard's public fields with the controller's own
 * state. The dashboard sits on a separate object, so SetVehicle is its one link to the car.
 * Physics steps carry later changes across, and destroying the car must bring the fields back to
 * their empty values.
 */
#include "platform/vehicle/VehicleDashboard.h"

#include <gtest/gtest.h>

#include "tests/platform/vehicle/VehicleFixture.h"

namespace dt {
namespace {

using test::VehicleTest;

TEST_F(VehicleTest, DashboardReadsTheCarItFollowsEachFrame) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    auto* dashboard = GameObject::Create("dashboard")->AddComponent<VehicleDashboard>();
    Steps(StepsFor(1.0f));
    EXPECT_EQ(dashboard->vehicle(), nullptr);
    EXPECT_FALSE(dashboard->engineRunning);
    dashboard->SetVehicle(car);
    // No step runs between SetVehicle and these checks, so the call itself has to fill the fields.
    EXPECT_EQ(dashboard->gearText, "1");
    EXPECT_TRUE(dashboard->engineRunning);

    AccelerateTo(car, 40.0f, 15.0f);
    Steps(1);
    EXPECT_EQ(dashboard->speed, car->speed());
    EXPECT_EQ(dashboard->rpm, car->rpm());
    EXPECT_FLOAT_EQ(dashboard->speedFraction, car->speed() / car->maxSpeed());
    EXPECT_FLOAT_EQ(dashboard->rpmFraction, car->rpm() / car->settings().engine.maxRpm);
    EXPECT_EQ(dashboard->gear, car->gear());
    EXPECT_EQ(dashboard->gearText, std::to_string(car->gear()));

    car->lowBeam = true;
    car->SetIndicator(IndicatorState::Left);
    car->SetInput({0.0f, 0.0f, 0.0f, 1.0f});
    Steps(1);
    EXPECT_TRUE(dashboard->lowBeam);
    EXPECT_FALSE(dashboard->highBeam);
    EXPECT_TRUE(dashboard->handbrake);
    EXPECT_EQ(dashboard->indicator, IndicatorState::Left);
    EXPECT_TRUE(dashboard->leftIndicatorLit);
    EXPECT_FALSE(dashboard->rightIndicatorLit);
    // With the step above, this lands just past 0.6 of a period, beyond the lit half.
    Steps(StepsFor(VehicleController::kIndicatorPeriod * 0.6f));
    EXPECT_FALSE(dashboard->leftIndicatorLit);  // the dark half of the blink
    // The blink was dark a moment ago, so being lit one step later shows that a new state restarts
    // it.
    car->SetIndicator(IndicatorState::All);
    Steps(1);
    EXPECT_TRUE(dashboard->leftIndicatorLit);
    EXPECT_TRUE(dashboard->rightIndicatorLit);
}

TEST_F(VehicleTest, DashboardShowsReverseAndForgetsACarThatIsGone) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    auto* dashboard = GameObject::Create("dashboard")->AddComponent<VehicleDashboard>();
    dashboard->SetVehicle(car);
    Steps(StepsFor(1.0f));
    // The brake held at a standstill makes the automatic gearbox select reverse.
    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    Steps(StepsFor(2.0f));
    EXPECT_EQ(dashboard->gearText, "R");
    EXPECT_EQ(dashboard->direction, -1);
    car->AddDamage(0.25f);
    Steps(1);
    EXPECT_FLOAT_EQ(dashboard->damage, 0.25f);

    GameObject::Destroy(car->gameObject());
    Steps(2);
    EXPECT_EQ(dashboard->vehicle(), nullptr);
    EXPECT_EQ(dashboard->speed, 0.0f);
    EXPECT_EQ(dashboard->gearText, "N");
    EXPECT_FALSE(dashboard->engineRunning);
    EXPECT_EQ(dashboard->damage, 0.0f);
}

}  // namespace
}  // namespace dt
