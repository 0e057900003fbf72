/*
 * Puts three kinds of camera beside a bare car and reads back where each one stands and looks.
 * SetUp builds the car in a world without gravity, so it moves only as a test sets its velocity or
 * position. Each test then adds one camera, lets Frames run the components, and compares
 * transforms. The order matters: a change to the car shows in a camera only after the next frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/glm.hpp>

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/cameras/CinematicCamera.h"
#include "platform/vehicle/cameras/FixedCamera.h"
#include "platform/vehicle/cameras/HoodCamera.h"
#include "tests/platform/physics/PhysicsFixture.h"

namespace dt::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class VehicleCamerasTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Physics::SetGravity(Vec3(0.0f));
        car = GameObject::Create("Car");
        car->AddComponent<BoxCollider>();
        body = car->AddComponent<Rigidbody>();
    }
    // The angle between where `viewer` looks and the car, degrees.
    float AngleToCar(const Transform* viewer) const {
        const Vec3 toCar = glm::normalize(car->transform()->position() - viewer->position());
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
        // the clamp keeps a perfect aim at 0 degrees. The viewer must not stand at the car's own
        // position, as the direction would have no length.
        return glm::degrees(std::acos(std::clamp(glm::dot(viewer->forward(), toCar), -1.0f, 1.0f)));
    }
    GameObject* car = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(VehicleCamerasTest, TheHoodMountSwaysAgainstAccelerationAndFixShakeSettlesIt) {
    GameObject* mount = GameObject::Create("Hood Camera", car->transform());
    mount->transform()->SetLocalPosition(Vec3(0.0f, 1.1f, 0.4f));
    auto* hood = mount->AddComponent<HoodCamera>();
    Frames(2, kFrame);
    for (int i = 0; i < 30; ++i) {
        body->SetVelocity(Vec3(0.0f, 0.0f, 0.2f * static_cast<float>(i)));  // 12 m/s^2 forward
        Frames(1, kFrame);
    }
    EXPECT_LT(hood->shakeOffset().z, -0.01f) << "pressed back while speeding up";
    // The margin of 1e-6 only allows for rounding in the length of a sway held at its limit.
    EXPECT_LE(glm::length(hood->shakeOffset()), hood->maxShake + 1e-6f);
    hood->FixShake();
    EXPECT_EQ(hood->shakeOffset(), Vec3(0.0f));
    EXPECT_EQ(mount->transform()->localPosition(), Vec3(0.0f, 1.1f, 0.4f));
}

TEST_F(VehicleCamerasTest, TheRoadsideCameraWatchesTheCarAndMovesOnWhenItIsFar) {
    auto* fixed = GameObject::Create("Roadside")->AddComponent<FixedCamera>();
    fixed->SetTarget(car->transform());
    Frames(1, kFrame);
    EXPECT_EQ(fixed->transform()->position(), Vec3(0.0f)) << "not tracking yet";

    fixed->StartTracking();
    Frames(1, kFrame);
    const Vec3 post = fixed->transform()->position();
    // The car stands at the origin, so the post's z is the ahead distance itself.
    EXPECT_NEAR(post.z, fixed->aheadDistance, 1e-3f);
    EXPECT_NEAR(AngleToCar(fixed->transform()), 0.0f, 0.1f);

    car->transform()->SetPosition(Vec3(0.0f, 0.0f, 60.0f));
    Frames(1, kFrame);
    // Exact equality on purpose: the post must be kept, not worked out again to nearly the same
    // place.
    EXPECT_EQ(fixed->transform()->position(), post) << "within reach it only turns";
    EXPECT_NEAR(AngleToCar(fixed->transform()), 0.0f, 0.1f);

    car->transform()->SetPosition(Vec3(0.0f, 0.0f, 120.0f));
    Frames(1, kFrame);
    EXPECT_NEAR(fixed->transform()->position().z, 120.0f + fixed->aheadDistance, 1e-3f);

    fixed->StopTracking();
    car->transform()->SetPosition(Vec3(0.0f, 0.0f, 400.0f));
    Frames(1, kFrame);
    // The car is at 400 m by now, yet the post still belongs to the stop at 120 m.
    EXPECT_NEAR(fixed->transform()->position().z, 120.0f + fixed->aheadDistance, 1e-3f);
}

TEST_F(VehicleCamerasTest, TheCinematicCameraCirclesTheCarAndWantsAFieldOfViewForItsDistance) {
    auto* cinematic = GameObject::Create("Cinematic")->AddComponent<CinematicCamera>();
    // An assertion that ends the test, since the lines below dereference the pivot.
    ASSERT_TRUE(cinematic->pivot);
    EXPECT_EQ(cinematic->pivot->parent(), cinematic->transform());
    car->transform()->SetPosition(Vec3(5.0f, 0.0f, 5.0f));
    cinematic->SetTarget(car->transform());
    Frames(30, kFrame);
    EXPECT_EQ(cinematic->transform()->position(), car->transform()->position());
    // Thirty frames of a sixtieth are half a second, so the expected yaw is half of turnSpeed.
    EXPECT_NEAR(cinematic->transform()->eulerAngles().y, cinematic->turnSpeed * 30.0f * kFrame, 0.01f);
    EXPECT_NEAR(AngleToCar(cinematic->pivot.get()), 0.0f, 0.1f);
    const float seen = glm::distance(cinematic->pivot->position(), car->transform()->position());
    // The angle under which a height is seen from a distance: a frame as high as the distance
    // gives 2 * atan(0.5), about 53.1 degrees.
    EXPECT_NEAR(cinematic->targetFieldOfView,
                glm::degrees(2.0f * std::atan(cinematic->frameHeight * 0.5f / seen)), 1e-3f);
}

}  // namespace
}  // namespace dt::test
