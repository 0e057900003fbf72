#pragma once
// The vehicle tests' fixture: a fresh engine and physics world per test, a
// triangle-mesh road (flat or sloped, or strips of given surfaces) and a hatchback on it.
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/platform/physics/PhysicsFixture.h"

namespace dt::test {

inline constexpr float kDegree = 0.017453293f;

class VehicleTest : public PhysicsTest {
protected:
    // The game time of `steps` physics steps.
    float SecondsIn(int steps) const { return steps * Time::fixedDeltaTime(); }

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
    // A flat strip of road from x0 to x1 along Z (as long as FlatRoad), of the given surface.
    static GameObject* Strip(float x0, float x1, float friction) {
        GameObject* g = GameObject::Create("strip");
        auto mesh = std::make_shared<TriangleMesh>();
        mesh->vertices = {
            {x0, 0.0f, -3000.0f}, {x1, 0.0f, -3000.0f}, {x1, 0.0f, 3000.0f}, {x0, 0.0f, 3000.0f}};
        mesh->indices = {0, 2, 1, 0, 3, 2};
        Road(g, std::move(mesh));
        g->GetComponent<MeshCollider>()->SetSurfaceFriction(friction);
        return g;
    }
    Rigidbody* Body(VehicleController* car) { return car->gameObject()->GetComponent<Rigidbody>(); }
    Vec3 Position(VehicleController* car) { return car->transform()->position(); }
    Vec3 Up(VehicleController* car) { return car->transform()->rotation() * Vec3(0.0f, 1.0f, 0.0f); }
    // Full throttle until `kmh` or `limit` seconds; returns the seconds taken or -1.
    float AccelerateTo(VehicleController* car, float kmh, float limit) {
        car->SetInput({1.0f, 0.0f, 0.0f, 0.0f});
        for (int i = 1; i <= StepsFor(limit); ++i) {
            Steps(1);
            if (car->speed() >= kmh) return SecondsIn(i);
        }
        return -1.0f;
    }
};

}  // namespace dt::test
