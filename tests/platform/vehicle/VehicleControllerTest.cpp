#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt {
namespace {

constexpr float kDegree = 0.017453293f;

class VehicleTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PhysicsSystem::Instance().ResetForTests();
    }
    void TearDown() override {
        EngineTest::TearDown();
        PhysicsSystem::Instance().ResetForTests();
    }
    void Steps(int n) { Frames(n, Time::fixedDeltaTime()); }
    float Seconds(int steps) const { return steps * Time::fixedDeltaTime(); }
    int StepsFor(float seconds) const {
        return static_cast<int>(std::lround(seconds / Time::fixedDeltaTime()));
    }

    // A wide flat road at y = 0 through the origin, tilted about X by `slope`
    // (rise over run). A mesh, as the roads are: casts against a huge box are imprecise.
    void Ground(float slope = 0.0f) {
        GameObject* g = GameObject::Create("ground");
        g->transform()->SetRotation(glm::angleAxis(-std::atan(slope), Vec3(1.0f, 0.0f, 0.0f)));
        auto mesh = std::make_shared<TriangleMesh>();
        mesh->vertices = {{-200.0f, 0.0f, -3000.0f},
                          {200.0f, 0.0f, -3000.0f},
                          {200.0f, 0.0f, 3000.0f},
                          {-200.0f, 0.0f, 3000.0f}};
        mesh->indices = {0, 2, 1, 0, 3, 2};
        g->AddComponent<MeshCollider>()->SetMesh(mesh);
    }
    VehicleController* Car(const Vec3& position, const Quat& rotation = IdentityQuat()) {
        GameObject* o = GameObject::Create("car");
        o->transform()->SetPosition(position);
        o->transform()->SetRotation(rotation);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(Vec3(1.7f, 0.6f, 4.1f));
        box->SetCenter(Vec3(0.0f, 0.65f, 0.0f));
        o->AddComponent<Rigidbody>();
        auto* car = o->AddComponent<VehicleController>();
        car->SetSettings(VehicleSettingsRecord::FourWheelCar());
        return car;
    }
    Rigidbody* Body(VehicleController* car) { return car->gameObject()->GetComponent<Rigidbody>(); }
    Vec3 Position(VehicleController* car) { return car->transform()->position(); }
    Vec3 Up(VehicleController* car) { return car->transform()->rotation() * Vec3(0.0f, 1.0f, 0.0f); }
    // Full throttle until `kmh` or `limit` seconds; returns the seconds taken or -1.
    float AccelerateTo(VehicleController* car, float kmh, float limit) {
        car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
        for (int i = 1; i <= StepsFor(limit); ++i) {
            Steps(1);
            if (car->speed() >= kmh) return Seconds(i);
        }
        return -1.0f;
    }
};

TEST_F(VehicleTest, SettlesAtRestWithTheSuspensionAtItsTargetPosition) {
    Ground();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    Steps(StepsFor(4.0f));
    const auto& settings = car->settings();
    for (size_t i = 0; i < car->wheels().size(); ++i) {
        const WheelState& wheel = car->wheels()[i];
        EXPECT_TRUE(wheel.grounded) << i;
        const float target = settings.wheels[i].targetPosition * settings.wheels[i].suspensionDistance;
        // The centre of mass sits off the middle, so the ends share the weight unevenly.
        EXPECT_NEAR(wheel.compression, target, 0.05f) << i;
    }
    EXPECT_LT(glm::length(Body(car)->velocity()), 0.05f);
    EXPECT_GT(glm::dot(Up(car), Vec3(0.0f, 1.0f, 0.0f)), 0.999f);
}

TEST_F(VehicleTest, ParkedOnATenPercentSlopeForTenMinutesStaysPut) {
    Ground(0.1f);
    // Facing uphill, the chassis tilted with the road.
    const Quat tilt = glm::angleAxis(-std::atan(0.1f), Vec3(1.0f, 0.0f, 0.0f));
    VehicleController* car = Car(tilt * Vec3(0.0f, 0.6f, 0.0f), tilt);
    car->SetInput({0.0f, 0.0f, 0.0f, 1.0f});
    Steps(StepsFor(3.0f));
    const Vec3 parked = Position(car);
    Steps(StepsFor(600.0f));
    const float moved = glm::length(Position(car) - parked);
    std::printf("parked on 10%% slope: moved %.4f m in 10 min\n", moved);
    EXPECT_LT(moved, 0.1f);
}

