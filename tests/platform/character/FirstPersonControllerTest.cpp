/*
 * Checks how move and aim input become walking, yaw and pitch. A step turns the view by the drag
 * and moves the motor relative to the yaw, and the view position is compared with the motor's
 * feet. Sixty steps make one second, so the distance walked can be compared directly with the
 * speed.
 */
#include "platform/character/FirstPersonController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/LogCapture.h"
#include "tests/platform/character/CharacterWorld.h"

namespace dt::test {
namespace {

class FirstPersonControllerTest : public CharacterWorld {
protected:
    FirstPersonControllerTest() : motor(world, {}, Vec3(0.0f)), controller(motor) {}
    void Steps(const FirstPersonInput& input, int count) {
        for (int i = 0; i < count; ++i) controller.Step(input, kStep);
    }
    // Declared before the controller, which is built from it; members are constructed in
    // declaration order.
    CharacterMotor motor;
    FirstPersonController controller;
};

TEST_F(FirstPersonControllerTest, WalksWhereTheViewFaces) {
    struct Case {
        float yaw;
        Vec2 move;
        Vec3 direction;
    };
    const Case cases[] = {
        {0.0f, {0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},     // forward
        {90.0f, {0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},    // turned right, forward is +X
        {90.0f, {1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},   // and right of that is -Z
        {180.0f, {0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}},  // backwards while facing -Z
        {0.0f, {3.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},     // longer than 1 is cut to full speed
    };
    for (const Case& c : cases) {
        // Back to the origin and a few idle steps, so each case starts at rest on the floor.
        motor.Teleport(Vec3(0.0f));
        Steps({}, 5);
        controller.SetYaw(c.yaw);
        const Vec3 start = motor.position();
        Steps({c.move, {}}, 60);
        const Vec3 moved = motor.position() - start;
        EXPECT_NEAR(moved.x, c.direction.x * controller.walkSpeed, 0.03f) << c.yaw;
        EXPECT_NEAR(moved.z, c.direction.z * controller.walkSpeed, 0.03f) << c.yaw;
    }
}

TEST_F(FirstPersonControllerTest, SprintMultipliesTheSpeed) {
    Steps({}, 5);
    // The multiplier is enough on its own; the input below is the same plain forward walk.
    controller.sprintMultiplier = 1.4f;
    const float z = motor.position().z;
    Steps({{0.0f, 1.0f}, {}}, 60);
    EXPECT_NEAR(motor.position().z - z, 1.4f * controller.walkSpeed, 0.03f);
}

TEST_F(FirstPersonControllerTest, DragTurnsByTheAimSensitivityAndPitchIsClamped) {
    controller.aimSensitivity = 0.05f;
    controller.Step({{}, {200.0f, 100.0f}}, kStep);
    EXPECT_NEAR(controller.yaw(), 10.0f, 1e-4f);
    EXPECT_NEAR(controller.pitch(), 5.0f, 1e-4f);
    const Vec3 ahead = controller.forward();
    // Equals sin(10) with no cosine of the 5 degree pitch in it, so forward stays level while the
    // view looks down.
    EXPECT_NEAR(ahead.x, std::sin(glm::radians(10.0f)), 1e-5f);

    // -400 * 0.05 is -20, which takes 10 to -10 and so to 350.
    controller.Step({{}, {-400.0f, 0.0f}}, kStep);  // past zero wraps
    EXPECT_NEAR(controller.yaw(), 350.0f, 1e-3f);

    controller.Step({{}, {0.0f, 1e5f}}, kStep);
    EXPECT_FLOAT_EQ(controller.pitch(), controller.pitchLimit);
    controller.Step({{}, {0.0f, -1e6f}}, kStep);
    EXPECT_FLOAT_EQ(controller.pitch(), -controller.pitchLimit);

    // The NaN discards the whole drag; the good 3.0 would otherwise move the pitch off its limit.
    controller.Step({{}, {NAN, 3.0f}}, kStep);
    EXPECT_FLOAT_EQ(controller.pitch(), -controller.pitchLimit);
    EXPECT_NEAR(controller.yaw(), 350.0f, 1e-3f);
}

TEST_F(FirstPersonControllerTest, TheSharedSensitivityScalesEveryControllersAim) {
    LogCapture log;
    FirstPersonController second(motor);
    controller.aimSensitivity = second.aimSensitivity = 0.05f;
    FirstPersonController::SetSharedAimSensitivity(2.0f);
    controller.Step({{}, {100.0f, 0.0f}}, kStep);
    second.Step({{}, {100.0f, 0.0f}}, kStep);
    // 100 * 0.05 * 2 is 10 for both, though the shared value was set once and on neither of them.
    EXPECT_NEAR(controller.yaw(), 10.0f, 1e-4f);
    EXPECT_NEAR(second.yaw(), 10.0f, 1e-4f);

    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) FirstPersonController::SetSharedAimSensitivity(bad);
    EXPECT_FLOAT_EQ(FirstPersonController::SharedAimSensitivity(), 2.0f);
    EXPECT_EQ(log.Lines().size(), 4u);
    // The shared value is static and would otherwise carry over into later tests.
    FirstPersonController::SetSharedAimSensitivity(1.0f);
}

TEST_F(FirstPersonControllerTest, ViewFollowsTheFeetAndTheAim) {
    controller.SetYaw(90.0f);
    // Aim takes degrees, 30 here, unlike the drag given to Step, which is scaled by the
    // sensitivity.
    controller.Aim({0.0f, 30.0f});  // looking down
    Steps({{0.0f, 1.0f}, {}}, 30);
    EXPECT_EQ(controller.viewPosition(), motor.position() + Vec3(0.0f, controller.eyeHeight, 0.0f));
    const Vec3 look = controller.viewRotation() * Vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(look.x, std::cos(glm::radians(30.0f)), 1e-4f);
    EXPECT_NEAR(look.y, -std::sin(glm::radians(30.0f)), 1e-4f);
    EXPECT_NEAR(look.z, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace dt::test
