// The AI driver on a flat road: it follows its path round a loop and counts
// waypoints and laps, slows in brake zones (a target of 0 stops it without a
// NaN), backs up when stuck on the physics step's clock whatever the frame
// length, only counts with ControlCar off, advances a waypoint only on a
// path planned to it, steers round a parked car, and logs what it lacks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/LogCapture.h"
#include "platform/engine/Time.h"
#include "platform/physics/Rigidbody.h"
#include "tests/races/ai/AIDriverFixture.h"

namespace drivetown::ai_test {
namespace {

[[maybe_unused]] bool Finite(const dt::VehicleInput& in) {
    return std::isfinite(in.gas) && std::isfinite(in.brake) && std::isfinite(in.steer) &&
           std::isfinite(in.handbrake);
}

// A square loop of side 2 * half round the origin, a waypoint every 10 m, driven anticlockwise seen from
// above.
std::vector<dt::Vec3> Square(float half) {
    std::vector<dt::Vec3> points;
    const dt::Vec3 corners[4] = {{half, 0, -half}, {half, 0, half}, {-half, 0, half}, {-half, 0, -half}};
    for (int side = 0; side < 4; ++side) {
        const dt::Vec3 a = corners[side];
        const dt::Vec3 b = corners[(side + 1) % 4];
        const int steps = static_cast<int>(glm::length(b - a) / 10.0f);
        for (int i = 0; i < steps; ++i)
            points.push_back(a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)));
    }
    return points;
}

TEST_F(AIDriverTest, DrivesRoundALoopCountingWaypointsAndLaps) {
    RoadMesh(-80.0f, 80.0f, -80.0f, 80.0f);
    const std::vector<dt::Vec3> loop = Square(50.0f);
    dt::VehicleController* car = Car(dt::Vec3(50.0f, 0.6f, -60.0f));
    AICarController* driver = Driver(car, Path(loop));
    for (const dt::Vec3 corner :
         {dt::Vec3(50, 0, 50), dt::Vec3(-50, 0, 50), dt::Vec3(-50, 0, -50), dt::Vec3(50, 0, -50)})
        Zone(corner + dt::Vec3(0, 1, 0), dt::Vec3(36, 4, 36), 30.0f);
    float farthest = 0.0f;
    int lastTotal = 0;
    for (int i = 0; i < StepsFor(90.0f) && driver->lap < 2; ++i) {
        Steps(1);
        // Never farther than a street's width off the square's sides.
        const dt::Vec3 p = Position(car);
        const float off = std::min(std::fabs(std::max(std::fabs(p.x), std::fabs(p.z)) - 50.0f), 100.0f);
        farthest = std::max(farthest, off);
        ASSERT_GE(driver->totalWaypointPassed, lastTotal);
        ASSERT_LE(driver->totalWaypointPassed, lastTotal + 1);
        lastTotal = driver->totalWaypointPassed;
    }
    std::printf("two laps of a 400 m square: %.1f s, farthest off the line %.1f m\n",
                static_cast<float>(dt::Time::time()), farthest);
    EXPECT_EQ(driver->lap, 2);
    EXPECT_EQ(driver->totalWaypointPassed,
              driver->lap * static_cast<int>(loop.size()) + driver->currentWaypoint);
    EXPECT_LT(farthest, 12.0f);
    EXPECT_TRUE(car->AIController);
}

class AIDriverInputsTest : public AIDriverTest {
protected:
    // A car heading +Z at the origin, a driver heading for points straight ahead.
    void SetUp() override {
        AIDriverTest::SetUp();
        RoadMesh(-40.0f, 40.0f, -20.0f, 400.0f);
        car = Car(dt::Vec3(0.0f, 0.6f, 0.0f));
        path = Path({dt::Vec3(0, 0, 380), dt::Vec3(40, 0, 380)});
        driver = Driver(car, path);
    }
    // Drives on under the driver until it reaches `kmh` (false after 30 s).
    bool Reach(float kmh) {
        for (int i = 0; i < StepsFor(30.0f); ++i) {
            Steps(1);
            if (car->speed() >= kmh) return true;
        }
        return false;
    }
    dt::VehicleController* car = nullptr;
    dt::WaypointsContainer* path = nullptr;
    AICarController* driver = nullptr;
};

