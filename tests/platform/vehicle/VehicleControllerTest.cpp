/*
 * Drives a simulated car through short scripted runs and checks the outcome against physical
 * bounds on distance, speed, angle, gear and wheel state. A run lays a road, places the car,
 * usually lets it settle, then holds an input while the physics steps on. The four input numbers
 * act here as throttle, brake, steering and the brake that holds a parked car. Speeds read from
 * the car are in km/h and body velocities in m/s, hence the factor 3.6 between them. Tests that
 * compare several runs restart the engine before each one, so that no state carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/LogCapture.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/VehicleSettings.h"
#include "tests/platform/vehicle/VehicleFixture.h"

namespace dt {
namespace {

using test::kDegree;
using test::VehicleTest;

TEST_F(VehicleTest, SettlesAtRestWithTheSuspensionAtItsTargetPosition) {
    LogCapture log;
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    Steps(StepsFor(4.0f));
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    const auto& settings = car->settings();
    for (size_t i = 0; i < car->wheels().size(); ++i) {
        const WheelState& wheel = car->wheels()[i];
        EXPECT_TRUE(wheel.grounded) << i;
        // The target position is a fraction of the suspension's travel, while the compression is a
        // length, so the two must be multiplied before they can be compared.
        const float target = settings.wheels[i].targetPosition * settings.wheels[i].suspensionDistance;
        // The centre of mass sits off the middle, so the ends share the weight unevenly.
        EXPECT_NEAR(wheel.compression, target, 0.05f) << i;
    }
    EXPECT_LT(glm::length(Body(car)->velocity()), 0.05f);
    // A cosine of 0.999 allows a tilt of about 2.6 degrees.
    EXPECT_GT(glm::dot(Up(car), Vec3(0.0f, 1.0f, 0.0f)), 0.999f);
}

TEST_F(VehicleTest, ParkedOnATenPercentSlopeForTenMinutesStaysPut) {
    // Facing uphill and downhill: the brakes must hold against the slope either way.
    for (const float heading : {0.0f, 180.0f}) {
        Restart();
        FlatRoad(0.1f);
        // The chassis tilted with the road.
        const Quat tilt = glm::angleAxis(-std::atan(0.1f), Vec3(1.0f, 0.0f, 0.0f));
        // The heading is applied first and the tilt after it, so the car turns within the plane of
        // the road. A slope of 0.1 tilts by about 5.7 degrees and rises towards +z, which makes
        // heading 0 the uphill case.
        const Quat turn = glm::angleAxis(heading * kDegree, Vec3(0.0f, 1.0f, 0.0f));
        VehicleController* car = Car(tilt * Vec3(0.0f, 0.6f, 0.0f), tilt * turn);
        car->SetInput({0.0f, 0.0f, 0.0f, 1.0f});
        Steps(StepsFor(3.0f));
        // Taken after three seconds, so the drop onto the springs does not count as creeping.
        const Vec3 parked = Position(car);
        Steps(StepsFor(600.0f));
        const float moved = glm::length(Position(car) - parked);
        std::printf("parked on 10%% slope, heading %.0f: moved %.4f m in 10 min\n", heading, moved);
        EXPECT_LT(moved, 0.1f) << heading;
    }
}

TEST_F(VehicleTest, AcceleratesToTopSpeedWithinItsLimitAndBrakesToAStop) {
    FlatRoad();
    // Starts far back on the z axis, because the car drives towards +z and the run up to top speed
    // needs a long road.
    VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
    Steps(StepsFor(2.0f));
    const float start = Position(car).z;
    const float toHundred = AccelerateTo(car, 100.0f, 30.0f);
    std::printf("0-100 km/h: %.2f s\n", toHundred);
    ASSERT_GT(toHundred, 0.0f);
    // A city car of 110 kW and 1300 kg.
    EXPECT_GE(toHundred, 6.0f);
    EXPECT_LE(toHundred, 16.0f);
    EXPECT_GT(Position(car).z, start + 50.0f);
    EXPECT_EQ(car->direction(), 1);

    float top = 0.0f;
    int highest = 0;
    // One step at a time, so that the peak speed and the highest gear are caught even if the car
    // drops back from them later.
    for (int i = 0; i < StepsFor(40.0f); ++i) {
        Steps(1);
        top = std::max(top, car->speed());
        highest = std::max(highest, car->gear());
    }
    std::printf("top speed: %.1f km/h (limit %.0f), highest gear %d\n", top, car->settings().maxSpeed,
                highest);
    // The limit, or where the air's drag eats the power at the wheels, whichever is lower.
    const auto& settings = car->settings();
    // Drag force grows with the square of the speed and its power with the cube, so top speed is
    // the cube root of wheel power over the drag coefficient. As an illustration, 100 kW at the
    // wheels and a coefficient of 0.8 give the cube root of 125000, which is 50 m/s or 180 km/h.
    const float dragLimit = std::cbrt(settings.engine.maxPower * 1000.0f * settings.gearbox.efficiency /
                                      settings.dragCoefficient) *
                            3.6f;
    const float expectedTop = std::min(settings.maxSpeed, dragLimit);
    std::printf("expected top speed: %.1f km/h (drag limit %.1f)\n", expectedTop, dragLimit);
    EXPECT_GT(top, 0.9f * expectedTop);
    EXPECT_LT(top, 1.1f * expectedTop);
    EXPECT_GT(highest, 1);
    EXPECT_GT(glm::dot(Up(car), Vec3(0.0f, 1.0f, 0.0f)), 0.99f);

    // Back to 100 km/h, then full brakes.
    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    while (car->speed() > 100.0f) Steps(1);
    // Measured only once the car is down to 100 km/h, so the distance does not depend on the top
    // speed it came from.
    const float from = Position(car).z;
    int steps = 0;
    // The step limit ends the loop after 20 s for a car that never stops; the speed check below
    // then reports it.
    while (car->speed() > 0.5f && steps < StepsFor(20.0f)) {
        Steps(1);
        ++steps;
    }
    const float distance = Position(car).z - from;
    std::printf("braking 100-0 km/h: %.1f m in %.2f s\n", distance, SecondsIn(steps));
    EXPECT_LT(car->speed(), 0.5f);
    EXPECT_GE(distance, 30.0f);
    EXPECT_LE(distance, 60.0f);
}

TEST_F(VehicleTest, SymmetricCarOfEachDriveKindGoesStraightUnderFullThrottle) {
    // From rest, 5 s flat out on a flat road of two huge triangles, where the
    // sphere sweeps are least precise: along the road, and across the edge
    // between the triangles.
    struct Row {
        const char* drive;
        std::vector<DifferentialSettings> differentials;
        float kilowatts;
    };
    // Wheels 0 and 1 are the front axle, 2 and 3 the rear. The last number is the axle's share of
    // the drive, and the shares of a row add up to 1: 0.45 and 0.55 for the all-wheel car.
    const Row rows[] = {{"front", {{0, 1, 1.0f}}, 110.0f},
                        {"rear", {{2, 3, 1.0f}}, 270.0f},
                        {"all-wheel", {{0, 1, 0.45f}, {2, 3, 0.55f}}, 200.0f}};
    for (const Row& row : rows) {
        for (const auto& [place, heading] :
             {std::pair{Vec3(-60.0f, 0.6f, 0.0f), 0.0f}, std::pair{Vec3(30.0f, 0.6f, 500.0f), 35.0f}}) {
            Restart();
            FlatRoad();
            const Quat turn = glm::angleAxis(heading * kDegree, Vec3(0.0f, 1.0f, 0.0f));
            VehicleController* car = Car(place, turn);
            auto settings = VehicleSettingsRecord::FourWheelCar();
            settings.differentials = row.differentials;
            settings.engine.maxPower = row.kilowatts;
            car->SetSettings(settings);
            // The car settles under its new settings before the start is recorded, so neither the
            // drop nor the change of settings shows up as drift.
            Steps(StepsFor(2.0f));
            const Vec3 start = Position(car);
            // Both axes come from the intended heading, not from the car's pose, so a pull to one
            // side during the settling still counts in the yaw.
            const Vec3 forward = turn * Vec3(0.0f, 0.0f, 1.0f);
            const Vec3 right = turn * Vec3(1.0f, 0.0f, 0.0f);
            car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
            Steps(StepsFor(5.0f));
            const Vec3 nose = car->transform()->rotation() * Vec3(0.0f, 0.0f, 1.0f);
            // The nose is split into its parts along the two axes, which gives the yaw relative to
            // the start heading with its sign, positive to the right. World axes would report 35
            // degrees for the second placement even if it ran perfectly straight.
            const float yaw = std::atan2(glm::dot(nose, right), glm::dot(nose, forward)) / kDegree;
            const float lateral = glm::dot(Position(car) - start, right);
            const float travelled = glm::dot(Position(car) - start, forward);
            std::printf(
                "straight, %s drive %.0f kW, heading %.0f: yaw %.3f deg, lateral %.3f m over %.1f m\n",
                row.drive, row.kilowatts, heading, yaw, lateral, travelled);
            // Rules out a car that passes the two checks below merely by standing still.
            EXPECT_GT(travelled, 30.0f) << row.drive << " " << heading;
            EXPECT_LT(std::abs(yaw), 0.3f) << row.drive << " " << heading;
            EXPECT_LT(std::abs(lateral), 0.3f) << row.drive << " " << heading;
        }
    }
}

// A quick lane change at 80 km/h: the body leans as a car's does (the tyre
// forces act at the roll centres, below the centre of mass) but stays well
// on its wheels, and the car really moves over.
TEST_F(VehicleTest, LaneChangeAtEightyStaysOnItsWheels) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
    Steps(StepsFor(2.0f));
    ASSERT_GT(AccelerateTo(car, 80.0f, 30.0f), 0.0f);
    const float startX = Position(car).x;
    float maxRoll = 0.0f, maxOffset = 0.0f;
    // Right, then left, then straight: one lane over and back to the heading.
    for (float steer : {0.5f, -0.5f, 0.0f}) {
        // A little throttle stays on through the manoeuvre, against the speed lost to drag and
        // cornering.
        car->SetInput({0.3f, 0.0f, steer, 0.0f});
        for (int i = 0; i < StepsFor(1.2f); ++i) {
            Steps(1);
            const Vec3 right = car->transform()->rotation() * Vec3(1.0f, 0.0f, 0.0f);
            // The height of the unit vector to the right is the sine of the roll: 0.05 means about
            // 2.9 degrees. The clamp matters because rounding can push the value just past 1,
            // where asin returns NaN.
            maxRoll = std::max(maxRoll, std::abs(std::asin(std::clamp(right.y, -1.0f, 1.0f))) / kDegree);
            maxOffset = std::max(maxOffset, std::abs(Position(car).x - startX));
        }
    }
    std::printf("lane change at 80 km/h: offset %.2f m, largest roll %.2f degrees\n", maxOffset, maxRoll);
    EXPECT_GT(maxRoll, 1.0f);
    EXPECT_LT(maxRoll, 4.0f);
    EXPECT_GT(maxOffset, 3.0f);
    // The cosine of 5 degrees is about 0.996. Unlike the roll above, this also takes in pitch, and
    // it is read after the wheel has been straight for 1.2 s.
    EXPECT_GT(Up(car).y, std::cos(5.0f * kDegree));
}

TEST_F(VehicleTest, BrakeFromRestReversesAndGasReturnsToFirst) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    Steps(StepsFor(2.0f));
    const float start = Position(car).z;
    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    Steps(StepsFor(3.0f));
    EXPECT_EQ(car->gear(), -1);
    EXPECT_EQ(car->direction(), -1);
    // The gear alone would not prove it: the brake pedal must really have pushed the car backwards
    // by more than a metre.
    EXPECT_LT(Position(car).z, start - 1.0f);
    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    // Longer than the reversing, since the throttle has to take off the backward speed before the
    // car can go forwards.
    Steps(StepsFor(6.0f));
    EXPECT_GE(car->gear(), 1);
    EXPECT_EQ(car->direction(), 1);
}

TEST_F(VehicleTest, WithoutAutomaticReverseTheBrakeHoldsTheCarAtRest) {
    FlatRoad();
    // The switch belongs to the shared settings and not to one car, so it is set before the car is
    // created.
    VehicleSettings::Instance().autoReverse = false;
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    Steps(StepsFor(2.0f));
    const float start = Position(car).z;
    car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
    Steps(StepsFor(3.0f));
    // With the same pedal held from rest as in the test above, the gearbox stays in first and the
    // car stays where it is.
    EXPECT_EQ(car->gear(), 1);
    EXPECT_NEAR(Position(car).z, start, 0.1f);
}

TEST_F(VehicleTest, ManualGearboxKeepsTheGearItIsGiven) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    car->SetGear(3);
    EXPECT_EQ(car->gear(), 1);  // the automatic picks its own
    auto settings = VehicleSettingsRecord::FourWheelCar();
    settings.gearbox.mode = TransmissionMode::Manual;
    car->SetSettings(settings);
    Steps(StepsFor(2.0f));
    const float start = Position(car).z;
    car->SetGear(-1);
    // The new gear is reported at once, while the change itself still takes time.
    EXPECT_TRUE(car->changingGear());
    // A gear that does not exist leaves the chosen one standing; it is not clamped to the highest.
    car->SetGear(99);
    EXPECT_EQ(car->gear(), -1);
    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    Steps(StepsFor(3.0f));
    EXPECT_EQ(car->gear(), -1);
    EXPECT_EQ(car->direction(), -1);
    EXPECT_LT(Position(car).z, start - 1.0f);
    car->SetGear(1);
    // Long enough to stop rolling backwards and then run first gear out at full throttle. An
    // automatic would change up here, so this shows both that the gear is kept and that the engine
    // stays within its maximum rpm.
    Steps(StepsFor(15.0f));
    EXPECT_EQ(car->gear(), 1);
    EXPECT_LE(car->rpm(), car->settings().engine.maxRpm);
}

TEST_F(VehicleTest, StoppedEngineAndNoControlGiveNoDrive) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    Steps(StepsFor(2.0f));
    const float start = Position(car).z;
    car->StopEngine();
    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    Steps(StepsFor(2.0f));
    EXPECT_NEAR(Position(car).z, start, 0.05f);
    EXPECT_EQ(car->rpm(), 0.0f);
    car->StartEngine();
    // The throttle set above is still held. With the engine running again, only the missing
    // control can keep the car still.
    car->canControl = false;
    Steps(StepsFor(2.0f));
    EXPECT_NEAR(Position(car).z, start, 0.05f);
    // No new SetInput follows: the held throttle takes effect as soon as control returns.
    car->canControl = true;
    Steps(StepsFor(2.0f));
    EXPECT_GT(Position(car).z, start + 1.0f);
}

TEST_F(VehicleTest, IndicatorsBlinkOnceASecondAndTellWhenTheyChange) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    std::vector<IndicatorState> changes;
    car->onIndicatorChanged.AddListener([&](IndicatorState s) { changes.push_back(s); });
    EXPECT_EQ(VehicleController::kIndicatorPeriod, 1.0f);
    car->SetIndicator(IndicatorState::Left);
    // Asking for the state already set sends no second notification, which is why Left appears
    // only once in the list below.
    car->SetIndicator(IndicatorState::Left);
    EXPECT_TRUE(car->indicatorLampOn());
    // The lamp is lit in the first half of a period and dark in the second: 0.75 s falls in the
    // dark half, and 1.25 s, reached below, is 0.25 s into the next period.
    Steps(StepsFor(0.75f));
    EXPECT_FALSE(car->indicatorLampOn());
    Steps(StepsFor(0.5f));
    EXPECT_TRUE(car->indicatorLampOn());
    // The timer restarts with each period.
    EXPECT_NEAR(car->indicatorTimer(), SecondsIn(StepsFor(0.75f) + StepsFor(0.5f)) - 1.0f, 1e-3f);
    // A change of state starts a new period, where the repeated Left did not have to.
    car->SetIndicator(IndicatorState::All);
    EXPECT_EQ(car->indicatorTimer(), 0.0f);
    car->SetIndicator(IndicatorState::Off);
    EXPECT_FALSE(car->indicatorLampOn());
    EXPECT_EQ(car->indicatorTimer(), 0.0f);
    EXPECT_EQ(changes,
              (std::vector<IndicatorState>{IndicatorState::Left, IndicatorState::All, IndicatorState::Off}));
    // The numeric values are pinned as well, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(IndicatorState::Right), 1);
    EXPECT_EQ(static_cast<int>(IndicatorState::All), 3);
}

TEST_F(VehicleTest, IndicatorTimerFallsBelowTheFrameTimeOncePerPeriod) {
    // The lamps tick in the frame where the timer is below the frame's time.
    // Frame times that do not divide the period, uneven ones, and a car whose
    // body is kinematic (moved by its owner over the network) all count alike.
    struct Case {
        const char* name;
        std::vector<float> frames;
        bool kinematic;
    };
    const Case cases[] = {{"60 Hz", {1.0f / 60.0f}, false},
                          {"physics steps", {0.02f}, false},
                          {"uneven", {0.013f, 0.031f, 0.007f, 0.049f, 0.022f}, false},
                          {"slow frames", {0.1f}, false},
                          {"kinematic body", {1.0f / 60.0f}, true}};
    for (const Case& c : cases) {
        Restart();
        FlatRoad();
        VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
        Body(car)->SetKinematic(c.kinematic);
        Steps(7);
        car->SetIndicator(IndicatorState::Right);
        // The loop runs on the engine's clock, so the duration is the same whatever frame times a
        // case uses.
        const double start = Time::time();
        int newPeriods = 0, lit = 0, frames = 0;
        float highest = 0.0f;
        // Ten and a half periods: ten more begin after the first.
        for (size_t i = 0; Time::time() - start < 10.5; ++i, ++frames) {
            // A case's frame times are used in rotation, starting over when the list ends; a list
            // of one gives a steady rate.
            const float frame = c.frames[i % c.frames.size()];
            Frames(1, frame);
            // At the end of a period the timer keeps the remainder, which is smaller than the
            // frame just added: 0.98 + 0.049 = 1.029 wraps to 0.029, below 0.049. Resetting to
            // zero instead would lose that remainder and let the blinking drift. The first frame
            // after switching on leaves the timer at the frame time and not below it, so the
            // opening period is not counted.
            if (car->indicatorTimer() < frame) ++newPeriods;
            if (car->indicatorLampOn()) ++lit;
            highest = std::max(highest, car->indicatorTimer());
        }
        std::printf("indicator, %s: %d new periods in %d frames, lit in %d\n", c.name, newPeriods, frames,
                    lit);
        EXPECT_EQ(newPeriods, 10) << c.name;
        EXPECT_LE(highest, VehicleController::kIndicatorPeriod) << c.name;
        // Lit for half of each period; the tolerance covers frames that straddle a switch.
        EXPECT_NEAR(static_cast<float>(lit) / static_cast<float>(frames), 0.5f, 0.05f) << c.name;
    }
}

TEST_F(VehicleTest, DamageCountsOnlyWhenSwitchedOnAndRepairClearsIt) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    car->AddDamage(0.7f);
    // The sum would be 1.4, but damage stops at 1.
    car->AddDamage(0.7f);
    EXPECT_FLOAT_EQ(car->damage(), 1.0f);
    car->Repair();
    EXPECT_EQ(car->damage(), 0.0f);
    EXPECT_TRUE(car->repaired());
    car->damageEnabled = false;
    // Damage that arrives while switched off is dropped, not stored: the value is still zero
    // afterwards.
    car->AddDamage(0.5f);
    EXPECT_EQ(car->damage(), 0.0f);
    car->damageEnabled = true;
    car->AddDamage(0.2f);
    EXPECT_FALSE(car->repaired());
}

TEST_F(VehicleTest, VisualWheelsEaseToTheirTravel) {
    FlatRoad();
    // Dropped from just above its rest height, so the wheels touch at once.
    VehicleController* car = Car(Vec3(0.0f, 0.2f, 0.0f));
    Steps(2);
    // A reference and not a copy, so the later checks read the wheel as it is after further steps.
    const WheelState& wheel = car->wheels()[0];
    // The drawn wheel follows the physical one with a delay, so shortly after touchdown it must
    // still be behind.
    EXPECT_LT(wheel.visualCompression, wheel.compression);
    Steps(StepsFor(3.0f));
    EXPECT_NEAR(wheel.visualCompression, wheel.compression, 1e-3f);
    Vec3 position;
    Quat rotation;
    car->VisualWheelPose(0, position, rotation);
    const WheelSettings& settings = car->settings().wheels[0];
    // With no compression the wheel hangs a full suspension travel below its mounting point, and
    // compression lifts it from there. The drawn position must use the eased value, not the
    // physical one.
    EXPECT_NEAR(position.y, settings.position.y - settings.suspensionDistance + wheel.visualCompression,
                1e-5f);
    // There is no wheel 9. The variable still holds the pose of wheel 0, so a zero afterwards
    // proves that the call overwrites it for a bad index.
    car->VisualWheelPose(9, position, rotation);
    EXPECT_EQ(position, Vec3(0.0f));
}

TEST_F(VehicleTest, SameInputsGiveTheSameState) {
    std::uint64_t hashes[2] = {};
    for (auto& hash : hashes) {
        Restart();
        FlatRoad();
        VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
        car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
        Steps(StepsFor(5.0f));
        // Steering is added to bring sideways tyre forces into the comparison, not just straight
        // driving.
        car->SetInput({0.5f, 0.0f, 0.4f, 0.0f});
        Steps(StepsFor(3.0f));
        hash = PhysicsSystem::Instance().world().StateHash();
    }
    // Compared exactly, with no tolerance: the slightest difference that reaches the hash fails
    // the test.
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(VehicleTest, CrashesTellTheirContactAndOnlyHardOnesDamage) {
    struct Case {
        float kmh;
        bool damageEnabled;
        bool damaged;
    };
    for (const Case c : {Case{6.0f, true, false}, Case{50.0f, true, true}, Case{50.0f, false, false}}) {
        Restart();
        FlatRoad();
        GameObject* wall = GameObject::Create("wall");
        // The wall is 1 m thick and centred at z = 4, so the car meets its face at z = 3.5.
        wall->transform()->SetPosition(Vec3(0.0f, 1.0f, 4.0f));
        wall->AddComponent<BoxCollider>()->SetSize(Vec3(10.0f, 2.0f, 1.0f));
        VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
        car->damageEnabled = c.damageEnabled;
        Steps(StepsFor(2.0f));
        std::vector<Contact> contacts;
        // Connected after the settling, so the first contact recorded belongs to the crash.
        car->onCollision.AddListener([&](const Contact& contact) { contacts.push_back(contact); });
        // The speed is given to the body directly, because the gap is too short to accelerate in:
        // 50 km/h becomes about 13.9 m/s.
        Body(car)->SetVelocity(Vec3(0.0f, 0.0f, c.kmh / 3.6f));
        car->SetInput({0.0f, 0.0f, 0.0f, 0.0f});
        Steps(StepsFor(3.0f));
        // An assertion and not an expectation, as front() on an empty list would be undefined.
        ASSERT_FALSE(contacts.empty()) << c.kmh;
        EXPECT_EQ(contacts.front().otherObject, wall) << c.kmh;
        // The wall stands still: the relative velocity is the car's, backwards.
        EXPECT_LT(contacts.front().relativeVelocity.z, -0.5f * c.kmh / 3.6f) << c.kmh;
        // The same 50 km/h appears with damage on and off, which separates the switch from the
        // strength of the hit.
        EXPECT_EQ(car->damage() > 0.0f, c.damaged) << c.kmh << " " << car->damage();
        std::printf("crash at %.0f km/h: impulse %.0f N s, damage %.3f\n", c.kmh,
                    contacts.front().impulseMagnitude, car->damage());
    }
}

TEST_F(VehicleTest, BothWheelsOfAnAxleShareItsContactAndItsDrive) {
    // A road with a hole under the front-left wheel only.
    GameObject* g = GameObject::Create("ground");
    auto mesh = std::make_shared<TriangleMesh>();
    const auto quad = [&](float x0, float x1, float z0, float z1) {
        // Indices count from the quad's own first vertex: 0 for the first quad, 4 for the second.
        const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
        mesh->vertices.insert(mesh->vertices.end(),
                              {{x0, 0.0f, z0}, {x1, 0.0f, z0}, {x1, 0.0f, z1}, {x0, 0.0f, z1}});
        // Two triangles wound so that their normals point up, provided x0 < x1 and z0 < z1.
        // Swapping a pair of bounds would turn the quad to face down.
        mesh->indices.insert(mesh->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    };
    // The four pieces leave x from -1.5 to -0.2 and z from 0.6 to 2.0 uncovered. That takes in the
    // front-left wheel, while the rear-left one still has road beneath it.
    quad(-20.0f, -1.5f, -20.0f, 20.0f);
    quad(-0.2f, 20.0f, -20.0f, 20.0f);
    quad(-1.5f, -0.2f, -20.0f, 0.6f);
    quad(-1.5f, -0.2f, 2.0f, 20.0f);
    Road(g, mesh);
    VehicleController* car = Car(Vec3(0.0f, 0.2f, 0.0f));
    car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
    // Read almost at once, before the car can tip into the hole or drive across it.
    Steps(2);
    const auto& w = car->wheels();
    EXPECT_FALSE(w[0].grounded);
    EXPECT_TRUE(w[1].grounded);
    // The axle counts as grounded through its other wheel, even for the one over the hole.
    EXPECT_TRUE(w[0].axleGrounded);
    EXPECT_TRUE(w[1].axleGrounded);
    // The open differential keeps the halves equal instead of doubling the wheel on the ground.
    EXPECT_GT(w[1].motorTorque, 0.0f);
    EXPECT_FLOAT_EQ(w[0].motorTorque, w[1].motorTorque);
}

TEST_F(VehicleTest, AWheelBesideAKerbRestsOnItsEdge) {
    FlatRoad();
    // A kerb 0.12 m high whose edge runs 0.15 m outside the left wheels' centre line.
    GameObject* kerb = GameObject::Create("kerb");
    // The box is 2.07 m wide and centred at x = -1.965, so its near edge lies at -0.93, and its
    // top at 0.06 + 0.06 = 0.12.
    kerb->transform()->SetPosition(Vec3(-1.965f, 0.06f, 0.0f));
    kerb->AddComponent<BoxCollider>()->SetSize(Vec3(2.07f, 0.12f, 10.0f));
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    Steps(StepsFor(3.0f));
    // Left wheels have the even indices and the right wheel of the same axle follows, so left + 1
    // is the partner that stays on the flat road.
    for (int left : {0, 2}) {
        const WheelState& wheel = car->wheels()[left];
        const WheelState& other = car->wheels()[left + 1];
        ASSERT_TRUE(wheel.grounded) << left;
        EXPECT_NEAR(wheel.contactPoint.y, 0.12f, 0.01f) << left;
        EXPECT_NEAR(wheel.contactPoint.x, -0.93f, 0.03f) << left;
        EXPECT_NEAR(other.contactPoint.y, 0.0f, 0.01f) << left;
    }
}

TEST_F(VehicleTest, AnAxleInTheAirHasNoContact) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 5.0f, 0.0f));
    // One step fills in the wheel states and is far too short to fall from 5 m to the road.
    Steps(1);
    for (const WheelState& wheel : car->wheels()) {
        EXPECT_FALSE(wheel.grounded);
        EXPECT_FALSE(wheel.axleGrounded);
    }
}

TEST_F(VehicleTest, DirectionRequestSelectsReverseAtRestOnly) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, 0.0f));
    Steps(StepsFor(2.0f));
    // Neither forwards nor backwards, so the request is ignored and the direction stays as it was.
    car->SetDirection(7);
    EXPECT_EQ(car->direction(), 1);
    car->SetDirection(-1);
    // No step has run since the request: at rest the gear changes within the call.
    EXPECT_EQ(car->gear(), -1);
    EXPECT_EQ(car->direction(), -1);
    car->SetDirection(1);
    EXPECT_EQ(car->gear(), 1);
    ASSERT_GT(AccelerateTo(car, 30.0f, 10.0f), 0.0f);
    // Remembered because the automatic may be in any forward gear by now; the check is only that
    // the request does not alter it.
    const int gear = car->gear();
    car->SetDirection(-1);
    EXPECT_EQ(car->gear(), gear);  // never thrown into reverse at speed
}

TEST_F(VehicleTest, MaximumSpeedSetByTuningCapsTheDrive) {
    FlatRoad();
    VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
    car->SetMaxSpeed(60.0f);
    EXPECT_EQ(car->maxSpeed(), 60.0f);
    Steps(StepsFor(2.0f));
    // The cap puts 200 km/h out of reach, so this serves as a timed run at the limit and its
    // result is not checked.
    AccelerateTo(car, 200.0f, 20.0f);
    EXPECT_GT(car->speed(), 50.0f);
    // Leaves the limiter 5 percent of overshoot above 60.
    EXPECT_LT(car->speed(), 63.0f);
    // Other tuning goes through a copy of the settings; the running car keeps its wheels.
    auto tuned = car->settings();
    tuned.brakeTorque = 3000.0f;
    tuned.wheels[0].spring = 40000.0f;
    car->SetSettings(tuned);
    EXPECT_EQ(car->settings().brakeTorque, 3000.0f);
    // No step has run since the new settings, so the contact must have been kept and not found
    // anew.
    EXPECT_TRUE(car->wheels()[0].grounded);
    EXPECT_EQ(car->maxSpeed(), 60.0f);
    // Capture begins only here, so the message found below comes from the bad value and not from
    // the tuning above.
    LogCapture log;
    // A value that is not a number falls back to 1, and a message is logged, instead of spreading
    // NaN into the drive.
    car->SetMaxSpeed(std::nanf(""));
    EXPECT_EQ(car->maxSpeed(), 1.0f);
    EXPECT_FALSE(log.Lines().empty());
}

TEST_F(VehicleTest, TheSurfaceSetsTheGrip) {
    struct Row {
        const char* surface;
        float friction;
    };
    const Row rows[] = {{"asphalt", SurfaceFriction::kAsphalt},
                        {"grass", SurfaceFriction::kGrass},
                        {"sand", SurfaceFriction::kSand}};
    // Filled in by the first row and used by the rows after it, so asphalt has to stay first. In
    // any other order the expected distance would be zero and the upper bound would fail.
    float asphalt = 0.0f;
    for (const Row& row : rows) {
        Restart();
        Strip(-200.0f, 200.0f, row.friction);
        VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
        Steps(StepsFor(2.0f));
        ASSERT_GT(AccelerateTo(car, 80.0f, 30.0f), 0.0f) << row.surface;
        const float from = Position(car).z;
        car->SetInput({0.0f, 1.0f, 0.0f, 0.0f});
        for (int i = 0; i < StepsFor(20.0f) && car->speed() > 0.5f; ++i) Steps(1);
        const float distance = Position(car).z - from;
        if (row.friction == SurfaceFriction::kAsphalt) asphalt = distance;
        std::printf("braking 80-0 km/h on %s: %.1f m\n", row.surface, distance);
        // Braking distance goes with one over the grip (air drag and rolling resistance aside).
        const float expected = asphalt / row.friction;
        // With 30 m on asphalt and a friction of 0.5, the expected distance is 60 m and anything
        // between 51 and 66 m passes.
        EXPECT_GT(distance, 0.85f * expected) << row.surface;
        EXPECT_LT(distance, 1.1f * expected) << row.surface;
    }
}

// Left wheels on ice, right on asphalt, a third of the throttle without traction control:
// the open differential spins the wheel on ice and the car hardly moves; the
// limited-slip one sends the torque to the wheel that grips.
TEST_F(VehicleTest, ALimitedSlipDifferentialDrivesOnSplitGrip) {
    float speeds[2] = {};
    for (int locked = 0; locked < 2; ++locked) {
        Restart();
        // The two strips meet at x = 0, under the middle of the car, so each side has its own
        // grip.
        Strip(-200.0f, 0.0f, 0.05f);
        Strip(0.0f, 200.0f, SurfaceFriction::kAsphalt);
        VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
        auto settings = VehicleSettingsRecord::FourWheelCar();
        settings.assists.tractionControl = false;
        // The only setting that differs between the two runs, so the gap in speed comes from it.
        settings.differentials[0].limitedSlip = locked ? 0.6f : 0.0f;
        car->SetSettings(settings);
        Steps(StepsFor(2.0f));
        car->SetInput({0.3f, 0.0f, 0.0f, 0.0f});
        Steps(StepsFor(4.0f));
        speeds[locked] = car->speed();
        std::printf("split grip, %s differential: %.1f km/h after 4 s, wheels %.0f and %.0f rad/s\n",
                    locked ? "limited-slip" : "open", car->speed(), car->wheels()[0].angularVelocity,
                    car->wheels()[1].angularVelocity);
    }
    // A ratio between the runs and not a fixed speed, so a retuned engine does not by itself break
    // the test.
    EXPECT_GT(speeds[1], 1.5f * speeds[0]);
}

// A yaw kick at 80 km/h with the wheel straight: the stability help takes it
// out; without it the car swings on much further.
TEST_F(VehicleTest, TheStabilityHelpCatchesASlide) {
    float turned[2] = {};
    for (int help = 0; help < 2; ++help) {
        Restart();
        FlatRoad();
        VehicleController* car = Car(Vec3(0.0f, 0.6f, -2800.0f));
        auto settings = VehicleSettingsRecord::FourWheelCar();
        settings.assists.stability = help ? 0.5f : 0.0f;
        car->SetSettings(settings);
        Steps(StepsFor(2.0f));
        ASSERT_GT(AccelerateTo(car, 80.0f, 30.0f), 0.0f);
        car->SetInput({0.2f, 0.0f, 0.0f, 0.0f});
        // Sets the whole rotation of the body, a spin of 1.2 rad/s or about 69 degrees a second
        // around the vertical.
        Body(car)->SetAngularVelocity(Vec3(0.0f, 1.2f, 0.0f));
        float most = 0.0f;
        for (int i = 0; i < StepsFor(3.0f); ++i) {
            Steps(1);
            const Vec3 nose = car->transform()->rotation() * Vec3(0.0f, 0.0f, 1.0f);
            // The car was driving along +z, so the angle of its nose from that axis is how far it
            // has turned. The largest value is kept, since the help may have brought the nose back
            // by the end.
            most = std::max(most, std::abs(std::atan2(nose.x, nose.z)) / kDegree);
        }
        turned[help] = most;
        std::printf(
            "yaw kick at 80 km/h, stability help %s: turned %.1f degrees at most, yaw rate after %.3f\n",
            help ? "on" : "off", most, Body(car)->angularVelocity().y);
        if (help) {
            // Demanded only with the help on: after three seconds the rotation must have died
            // away, not just slowed.
            EXPECT_LT(std::abs(Body(car)->angularVelocity().y), 0.05f);
        }
    }
    // If the car turns 50 degrees without help, it must stay under 40 with it.
    EXPECT_LT(turned[1], 0.8f * turned[0]);
}

}  // namespace
}  // namespace dt
