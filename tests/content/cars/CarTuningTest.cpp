// The shipped catalogue's tuning on the shipped cars: a spawned car wears its
// stored tuning, and a higher engine tier makes a car quicker.
#include <gtest/gtest.h>

#include <string>

#include "content/cars/CarAssembly.h"
#include "core/prefs/HashedKey.h"
#include "interaction/objects/InteractiveCarPart.h"
#include "localization/BuiltInResources.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/MeshRenderer.h"
#include "tests/platform/vehicle/VehicleFixture.h"
#include "tuning/controller/TuningController.h"
#include "vehicle/catalogue/CarSettings.h"
#include "vehicle/catalogue/CarTemplates.h"
#include "vehicle/player/CarManager.h"

using namespace drivetown;

namespace cars_test {
namespace {

// Checks that tuning saved in the preferences reaches a car, both in what it wears and in how it
// drives. Store() writes a serialized TuningState under the hashed car id, and the car's
// TuningController reads it back when the car is spawned or when Load() is called, so storing has
// to come first. The numbers in a state are indexes into the car's TuningConfig, and the tests
// compare the car with the entries they pick. Preferences, car settings and templates are shared
// by the whole process, so they are reset before and after each test.
class CarTuningTest : public dt::test::VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        ResetAll();
    }
    void TearDown() override {
        VehicleTest::TearDown();
        ResetAll();
    }
    static void ResetAll() {
        dt::Prefs::Reset();
        CarSettings::ResetForTests();
        CarTemplates::ResetForTests();
        BuiltInResources::SetFolder({});
    }
    static void Store(const char* id, const TuningState& state) {
        dt::Prefs::SetString(HashedKey(id), state.Serialize());
    }
    // The active child of a mount.
    static dt::GameObject* Mounted(dt::Transform* mount) {
        // A mount can hold several models with one of them switched on. The first active child is
        // returned, or nullptr if none is active.
        for (int i = 0; i < mount->childCount(); ++i)
            if (mount->GetChild(i)->gameObject()->activeSelf()) return mount->GetChild(i)->gameObject();
        return nullptr;
    }
};