TEST_F(VehicleTest, AcceleratesToTopSpeedWithinItsLimitAndBrakesToAStop) {
    Ground();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
    Steps(StepsFor(2.0f));
    const float start = Position(car).z;
    const float toHundred = AccelerateTo(car, 100.0f, 30.0f);
    std::printf("0-100 km/h: %.2f s\n", toHundred);
    ASSERT_GT(toHundred, 0.0f);
    EXPECT_GT(Position(car).z, start + 50.0f);
    EXPECT_EQ(car->direction(), 1);

    float top = 0.0f;
    int highest = 0;
    for (int i = 0; i < StepsFor(40.0f); ++i) {
        Steps(1);
        top = std::max(top, car->speed());
        highest = std::max(highest, car->gear());
    }
    std::printf("top speed: %.1f km/h (limit %.0f), highest gear %d\n", top, car->settings().maxSpeed,
                highest);
    EXPECT_LT(top, car->settings().maxSpeed + 5.0f);
    EXPECT_GT(highest, 1);
    EXPECT_GT(glm::dot(Up(car), Vec3(0.0f, 1.0f, 0.0f)), 0.99f);

    // Back to 100 km/h, then full brakes.
    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    while (car->speed() > 100.0f) Steps(1);
    const float from = Position(car).z;
    int steps = 0;
    while (car->speed() > 0.5f && steps < StepsFor(20.0f)) {
        Steps(1);
        ++steps;
    }
    const float distance = Position(car).z - from;
    std::printf("braking 100-0 km/h: %.1f m in %.2f s\n", distance, Seconds(steps));
    EXPECT_LT(car->speed(), 0.5f);
    EXPECT_LT(distance, 80.0f);
}

TEST_F(VehicleTest, LaneChangeAtEightyStaysOnItsWheels) {
    Ground();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
    Steps(StepsFor(2.0f));
    ASSERT_GT(AccelerateTo(car, 80.0f, 30.0f), 0.0f);
    const float startX = Position(car).x;
    float lowestUp = 1.0f;
    // Right, then left, then straight: one lane over and back to the heading.
    for (float steer : {0.5f, -0.5f, 0.0f}) {
        car->SetInput({0.3f, 0.0f, steer, 0.0f});
        for (int i = 0; i < StepsFor(1.2f); ++i) {
            Steps(1);
            lowestUp = std::min(lowestUp, glm::dot(Up(car), Vec3(0.0f, 1.0f, 0.0f)));
        }
    }
    const float offset = Position(car).x - startX;
    std::printf("lane change at 80 km/h: offset %.2f m, lowest up %.3f\n", offset, lowestUp);
    EXPECT_GT(lowestUp, std::cos(30.0f * kDegree));
    EXPECT_GT(offset, 1.0f);
}

TEST_F(VehicleTest, BrakeFromRestReversesAndGasReturnsToFirst) {
    Ground();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    Steps(StepsFor(2.0f));
    const float start = Position(car).z;
    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    Steps(StepsFor(3.0f));
    EXPECT_EQ(car->gear(), -1);
    EXPECT_EQ(car->direction(), -1);
    EXPECT_LT(Position(car).z, start - 1.0f);
    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    Steps(StepsFor(6.0f));
    EXPECT_GE(car->gear(), 1);
    EXPECT_EQ(car->direction(), 1);
}

TEST_F(VehicleTest, ManualGearboxKeepsTheGearItIsGiven) {
    Ground();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    car->SetGear(3);
    EXPECT_EQ(car->gear(), 1);  // the automatic picks its own
    auto settings = VehicleSettingsRecord::FourWheelCar();
    settings.gearbox.mode = TransmissionMode::Manual;
    car->SetSettings(settings);
    Steps(StepsFor(2.0f));
    const float start = Position(car).z;
    car->SetGear(-1);
    EXPECT_TRUE(car->changingGear());
    car->SetGear(99);
    EXPECT_EQ(car->gear(), -1);
    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    Steps(StepsFor(3.0f));
    EXPECT_EQ(car->gear(), -1);
    EXPECT_EQ(car->direction(), -1);
    EXPECT_LT(Position(car).z, start - 1.0f);
    car->SetGear(1);
    Steps(StepsFor(15.0f));
    EXPECT_EQ(car->gear(), 1);
    EXPECT_LE(car->rpm(), car->settings().engine.maxRpm);
}