TEST_F(AIDriverInputsTest, ABrakeZoneBrakesByHowFarTheCarIsOverItsTarget) {
    struct Row {
        float target;
        float brake;  // at 45 km/h
    };
    for (const Row row : {Row{30.0f, 0.5f}, Row{15.0f, 1.0f}, Row{40.0f, 0.125f}}) {
        SCOPED_TRACE(row.target);
        Restart();
        SetUp();
        ASSERT_TRUE(Reach(45.0f));
        // Long enough for five seconds at the target, from just behind the car.
        const float length = row.target / 3.6f * 5.0f + 30.0f;
        Zone(Position(car) + dt::Vec3(0.0f, 0.0f, length * 0.5f - 2.0f), dt::Vec3(10.0f, 4.0f, length),
             row.target);
        Steps(2);
        ASSERT_TRUE(driver->inBrakeZone);
        EXPECT_FLOAT_EQ(driver->maximumSpeedInBrakeZone, row.target);
        EXPECT_NEAR(driver->brakeInput, row.brake, 0.04f);
        EXPECT_EQ(driver->gasInput, 0.0f);
        EXPECT_NEAR(car->input().brake, row.brake, 0.04f);
        EXPECT_EQ(car->input().gas, 0.0f);
        // Slowed to the target, it keeps below it, easing off the gas as it nears it.
        Seconds(5.0f);
        ASSERT_TRUE(driver->inBrakeZone);
        EXPECT_LT(car->speed(), row.target + 1.0f);
        EXPECT_GT(car->speed(), row.target * 0.6f);
        // Out of the zone it speeds up again.
        for (int i = 0; i < StepsFor(30.0f) && driver->inBrakeZone; ++i) Steps(1);
        EXPECT_FALSE(driver->inBrakeZone);
        Seconds(6.0f);
        EXPECT_GT(car->speed(), row.target + 10.0f);
    }
}

TEST_F(AIDriverInputsTest, AZoneOfTargetZeroStopsTheCarWithoutANaN) {
    ASSERT_TRUE(Reach(45.0f));
    Zone(Position(car) + dt::Vec3(0, 1, 30), dt::Vec3(10.0f, 4.0f, 100.0f), 0.0f);
    for (int i = 0; i < StepsFor(12.0f); ++i) {
        Steps(1);
        ASSERT_TRUE(Finite(car->input())) << i;
        ASSERT_TRUE(std::isfinite(driver->brakeInput) && std::isfinite(driver->gasInput)) << i;
    }
    EXPECT_TRUE(driver->inBrakeZone);
    EXPECT_EQ(car->input().gas, 0.0f);
    EXPECT_EQ(driver->brakeInput, 1.0f);
    // At a stand it holds on the handbrake, as the brake pedal would back the car up.
    EXPECT_EQ(car->input().handbrake, 1.0f);
    EXPECT_LT(car->speed(), 1.0f);
    EXPECT_FALSE(driver->backingUp());
}

