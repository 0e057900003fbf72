/*
 * Drives a CharacterMotor through small box scenes at a fixed step and checks where it ends up: on
 * floors, against walls, over ledges, down slopes and through triggers. The fixture supplies a
 * world with a floor at y = 0 and a Walk helper; a test adds its boxes before it steps the motor.
 * Position is taken at the feet, so standing on the floor means y near 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/character/CharacterWorld.h"

namespace dt::test {
namespace {

using CharacterMotorTest = CharacterWorld;

TEST_F(CharacterMotorTest, SettlesOnTheFloorAndWalksAtTheAskedSpeed) {
    CharacterMotor motor(world, {}, Vec3(0.0f, 0.5f, 0.0f));
    Walk(motor, Vec3(0.0f), 1.0f);
    EXPECT_TRUE(motor.grounded());
    EXPECT_NEAR(motor.position().y, 0.0f, 0.02f);

    Walk(motor, Vec3(0.0f, 5.0f, 2.0f), 2.0f);  // the vertical part is gravity's
    EXPECT_NEAR(motor.position().z, 4.0f, 0.05f);
    EXPECT_NEAR(motor.position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(motor.position().y, 0.0f, 0.02f);
    EXPECT_NEAR(motor.velocity().z, 2.0f, 0.01f);
}

TEST_F(CharacterMotorTest, StopsAtAWallAndSlidesAlongIt) {
    // A wall across +Z, its face at z = 2.
    AddBox(Vec3(0.0f, 1.5f, 2.5f), Vec3(10.0f, 1.5f, 0.5f));
    CharacterMotor motor(world, {}, Vec3(0.0f, 0.0f, 0.0f));
    Walk(motor, Vec3(0.0f, 0.0f, 3.0f), 2.0f);
    // The motor's centre stops 0.3 short of the face, so z ends between 1.65 and about 1.7, where
    // free walking would reach 6.
    EXPECT_LT(motor.position().z, 2.0f - 0.3f + 0.001f);
    EXPECT_GT(motor.position().z, 2.0f - 0.3f - 0.05f);

    // Into it at 45 degrees: the along-wall part remains.
    const float x = motor.position().x;
    Walk(motor, Vec3(2.0f, 0.0f, 2.0f), 1.0f);
    EXPECT_NEAR(motor.position().x - x, 2.0f, 0.1f);
    EXPECT_LT(motor.position().z, 2.0f - 0.3f + 0.001f);
}

TEST_F(CharacterMotorTest, NeverPassesThroughAThinWallAtSpeed) {
    AddBox(Vec3(0.0f, 1.5f, 3.0f), Vec3(5.0f, 1.5f, 0.02f));
    CharacterMotor motor(world, {}, Vec3(0.0f));
    // The wall is 4 cm thick, so checking only the end of each step would let the motor jump from
    // z = 2 to z = 4.
    Walk(motor, Vec3(0.0f, 0.0f, 120.0f), 0.5f);  // 2 m per step
    EXPECT_LT(motor.position().z, 3.0f - 0.3f);
}

struct LedgeCase {
    // Becomes part of the test's name, where GoogleTest wants letters, digits and underscores and
    // no duplicates.
    const char* name;
    float height;
    bool climbs;
};

class CharacterLedgeTest : public CharacterWorld, public ::testing::WithParamInterface<LedgeCase> {};

TEST_P(CharacterLedgeTest, ClimbsOnlyWhatTheStepHeightAllows) {
    const LedgeCase c = GetParam();
    // A block whose near face is at z = 2, deep enough to stand on.
    AddBox(Vec3(0.0f, c.height * 0.5f, 4.0f), Vec3(5.0f, c.height * 0.5f, 2.0f));
    CharacterMotor motor(world, {}, Vec3(0.0f));
    // Free walking would end at z = 4.5, well onto the block, which spans z = 2 to 6. A refused
    // ledge acts as a wall and holds the motor near 1.7.
    Walk(motor, Vec3(0.0f, 0.0f, 1.5f), 3.0f);
    if (c.climbs) {
        EXPECT_GT(motor.position().z, 3.0f);
        EXPECT_NEAR(motor.position().y, c.height, 0.02f);
        EXPECT_TRUE(motor.grounded());
    } else {
        EXPECT_LT(motor.position().z, 2.0f - 0.3f + 0.001f);
        EXPECT_NEAR(motor.position().y, 0.0f, 0.02f);
    }
}

INSTANTIATE_TEST_SUITE_P(Ledges, CharacterLedgeTest,
                         ::testing::Values(LedgeCase{"Kerb", 0.15f, true}, LedgeCase{"Step", 0.28f, true},
                                           LedgeCase{"KneeHigh", 0.5f, false},
                                           LedgeCase{"Wall", 1.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CharacterMotorTest, WalksOffALedgeFallsAndLands) {
    // A platform 2 m high ending at z = 1.
    AddBox(Vec3(0.0f, 1.0f, -4.0f), Vec3(5.0f, 1.0f, 5.0f));
    CharacterMotor motor(world, {}, Vec3(0.0f, 2.0f, 0.0f));
    Walk(motor, Vec3(0.0f), 0.2f);
    ASSERT_TRUE(motor.grounded());

    bool wasAirborne = false;
    float lowestSpeed = 0.0f;
    for (int i = 0; i < 120; ++i) {
        motor.Step(Vec3(0.0f, 0.0f, 2.0f), kStep);
        wasAirborne = wasAirborne || !motor.grounded();
        // Kept during the fall, since the motor is standing again when the loop ends.
        lowestSpeed = std::min(lowestSpeed, motor.velocity().y);
    }
    EXPECT_TRUE(wasAirborne);
    EXPECT_LT(lowestSpeed, -3.0f);  // it fell, not stepped down
    EXPECT_TRUE(motor.grounded());
    EXPECT_NEAR(motor.position().y, 0.0f, 0.02f);
    // The edge at z = 1 plus the 0.3 kept from walls: clear of the platform.
    EXPECT_GT(motor.position().z, 1.3f);
}

TEST_F(CharacterMotorTest, StandsOnAGentleSlopeAndSlidesOffASteepOne) {
    // Ramps rising towards +Z, one at 15 degrees around x = -10, one at 60 around x = 10.
    const Quat gentle = QuatFromEuler(Vec3(-15.0f, 0.0f, 0.0f));
    const Quat steep = QuatFromEuler(Vec3(-60.0f, 0.0f, 0.0f));
    AddBox(Vec3(-10.0f, 0.0f, 10.0f), Vec3(3.0f, 0.5f, 6.0f), gentle);
    AddBox(Vec3(10.0f, 0.0f, 10.0f), Vec3(3.0f, 0.5f, 6.0f), steep);

    // The ramps' tops are 0.5 / cos(angle) above their centres.
    CharacterMotor onGentle(world, {}, Vec3(-10.0f, 2.0f, 10.0f));
    Walk(onGentle, Vec3(0.0f), 1.0f);
    ASSERT_TRUE(onGentle.grounded());
    EXPECT_NEAR(onGentle.position().y, 0.5f / std::cos(glm::radians(15.0f)), 0.03f);
    const Vec3 rest = onGentle.position();
    Walk(onGentle, Vec3(0.0f), 5.0f);
    EXPECT_LT(glm::length(onGentle.position() - rest), 0.001f);
    EXPECT_GT(std::abs(onGentle.groundNormal().z), 0.2f);
    EXPECT_LT(onGentle.groundNormal().y, 0.99f);

    // Walking up and down it keeps the feet on it.
    const float uphill = onGentle.groundNormal().z < 0.0f ? 1.0f : -1.0f;
    // The normal leans downhill, so a negative z makes uphill +Z; the loop goes up first and then
    // back down.
    for (const float way : {uphill, -uphill}) {
        const Vec3 from = onGentle.position();
        for (int i = 0; i < 60; ++i) {
            onGentle.Step(Vec3(0.0f, 0.0f, 1.5f * way), kStep);
            // Checked at each step, because on the way down the motor must follow the ramp and not
            // hop off it.
            ASSERT_TRUE(onGentle.grounded()) << way << " step " << i;
        }
        // 60 steps cover 1.5 m, a height change of 1.5 * tan(15) or 0.40 m. Multiplying by way *
        // uphill turns the descent's negative change positive, so one check serves both
        // directions.
        EXPECT_NEAR((onGentle.position().y - from.y) * way * uphill, 1.5f * std::tan(glm::radians(15.0f)),
                    0.05f);
    }

    CharacterMotor onSteep(world, {}, Vec3(10.0f, 3.0f, 10.0f));
    Walk(onSteep, Vec3(0.0f), 5.0f);
    // The ramp's surface is 1 m above its centre and meets the floor about 1 / tan(60) or 0.58 m
    // away from it.
    EXPECT_GT(std::abs(onSteep.position().z - 10.0f), 0.4f);  // it slid down the ramp
    EXPECT_LT(onSteep.position().y, 0.1f);                    // ended on the floor at the foot of the ramp
}

TEST_F(CharacterMotorTest, TriggerVolumesDoNotBlock) {
    AddBox(Vec3(0.0f, 1.0f, 2.0f), Vec3(2.0f, 1.0f, 0.5f), IdentityQuat(), true);
    CharacterMotor motor(world, {}, Vec3(0.0f));
    Walk(motor, Vec3(0.0f, 0.0f, 2.0f), 2.0f);
    EXPECT_NEAR(motor.position().z, 4.0f, 0.05f);
}

TEST_F(CharacterMotorTest, IgnoresBadTimeStepsAndNonFiniteVelocities) {
    CharacterMotor motor(world, {}, Vec3(0.0f));
    Walk(motor, Vec3(0.0f), 0.2f);
    const Vec3 before = motor.position();
    motor.Step(Vec3(1.0f), 0.0f);
    motor.Step(Vec3(1.0f), -1.0f);
    motor.Step(Vec3(1.0f), NAN);
    EXPECT_EQ(motor.position(), before);
    // With a valid time step gravity may still move the motor, so only x and z must stay as they
    // were.
    motor.Step(Vec3(NAN, 0.0f, INFINITY), kStep);
    EXPECT_EQ(motor.position().x, before.x);
    EXPECT_EQ(motor.position().z, before.z);
    EXPECT_TRUE(std::isfinite(motor.position().y));
}

TEST_F(CharacterMotorTest, SameInputsGiveTheSamePath) {
    // A 0.15 m kerb and then a wall at z = 5.5, so the path has a landing, a climb and a slide.
    AddBox(Vec3(0.0f, 0.075f, 3.0f), Vec3(5.0f, 0.075f, 1.0f));
    AddBox(Vec3(1.0f, 1.5f, 6.0f), Vec3(5.0f, 1.5f, 0.5f));
    auto run = [&] {
        // A new motor each time in the same world, so nothing left from the first run may steer
        // the second.
        CharacterMotor motor(world, {}, Vec3(0.0f, 1.0f, 0.0f));
        for (int i = 0; i < 400; ++i) {
            const float t = static_cast<float>(i) * kStep;
            motor.Step(Vec3(std::sin(t) * 2.0f, 0.0f, 2.0f), kStep);
        }
        return motor.position();
    };
    const Vec3 first = run();
    const Vec3 second = run();
    EXPECT_EQ(first, second);  // bit for bit
}

}  // namespace
}  // namespace dt::test