TEST_F(CarTuningTest, ASpawnedCarWearsItsStoredTuning) {
    // Has to run before SpawnCar, because SetUp has just cleared the templates.
    CarAssembly::RegisterTemplates();
    TuningState stored;
    // Indexes count from 0, so EngineTear = 2 picks the third engine entry. Wheel and WheelColor
    // differ on purpose in value, so mixing up the two lists would show.
    stored.ChassisColor = 1;
    stored.EngineTear = 2;
    stored.Wheel = 1;
    stored.WheelColor = 2;
    stored.Spoiler = 1;
    stored.Door = 1;
    stored.Number = "DT 42";
    Store("hatchback", stored);
    CarSettings* settings = CarSettings::Instance();
    ASSERT_NE(settings, nullptr);
    const TuningConfig& config = settings->FindCarById("hatchback")->tuning;

    dt::GameObject* car = CarManager::SpawnCar(*settings->FindCarById("hatchback"), nullptr);
    ASSERT_NE(car, nullptr);
    auto* tuning = car->GetComponent<TuningController>();
    ASSERT_NE(tuning, nullptr);
    // Compares the whole state, including the number text, before the single effects are looked
    // at.
    EXPECT_EQ(tuning->currentState, stored);
    const auto& vehicle = car->GetComponent<dt::VehicleController>()->settings();
    EXPECT_FLOAT_EQ(vehicle.engine.maxPower, static_cast<float>(config.engineConfigs[2].power));
    EXPECT_FLOAT_EQ(vehicle.maxSpeed, static_cast<float>(config.engineConfigs[2].maxSpeed));

    const dt::Vec4 white = config.chassisColors[1].color;
    // A mesh can have several materials, so each piece names the slot that takes the paint, and
    // only that slot is compared.
    for (CarChassisRenderer* piece : car->GetComponentsInChildren<CarChassisRenderer>(true))
        EXPECT_EQ(piece->renderer()->material(piece->materialIndex)->color(), white)
            << piece->gameObject()->name();
    const auto wheelMounts = car->GetComponentsInChildren<CarWheel>();
    ASSERT_EQ(wheelMounts.size(), 4u);
    // Each of the four mounts must show the chosen wheel model, and the rims on it must have the
    // colour chosen separately.
    for (CarWheel* mount : wheelMounts) {
        dt::GameObject* wheel = Mounted(mount->transform());
        ASSERT_NE(wheel, nullptr);
        EXPECT_EQ(wheel->name(), config.wheelConfigs[1].modelName);
        for (CarWheelRenderer* rim : wheel->GetComponentsInChildren<CarWheelRenderer>())
            EXPECT_EQ(rim->renderer()->material()->color(), config.wheelColors[2].color);
    }
    auto* spoiler = car->GetComponentInChildren<StylingEntity>();
    ASSERT_NE(spoiler, nullptr);
    ASSERT_NE(Mounted(spoiler->transform()), nullptr);
    EXPECT_EQ(Mounted(spoiler->transform())->name(), "Spoiler Wing");
    for (CarDoorHolder* door : car->GetComponentsInChildren<CarDoorHolder>()) {
        // Only the front left door is compared with the chosen door entry, and only by the x part
        // of its opening rotation.
        if (door->PartType() == CarPartType::DOOR_FL) {
            EXPECT_FLOAT_EQ(door->InteractivePart()->targetLocalRotation.x, config.doorConfigs[1].rotation.x);
        }
    }

    // A car never tuned stores its default state when it is first spawned.
    ASSERT_NE(CarManager::SpawnCar(*settings->FindCarById("sedan"), nullptr), nullptr);
    // Nothing was stored for the sedan, so the text found here was written by the spawn itself.
    EXPECT_EQ(dt::Prefs::GetString(HashedKey("sedan")), TuningState().Serialize());
}

// 0-60 km/h on a flat road with the hatchback's stock and top engine tiers.
TEST_F(CarTuningTest, AHigherEngineTierShortensTheSprint) {
    float seconds[2] = {};
    const int tiers[2] = {0, 2};
    for (int run = 0; run < 2; ++run) {
        // Each run starts afresh with its own road and car, so speed or position from the first
        // cannot carry over to the second.
        Restart();
        FlatRoad();
        dt::VehicleController* car = Car(dt::Vec3(0.0f, 0.6f, 0.0f));
        TuningState stored;
        stored.EngineTear = tiers[run];
        Store("hatchback", stored);
        // This car comes from the fixture and has no tuning part yet, so one is added by hand. The
        // id is set before Initialize and Load, which need to know whose configuration and stored
        // state to use.
        auto* tuning = car->gameObject()->AddComponent<TuningController>();
        tuning->carId = "hatchback";
        tuning->Initialize();
        tuning->Load();
        // Without this check a state that failed to load would leave both runs on the same tier
        // and make the comparison below meaningless.
        ASSERT_EQ(tuning->currentState.EngineTear, tiers[run]);
        Seconds(1.0f);  // settle on the springs
        seconds[run] = AccelerateTo(car, 60.0f, 30.0f);
        ASSERT_GT(seconds[run], 0.0f) << "tier " << tiers[run] << " never reached 60 km/h";
    }
    // Both times go into the test report, so they can be read even when the test passes.
    RecordProperty("stock_0_60_s", std::to_string(seconds[0]));
    RecordProperty("top_tier_0_60_s", std::to_string(seconds[1]));
    // The higher tier must save more than 8 percent: against a stock time of 10 s it has to be
    // under 9.2 s.
    EXPECT_LT(seconds[1], seconds[0] * 0.92f) << seconds[0] << " s stock, " << seconds[1] << " s top tier";
}

}  // namespace
}  // namespace cars_test