TEST_F(AIDriverInputsTest, ZeroAgentSpeedSpeedCapOrRayLengthsGiveNoNaN) {
    struct Row {
        const char* what;
        void (*apply)(AICarController&);
        bool drivesOn;  // forwards along its path; false: it never gets going
    };
    const Row rows[] = {
        {"agent speed 0", [](AICarController& d) { d.navigator()->SetSpeed(0.0f); }, true},
        {"speed cap 0",
         [](AICarController& d) {
             d.limitSpeed = true;
             d.maximumSpeed = 0.0f;
         },
         false},
        {"ray lengths 0",
         [](AICarController& d) {
             d.forwardRayWidth = 0;
             d.sideRayWidth = 0;
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Restart();
        SetUp();
        Block(dt::Vec3(3.0f, 1.0f, 10.0f), dt::Vec3(1.0f, 2.0f, 4.0f));  // something for the rays to see
        row.apply(*driver);
        float farthest = 0.0f;
        for (int i = 0; i < StepsFor(6.0f); ++i) {
            Steps(1);
            ASSERT_TRUE(Finite(car->input())) << i;
            ASSERT_TRUE(std::isfinite(driver->steerInputOffset) && std::isfinite(driver->steerInput)) << i;
            farthest = std::max(farthest, Position(car).z);
        }
        if (row.drivesOn)
            EXPECT_GT(farthest, 15.0f);
        else
            EXPECT_LT(farthest, 0.5f);
    }
}

TEST_F(AIDriverInputsTest, FastWithFullLockItBrakesAtEightyFivePerCent) {
    ASSERT_TRUE(Reach(40.0f));
    // The goal now lies square to the right.
    path->waypoints = {Position(car) + dt::Vec3(-60.0f, 0.0f, 0.0f)};
    driver->currentWaypoint = 0;
    path->waypoints.push_back(Position(car) + dt::Vec3(60.0f, 0.0f, 2.0f));
    driver->currentWaypoint = 1;
    bool seen = false;
    for (int i = 0; i < 20 && !seen; ++i) {
        Steps(1);
        if (car->speed() >= 25.0f && std::fabs(driver->steerInput) == 1.0f) {
            seen = true;
            EXPECT_FLOAT_EQ(driver->brakeInput, 0.85f);
            EXPECT_FLOAT_EQ(car->input().brake, 0.85f);
            EXPECT_GE(car->input().gas, driver->inputInTurn);
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(AIDriverTest, StuckAtAWallItBacksUpAfterTwoSecondsAndTriesForwardAtFourWhateverTheFrameLength) {
    for (const float frame : {0.02f, 0.1f, 1.0f / 64.0f, 0.25f}) {
        SCOPED_TRACE(frame);
        Restart();
        SetUp();
        RoadMesh(-20.0f, 20.0f, -40.0f, 100.0f);
        dt::VehicleController* car = Car(dt::Vec3(0.0f, 0.6f, 0.0f));
        Block(dt::Vec3(0.0f, 1.0f, 2.65f), dt::Vec3(6.0f, 2.0f, 1.0f));
        AICarController* driver = Driver(car, Path({dt::Vec3(0, 0, 80), dt::Vec3(0, 0, 90)}));
        driver->forwardRayWidth = driver->sideRayWidth = 0;  // straight into the wall
        auto until = [&](double t) {
            while (dt::Time::time() + 1e-6 < t) Frames(1, frame);
        };
        // Within a step (and the frame that holds it) of each time.
        const float slack = std::max(frame, dt::Time::fixedDeltaTime()) + dt::Time::fixedDeltaTime();
        until(AICarController::kBackUpTime - slack);
        EXPECT_FALSE(driver->backingUp()) << dt::Time::time() << " " << driver->resetTime;
        EXPECT_GT(car->input().gas, 0.5f);
        EXPECT_EQ(car->input().brake, 0.0f);
        const float pushed = Position(car).z;
        until(AICarController::kBackUpTime + slack);
        EXPECT_TRUE(driver->backingUp()) << dt::Time::time() << " " << driver->resetTime;
        EXPECT_EQ(car->input().gas, 0.0f);
        EXPECT_GT(car->input().brake, 0.5f) << "the brake pedal drives the reverse gear";
        // Forward again at four seconds, or sooner once backing up at 20 km/h.
        double forwardAt = -1.0;
        float fastest = 0.0f;
        while (forwardAt < 0.0 && dt::Time::time() < AICarController::kForwardAgainTime + slack) {
            fastest = std::max(fastest, car->speed());
            Frames(1, frame);
            if (!driver->backingUp()) forwardAt = dt::Time::time();
        }
        ASSERT_GT(forwardAt, 0.0) << "still backing up";
        EXPECT_TRUE(forwardAt >= AICarController::kForwardAgainTime - slack ||
                    fastest >= AICarController::kUnstuckSpeed - 5.0f)
            << forwardAt << " at up to " << fastest << " km/h";
        EXPECT_LT(Position(car).z, pushed - 0.5f) << "it backed away from the wall";
        until(forwardAt + 2.0 * dt::Time::fixedDeltaTime());
        EXPECT_GT(car->input().gas, 0.5f);
        EXPECT_EQ(car->input().brake, 0.0f);
        EXPECT_LT(driver->resetTime, 0.5f);
    }
}

TEST_F(AIDriverTest, HungUpWithItsWheelsInTheAirItIsPutBackOnItsPath) {
    RoadMesh(-20.0f, 20.0f, -20.0f, 120.0f);
    // A pillar under the chassis lifts every wheel off the road: neither way gets it anywhere.
    Block(dt::Vec3(0.0f, 0.45f, 0.0f), dt::Vec3(0.6f, 0.9f, 0.6f));
    dt::VehicleController* car = Car(dt::Vec3(0.0f, 1.2f, 0.0f));
    const std::vector<dt::Vec3> points = {{0, 0, 20}, {0, 0, 50}, {0, 0, 80}, {0, 0, 110}};
    AICarController* driver = Driver(car, Path(points));
    driver->currentWaypoint = 2;  // as if the first two were passed
    Seconds(AICarController::kForwardAgainTime - 0.5f);
    EXPECT_EQ(driver->putBack, 0);
    EXPECT_LT(glm::length(Position(car) - dt::Vec3(0.0f, Position(car).y, 0.0f)), 1.0f)
        << "still on the pillar";
    Seconds(1.0f);
    ASSERT_EQ(driver->putBack, 1);
    // At the waypoint passed last, facing the one it heads for, and driving on towards it.
    EXPECT_EQ(driver->currentWaypoint, 2);
    EXPECT_NEAR(Position(car).x, 0.0f, 0.5f);
    EXPECT_NEAR(Position(car).z, 50.0f, 3.0f);
    EXPECT_GT(glm::dot(car->transform()->forward(), dt::Vec3(0, 0, 1)), 0.95f);
    Seconds(4.0f);
    EXPECT_GT(Position(car).z, 58.0f);
    EXPECT_EQ(driver->putBack, 1);
}

// Hung up before it passed a waypoint of the lap, with something standing at the one passed last:
// it is put back ahead, never behind the line, where passing the last waypoint again would count
// a lap it did not drive.
TEST_F(AIDriverTest, PutBackNearTheLineItCountsNoLapItDidNotDrive) {
    RoadMesh(-20.0f, 20.0f, -130.0f, 120.0f);
    Block(dt::Vec3(0.0f, 0.45f, 0.0f), dt::Vec3(0.6f, 0.9f, 0.6f));
    dt::VehicleController* car = Car(dt::Vec3(0.0f, 1.2f, 0.0f));
    const std::vector<dt::Vec3> points = {{0, 0, 20}, {0, 0, 50}, {0, 0, 80}, {0, 0, -100}};
    AICarController* driver = Driver(car, Path(points));
    Block(dt::Vec3(0.0f, 1.0f, -100.0f), dt::Vec3(2.0f, 2.0f, 4.0f));  // at the last waypoint
    Seconds(AICarController::kForwardAgainTime + 0.5f);
    ASSERT_EQ(driver->putBack, 1);
    EXPECT_NEAR(Position(car).z, 20.0f, 3.0f);
    EXPECT_EQ(driver->lap, 0);
    EXPECT_EQ(driver->currentWaypoint, 1);
    EXPECT_EQ(driver->lap * 4 + driver->currentWaypoint, driver->totalWaypointPassed);
}

// A staggered start: let go by the race, it keeps the car on the handbrake for its delay, not
// counting that as stuck, then drives off.
TEST_F(AIDriverTest, ItWaitsItsStartDelayAfterTheRaceLetsGo) {
    RoadMesh(-20.0f, 20.0f, -20.0f, 200.0f);
    dt::VehicleController* car = Car(dt::Vec3(0.0f, 0.6f, 0.0f));
    AICarController* driver = Driver(car, Path({{0, 0, 40}, {0, 0, 80}, {0, 0, 120}, {0, 0, 160}}));
    driver->startDelay = AICarController::kBackUpTime + 1.0f;
    car->SetInput({0.0f, 0.0f, 0.0f, 1.0f});  // the race holds it
    Seconds(1.0f);
    EXPECT_FALSE(driver->started());
    dt::VehicleInput released = car->input();
    released.handbrake = 0.0f;  // GO
    car->SetInput(released);
    Seconds(driver->startDelay - 0.2f);
    EXPECT_FALSE(driver->started());
    EXPECT_EQ(car->input().handbrake, 1.0f);
    EXPECT_LT(car->speed(), 1.0f);
    EXPECT_FALSE(driver->backingUp());
    EXPECT_EQ(driver->resetTime, 0.0f);
    Seconds(2.0f);
    EXPECT_TRUE(driver->started());
    EXPECT_EQ(car->input().handbrake, 0.0f);
    EXPECT_GT(Position(car).z, 2.0f);
}

TEST_F(AIDriverTest, WithControlCarOffItLeavesTheInputsAloneAndCountsThePlayersProgress) {
    RoadMesh(-20.0f, 20.0f, -20.0f, 200.0f);
    dt::VehicleController* car = Car(dt::Vec3(0.0f, 0.6f, 0.0f));
    const std::vector<dt::Vec3> points = {{0, 0, 20}, {0, 0, 40}, {0, 0, 60}, {0, 0, 80}};
    AICarController* driver = Driver(car, Path(points));
    driver->ControlCar = false;
    const dt::VehicleInput player{1.0f, 0.0f, 0.0f, 0.0f};
    car->SetInput(player);
    for (int i = 0; i < StepsFor(20.0f) && Position(car).z < 90.0f; ++i) {
        Steps(1);
        ASSERT_EQ(car->input().gas, player.gas);
        ASSERT_EQ(car->input().steer, player.steer);
        ASSERT_EQ(car->input().brake, player.brake);
        ASSERT_FALSE(car->AIController);
    }
    ASSERT_GE(Position(car).z, 90.0f);
    EXPECT_EQ(driver->totalWaypointPassed, 4);
    EXPECT_EQ(driver->lap, 1);
    EXPECT_EQ(driver->currentWaypoint, 0);
}

TEST_F(AIDriverTest, AWaypointAdvancesOnlyOnAPathPlannedToItAndNotWhileThatPathIsPending) {
    RoadMesh(-20.0f, 20.0f, -20.0f, 20.0f);
    dt::VehicleController* car = Car(dt::Vec3(0.0f, 0.6f, 0.0f));
    // A loop of waypoints all within passing distance of the standing car.
    AICarController* driver = Driver(car, Path({{1, 0, 2}, {-1, 0, 2}, {-1, 0, 1}, {1, 0, 1}}, 6.0f));
    driver->ControlCar = false;
    int before = 0;
    int advances = 0;
    for (int frame = 0; frame < 12; ++frame) {
        Frames(1, 0.1f);  // five physics steps to each crowd update
        const int passed = driver->totalWaypointPassed;
        ASSERT_LE(passed - before, 1) << "frame " << frame;
        if (passed > before) {
            ++advances;
            // The plan to the new waypoint waits for the next crowd update.
            EXPECT_TRUE(driver->navigator()->pathPending()) << frame;
        }
        before = passed;
    }
    EXPECT_GE(advances, 5);
    EXPECT_EQ(driver->lap * 4 + driver->currentWaypoint, driver->totalWaypointPassed);
}

TEST_F(AIDriverTest, AParkedCarInTheLaneIsDrivenRound) {
    RoadMesh(-12.0f, 12.0f, -20.0f, 200.0f);
    dt::VehicleController* car = Car(dt::Vec3(0.0f, 0.6f, 0.0f));
    AICarController* driver = Driver(car, Path({{0, 0, 150}, {0, 0, 190}}));
    // Parked across the driver's line, its nose out into the lane; a standing car carves the mesh.
    dt::GameObject* parked = Block(dt::Vec3(0.8f, 0.8f, 45.0f), dt::Vec3(1.8f, 1.6f, 4.5f));
    auto* obstacle = parked->AddComponent<dt::NavMeshObstacle>();
    obstacle->size = dt::Vec3(1.8f, 1.6f, 4.5f);
    obstacle->SetCarving(true);
    float widest = 0.0f;
    for (int i = 0; i < StepsFor(30.0f) && Position(car).z < 120.0f; ++i) {
        Steps(1);
        if (std::fabs(Position(car).z - 45.0f) < 3.0f)
            widest = std::max(widest, std::fabs(Position(car).x - 0.8f));
    }
    std::printf("past the parked car at %.1f s, %.1f m off its middle\n",
                static_cast<float>(dt::Time::time()), widest);
    EXPECT_GE(Position(car).z, 120.0f);
    EXPECT_GT(widest, 1.8f);
    EXPECT_EQ(driver->lap, 0);
}

TEST_F(AIDriverTest, WhatItLacksIsLoggedAndItStops) {
    struct Row {
        const char* error;
        bool container;
        bool points;
        AICarController::AIType type;
    };
    const Row rows[] = {
        {"Waypoints Container Couldn't Found!", false, false, AICarController::AIType::FollowWaypoints},
        {"Waypoints Container Doesn't Have Any Waypoints!", true, false,
         AICarController::AIType::FollowWaypoints},
        {"Target Chase Couldn't Found!", true, true, AICarController::AIType::ChasePlayer},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        Restart();
        SetUp();
        RoadMesh(-20.0f, 20.0f, -20.0f, 20.0f);
        dt::VehicleController* car = Car(dt::Vec3(0.0f, 0.6f, 0.0f));
        dt::WaypointsContainer* path =
            row.container ? Path(row.points ? std::vector<dt::Vec3>{{0, 0, 10}} : std::vector<dt::Vec3>{})
                          : nullptr;
        dt::LogCapture log;
        AICarController* driver = Driver(car, path);
        driver->_AIType = row.type;
        Seconds(1.0f);
        int errors = 0;
        for (const auto& line : log.Lines())
            if (line.level == dt::LogLevel::Error) {
                ++errors;
                EXPECT_NE(line.text.find(row.error), std::string::npos) << line.text;
            }
        EXPECT_EQ(errors, 1);
        EXPECT_FALSE(driver->enabled());
        EXPECT_EQ(car->input().gas, 0.0f);
        EXPECT_LT(car->speed(), 1.0f);
    }
}

TEST_F(AIDriverTest, InChaseModeItDrivesAfterItsTarget) {
    RoadMesh(-80.0f, 80.0f, -80.0f, 80.0f);
    dt::VehicleController* car = Car(dt::Vec3(0.0f, 0.6f, -60.0f));
    AICarController* driver = Driver(car, Path({{0, 0, 0}}));
    dt::GameObject* target = dt::GameObject::Create("target");
    target->transform()->SetPosition(dt::Vec3(40.0f, 0.0f, 40.0f));
    driver->targetChase = dt::Ref<dt::Transform>(target->transform());
    driver->_AIType = AICarController::AIType::ChasePlayer;
    float nearest = 1e9f;
    for (int i = 0; i < StepsFor(25.0f); ++i) {
        Steps(1);
        // The target walks off along -X halfway through.
        if (i == StepsFor(10.0f)) target->transform()->SetPosition(dt::Vec3(-40.0f, 0.0f, 40.0f));
        if (i > StepsFor(10.0f))
            nearest = std::min(nearest, glm::length(Position(car) - target->transform()->position()));
    }
    EXPECT_LT(nearest, 8.0f);
    EXPECT_EQ(driver->totalWaypointPassed, 0) << "a chase passes no waypoints";
}

}  // namespace
}  // namespace drivetown::ai_test