TEST_F(VehicleTest, StoppedEngineAndNoControlGiveNoDrive) {
    Ground();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    Steps(StepsFor(2.0f));
    const float start = Position(car).z;
    car->StopEngine();
    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    Steps(StepsFor(2.0f));
    EXPECT_NEAR(Position(car).z, start, 0.05f);
    EXPECT_EQ(car->rpm(), 0.0f);
    car->StartEngine();
    car->canControl = false;
    Steps(StepsFor(2.0f));
    EXPECT_NEAR(Position(car).z, start, 0.05f);
    car->canControl = true;
    Steps(StepsFor(2.0f));
    EXPECT_GT(Position(car).z, start + 1.0f);
}

TEST_F(VehicleTest, IndicatorsBlinkAndTellWhenTheyChange) {
    Ground();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    std::vector<IndicatorState> changes;
    car->onIndicatorChanged.AddListener([&](IndicatorState s) { changes.push_back(s); });
    car->SetIndicator(IndicatorState::Left);
    car->SetIndicator(IndicatorState::Left);
    EXPECT_TRUE(car->indicatorLampOn());
    Steps(StepsFor(VehicleController::kIndicatorPeriod * 0.75f));
    EXPECT_FALSE(car->indicatorLampOn());
    Steps(StepsFor(VehicleController::kIndicatorPeriod * 0.5f));
    EXPECT_TRUE(car->indicatorLampOn());
    car->SetIndicator(IndicatorState::All);
    EXPECT_EQ(car->indicatorTimer(), 0.0f);
    car->SetIndicator(IndicatorState::Off);
    EXPECT_FALSE(car->indicatorLampOn());
    EXPECT_EQ(changes,
              (std::vector<IndicatorState>{IndicatorState::Left, IndicatorState::All, IndicatorState::Off}));
    EXPECT_EQ(static_cast<int>(IndicatorState::Right), 1);
    EXPECT_EQ(static_cast<int>(IndicatorState::All), 3);
}

TEST_F(VehicleTest, DamageCountsOnlyWhenSwitchedOnAndRepairClearsIt) {
    Ground();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    car->AddDamage(0.7f);
    car->AddDamage(0.7f);
    EXPECT_FLOAT_EQ(car->damage(), 1.0f);
    car->Repair();
    EXPECT_EQ(car->damage(), 0.0f);
    EXPECT_TRUE(car->repaired());
    car->damageEnabled = false;
    car->AddDamage(0.5f);
    EXPECT_EQ(car->damage(), 0.0f);
    car->damageEnabled = true;
    car->AddDamage(0.2f);
    EXPECT_FALSE(car->repaired());
}

TEST_F(VehicleTest, VisualWheelsEaseToTheirTravel) {
    Ground();
    // Dropped from just above its rest height, so the wheels touch at once.
    VehicleController* car = Car(Vec3(0.0f, 0.2f, 0.0f));
    Steps(2);
    const WheelState& wheel = car->wheels()[0];
    EXPECT_LT(wheel.visualCompression, wheel.compression);
    Steps(StepsFor(3.0f));
    EXPECT_NEAR(wheel.visualCompression, wheel.compression, 1e-3f);
    Vec3 position;
    Quat rotation;
    car->VisualWheelPose(0, position, rotation);
    const WheelSettings& settings = car->settings().wheels[0];
    EXPECT_NEAR(position.y, settings.position.y - settings.suspensionDistance + wheel.visualCompression,
                1e-5f);
    car->VisualWheelPose(9, position, rotation);
    EXPECT_EQ(position, Vec3(0.0f));
}

TEST_F(VehicleTest, SameInputsGiveTheSameState) {
    std::uint64_t hashes[2] = {};
    for (auto& hash : hashes) {
        engine.ResetForTests();
        PhysicsSystem::Instance().ResetForTests();
        Ground();
        VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
        car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
        Steps(StepsFor(5.0f));
        car->SetInput({0.5f, 0.0f, 0.4f, 0.0f});
        Steps(StepsFor(3.0f));
        hash = PhysicsSystem::Instance().world().StateHash();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace
}  // namespace dt
