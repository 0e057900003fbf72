#pragma once
// A fresh engine, store, input, settings and physics world for every camera
// test, with a car that flies at a set velocity (no gravity, no drag) so the
// camera sees exactly the speed a test asks for.
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/vehicle/VehicleSettings.h"
#include "platform/vehicle/cameras/HoodCamera.h"
#include "platform/vehicle/cameras/WheelCamera.h"
#include "tests/platform/physics/PhysicsFixture.h"
#include "ui/settings/GameSettings.h"
#include "vehicle/camera/CarCamera.h"

using namespace drivetown;

namespace camera_test {

struct TestCar {
    dt::GameObject* object = nullptr;
    dt::Rigidbody* body = nullptr;
    dt::HoodCamera* hood = nullptr;
    dt::WheelCamera* wheel = nullptr;
};

class CameraTest : public dt::test::PhysicsTest {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        PhysicsTest::SetUp();
        ResetAll();
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        ResetAll();
    }
    static void ResetAll() {
        dt::Prefs::Reset();
        dt::Input::ResetForTests();
        dt::VehicleSettings::ResetForTests();
        GameSettings::ResetForTests();
        CarCamera::onCameraChanged().RemoveAllListeners();
        dt::Physics::SetGravity(dt::Vec3(0.0f));
        dt::Time::SetTimeScale(1.0f);
    }

    // The car camera as the scene holds it: camera object -> pivot -> rendering camera.
    static CarCamera* MakeCamera() {
        dt::GameObject* root = dt::GameObject::Create("Car Camera");
        dt::GameObject* pivot = dt::GameObject::Create("Pivot", root->transform());
        dt::GameObject::Create("Camera", pivot->transform())->AddComponent<dt::Camera>();
        return root->AddComponent<CarCamera>();
    }

    static TestCar MakeCar(bool hood = true, bool wheel = true) {
        TestCar car;
        car.object = dt::GameObject::Create("Car");
        car.object->AddComponent<dt::BoxCollider>()->SetSize(dt::Vec3(1.8f, 1.4f, 4.2f));
        car.body = car.object->AddComponent<dt::Rigidbody>();
        car.body->SetMass(1200.0f);
        car.body->SetAngularDrag(0.0f);
        if (hood) {
            dt::GameObject* mount = dt::GameObject::Create("Hood Camera", car.object->transform());
            mount->transform()->SetLocalPosition(dt::Vec3(0.0f, 1.1f, 0.4f));
            car.hood = mount->AddComponent<dt::HoodCamera>();
        }
        if (wheel) {
            dt::GameObject* mount = dt::GameObject::Create("Wheel Camera", car.object->transform());
            mount->transform()->SetLocalPosition(dt::Vec3(1.1f, 0.3f, 1.2f));
            car.wheel = mount->AddComponent<dt::WheelCamera>();
        }
        return car;
    }

    // Runs `seconds` of frames, holding the car's velocity (m/s, world axes).
    void Drive(const TestCar& car, const dt::Vec3& velocity, float seconds) {
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) {
            car.body->SetVelocity(velocity);
            car.body->SetAngularVelocity(dt::Vec3(0.0f));
            Frames(1, kFrame);
        }
    }
};

}  // namespace camera_test
