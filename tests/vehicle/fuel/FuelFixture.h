#pragma once
// A fresh engine, physics world and preferences store for every test, and a
// car: a chassis box with a Rigidbody and a VehicleController, on a flat road
// when asked. Frames are 1/50 s with one physics step each.
#include <gtest/gtest.h>

#include <memory>

#include "core/prefs/HashedKey.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/platform/engine/EngineFixture.h"

namespace fuel_test {

class FuelTest : public dt::test::EngineTest {
protected:
    static constexpr float kFrame = 0.02f;

    void SetUp() override {
        EngineTest::SetUp();
        dt::PhysicsSystem::Instance().ResetForTests();
        dt::Prefs::Reset();
    }
    void TearDown() override {
        EngineTest::TearDown();
        dt::PhysicsSystem::Instance().ResetForTests();
        dt::Prefs::Reset();
    }
    void Seconds(float seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }

    // A wide flat road at y = 0 (a mesh: casts against a huge box are imprecise).
    void Ground() {
        dt::GameObject* g = dt::GameObject::Create("ground");
        auto mesh = std::make_shared<dt::TriangleMesh>();
        mesh->vertices = {{-200.0f, 0.0f, -3000.0f},
                          {200.0f, 0.0f, -3000.0f},
                          {200.0f, 0.0f, 3000.0f},
                          {-200.0f, 0.0f, 3000.0f}};
        mesh->indices = {0, 2, 1, 0, 3, 2};
        g->SetActive(false);  // the collider gets its mesh before it is enabled
        g->AddComponent<dt::MeshCollider>()->SetMesh(mesh);
        g->SetActive(true);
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
