#pragma once
// A fresh engine, physics world and preferences store for every test, and a
// car: a chassis box with a Rigidbody and a VehicleController, on a flat road
// when asked. Frames are 1/50 s with one physics step each.
#include <gtest/gtest.h>

#include "core/prefs/HashedKey.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/platform/physics/PhysicsFixture.h"

using namespace drivetown;

namespace fuel_test {

class FuelTest : public dt::test::PhysicsTest {
protected:
    static constexpr float kFrame = 0.02f;

    void SetUp() override {
        PhysicsTest::SetUp();
        dt::Prefs::Reset();
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        dt::Prefs::Reset();
    }

    dt::GameObject* Car(const char* name = "car") {
        dt::GameObject* o = dt::GameObject::Create(name);
        o->transform()->SetPosition(dt::Vec3(0.0f, 0.6f, 0.0f));
        auto* box = o->AddComponent<dt::BoxCollider>();
        box->SetSize(dt::Vec3(1.7f, 0.6f, 4.1f));
        box->SetCenter(dt::Vec3(0.0f, 0.65f, 0.0f));
        o->AddComponent<dt::Rigidbody>();
        o->AddComponent<dt::VehicleController>()->SetSettings(dt::VehicleSettingsRecord::FourWheelCar());
        return o;
    }
    static float StoredFloat(const std::string& name, float def) {
        return dt::Prefs::GetFloat(HashedKey(name), def);
    }
};

}  // namespace fuel_test
