#pragma once
// The vehicle tests' fixture: a fresh engine and physics world per test, a
// triangle-mesh road (flat or sloped) and a hatchback on it.
#include <cmath>
#include <memory>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/platform/engine/EngineFixture.h"

namespace dt::test {

inline constexpr float kDegree = 0.017453293f;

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
        Road(g, std::move(mesh));
    }
    // Gives `g` a mesh collider of `mesh`; the object is inactive meanwhile, so
    // the collider is enabled only once it has its triangles.
    static void Road(GameObject* g, std::shared_ptr<TriangleMesh> mesh) {
        g->SetActive(false);
        g->AddComponent<MeshCollider>()->SetMesh(std::move(mesh));
        g->SetActive(true);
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

}  // namespace dt::test
