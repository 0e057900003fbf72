/*
 * Steers the orbiting camera in three ways, by its automatic turn, by a drag and by SetAngle, and
 * checks the angles after each. Steering moves targetX and targetY, and the following frames ease
 * x and y after them, so the checks on steering read the targets. Each test runs one frame before
 * it touches the orbit.
 */
#include <gtest/gtest.h>

#include "tests/vehicle/camera/CameraFixture.h"
#include "vehicle/camera/MouseOrbitImproved.h"

using namespace drivetown;

namespace camera_test {
namespace {

class MouseOrbitTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        target = dt::GameObject::Create("Showroom Car")->transform();
        dt::GameObject* object = dt::GameObject::Create("Showroom Camera");
        // Pitch 20 and yaw 90 become the orbit's starting y and x, which Reset must bring back.
        object->transform()->SetEulerAngles(dt::Vec3(20.0f, 90.0f, 0.0f));
        object->AddComponent<dt::Camera>();
        orbit = object->AddComponent<MouseOrbitImproved>();
        orbit->target = target;
        orbit->distance = 5.0f;
    }
    dt::Transform* target = nullptr;
    MouseOrbitImproved* orbit = nullptr;
};

TEST_F(MouseOrbitTest, ItTurnsByItselfAroundTheTargetAtItsDistance) {
    Frames(1, kFrame);
    EXPECT_NEAR(orbit->targetX, 90.0f + orbit->speed * kFrame, 1e-3f);
    // One frame closes 10 * kFrame of the gap, so x trails targetX.
    EXPECT_NEAR(orbit->x, 90.0f + orbit->speed * kFrame * (10.0f * kFrame), 1e-3f) << "eased towards it";
    EXPECT_NEAR(orbit->y, 20.0f, 1e-3f);
    Frames(120, kFrame);
    EXPECT_NEAR(orbit->targetX, 90.0f + orbit->speed * 121 * kFrame, 0.01f);
    EXPECT_NEAR(glm::distance(orbit->transform()->position(), target->position()), 5.0f, 0.2f);
}

TEST_F(MouseOrbitTest, ADragTurnsByHandAndTheAutomaticTurnResumesAfterTheDelay) {
    Frames(1, kFrame);
    dt::PointerEventData drag;
    drag.delta = dt::Vec2(60.0f, 6000.0f);
    orbit->OnDrag(drag);
    EXPECT_TRUE(orbit->isManualRotate);
    EXPECT_FLOAT_EQ(orbit->targetY, static_cast<float>(orbit->yMinLimit)) << "pitch clamped";
    const float held = orbit->targetX;
    // The turn is still held after 240 frames and has resumed after 360, so the delay ends between
    // those counts.
    Frames(60 * 4, kFrame);
    EXPECT_FLOAT_EQ(orbit->targetX, held) << "no automatic turn while the player turns";
    Frames(60 * 2, kFrame);
    EXPECT_FALSE(orbit->isManualRotate);
    EXPECT_GT(orbit->targetX, held);

    orbit->SetUseTouch(false);
    orbit->OnDrag(drag);
    EXPECT_FALSE(orbit->isManualRotate);
}

TEST_F(MouseOrbitTest, SetAngleTakesTheNearWayRoundAndResetGoesBackToTheStart) {
    Frames(1, kFrame);
    orbit->targetX = 10.0f;
    orbit->SetAngle(-20.0f, 30.0f);
    EXPECT_FLOAT_EQ(orbit->targetX, -20.0f);
    orbit->targetX = 350.0f;
    // 350 and -10 are the same heading, so the target stays at 350 instead of spinning a full
    // circle.
    orbit->SetAngle(-10.0f, 30.0f);
    EXPECT_FLOAT_EQ(orbit->targetX, 350.0f);
    EXPECT_FLOAT_EQ(orbit->targetY, 30.0f);
    orbit->Reset();
    EXPECT_FLOAT_EQ(orbit->x, 90.0f);
    EXPECT_FLOAT_EQ(orbit->targetY, 20.0f);
}

}  // namespace
}  // namespace camera_test
