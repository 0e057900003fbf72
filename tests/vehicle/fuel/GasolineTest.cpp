// The fuel tank: consumption, the engine it stops and restarts, its stored
// level and its cap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/LogCapture.h"
#include "tests/vehicle/fuel/FuelFixture.h"
#include "vehicle/fuel/Gasoline.h"

using namespace drivetown;

namespace fuel_test {
namespace {

class GasolineTest : public FuelTest {
protected:
    // A car with a tank of model "hatch", standing on a road.
    Gasoline* Tank() {
        FlatRoad();
        dt::GameObject* car = Car();
        controller = car->GetComponent<dt::VehicleController>();
        car->SetActive(false);  // the id is scene data: set before the tank is enabled
        tank = car->AddComponent<Gasoline>();
        tank->carId = "hatch";
        car->SetActive(true);
        return tank;
    }
    dt::VehicleController* controller = nullptr;
    Gasoline* tank = nullptr;
};

TEST_F(GasolineTest, ANewCarModelStartsFullAndBurnsAHundredthInAHundredSeconds) {
    Tank();
    EXPECT_FLOAT_EQ(tank->gasoline, 1.0f);
    EXPECT_EQ(tank->car.get(), controller);
    Seconds(100.0f);
    // A float level loses a little of each frame's tiny step: within 3 % of the use.
    EXPECT_NEAR(tank->gasoline, 0.99f, 3e-4f);
    EXPECT_TRUE(controller->engineRunning());
}

TEST_F(GasolineTest, NothingBurnsWhileThePlayerIsOnFootOrTheEngineIsOff) {
    Tank();
    controller->canControl = false;  // no one drives it
    Seconds(20.0f);
    EXPECT_FLOAT_EQ(tank->gasoline, 1.0f);
    controller->canControl = true;
    controller->StopEngine();
    Seconds(20.0f);
    EXPECT_FLOAT_EQ(tank->gasoline, 1.0f);
    EXPECT_TRUE(tank->engineRunning) << "the tank did not stop it";
    EXPECT_FALSE(controller->engineRunning()) << "an engine stopped by someone else stays off";
}

TEST_F(GasolineTest, AnEmptyTankStopsTheEngineAndARefuelStartsItAgain) {
    Tank();
    tank->gasoline = 0.009f;
    Frames(1, kFrame);
    EXPECT_FALSE(controller->engineRunning());
    EXPECT_FALSE(tank->engineRunning);
    Seconds(1.0f);
    EXPECT_FALSE(controller->engineRunning());

    tank->Refuel(0.5f);
    EXPECT_NEAR(StoredFloat("hatch_gasoline", -1.0f), 0.509f, 1e-5f) << "a refuel is stored at once";
    Frames(1, kFrame);
    EXPECT_TRUE(controller->engineRunning());
    EXPECT_TRUE(tank->engineRunning);
}

TEST_F(GasolineTest, TheLevelIsReportedAtMostTenTimesASecond) {
    Tank();
    int reports = 0;
    float last = -1.0f;
    tank->onGasolineUpdate.AddListener([&](float level) {
        ++reports;
        last = level;
    });
    Frames(100, 0.01f);  // one second of 100 frames
    EXPECT_GE(reports, 9);
    EXPECT_LE(reports, 10);
    EXPECT_LT(last, 1.0f);
}

TEST_F(GasolineTest, TheTankNeverHoldsMoreThanFull) {
    Tank();
    tank->gasoline = 0.7f;
    tank->Refuel(0.8f);
    EXPECT_FLOAT_EQ(tank->gasoline, 1.0f);
    EXPECT_FLOAT_EQ(StoredFloat("hatch_gasoline", -1.0f), 1.0f);

    // Raised directly past full, in a car nobody drives: capped after the frame.
    controller->canControl = false;
    tank->gasoline = 1.3f;
    Frames(1);
    EXPECT_FLOAT_EQ(tank->gasoline, 1.0f);

    // And when saved.
    tank->gasoline = 1.6f;
    tank->SetEnabled(false);
    EXPECT_FLOAT_EQ(StoredFloat("hatch_gasoline", -1.0f), 1.0f);

    dt::LogCapture log;
    tank->Refuel(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(tank->gasoline, 1.0f);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(GasolineTest, TheStoredLevelIsReadWhenEnabledAndMendedWhenOutOfRange) {
    const struct {
        float stored;
        float read;
    } cases[] = {
        {0.42f, 0.42f}, {1.7f, 1.0f}, {-0.3f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const auto& c : cases) {
        dt::Prefs::SetFloat(HashedKey("sedan_gasoline"), c.stored);
        dt::LogCapture log;
        EXPECT_FLOAT_EQ(Gasoline::LoadLevel("sedan"), c.read) << c.stored;
        EXPECT_EQ(log.Lines().size(), c.stored == c.read ? 0u : 1u) << c.stored;
    }

    dt::Prefs::SetFloat(HashedKey("hatch_gasoline"), 0.25f);
    Tank();
    EXPECT_FLOAT_EQ(tank->gasoline, 0.25f);
    tank->gasoline = 0.125f;
    tank->SetEnabled(false);
    EXPECT_FLOAT_EQ(StoredFloat("hatch_gasoline", -1.0f), 0.125f);
    tank->gasoline = 0.9f;
    tank->SetEnabled(true);
    EXPECT_FLOAT_EQ(tank->gasoline, 0.125f);
}

}  // namespace
}  // namespace fuel_test
