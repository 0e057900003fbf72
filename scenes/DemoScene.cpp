/*
 * Builds a small moving scene and holds the components that drive it. BuildDemoScene creates the
 * camera, sun, ground, turntable, car, cones and heartbeat; after that Spinner turns its object by
 * frame time, Bobber moves its object in physics steps, and Heartbeat counts seconds in a routine.
 * Values such as degreesPerSecond and period are set right after AddComponent, over the header's
 * defaults.
 */
#include "scenes/DemoScene.h"

#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace drivetown {

void Spinner::OnFrame() {
    transform()->Rotate(dt::Vec3(0.0f, degreesPerSecond * dt::Time::deltaTime(), 0.0f));
}

void Bobber::OnCreate() {
    restHeight_ = transform()->localPosition().y;
}

void Bobber::OnFixedStep() {
    // The phase counts cycles, not radians: with a period of 2, half a second adds 0.25, the sine
    // is 1 and the object stands a full height above rest. The period must not be zero.
    phase_ += dt::Time::deltaTime() / period;
    dt::Vec3 p = transform()->localPosition();
    p.y = restHeight_ + height * static_cast<float>(std::sin(phase_ * 2.0 * 3.14159265358979));
    transform()->SetLocalPosition(p);
}

void Heartbeat::OnEnable() {
    StartRoutine(Beat());
}

dt::Routine Heartbeat::Beat() {
    // Waits before counting, so the first line logged is "Demo: 1 s"; the loop has no end of its
    // own.
    for (;;) {
        co_await dt::WaitSeconds(1.0f);
        ++beats;
        dt::Log::Info("Demo: " + std::to_string(beats) + " s");
    }
}

namespace {

void AddShape(dt::GameObject* object, std::shared_ptr<dt::Mesh> mesh, const dt::Vec4& color) {
    auto material = std::make_shared<dt::Material>("Standard", object->name());
    material->SetColor(color);
    auto* renderer = object->AddComponent<dt::MeshRenderer>();
    renderer->SetMesh(std::move(mesh));
    renderer->SetSharedMaterial(std::move(material));
}

}  // namespace

void BuildDemoScene(dt::Scene&) {
    dt::GameObject* camera = dt::GameObject::Create("Camera");
    camera->transform()->SetPosition(dt::Vec3(0.0f, 6.0f, -14.0f));
    camera->transform()->LookAt(dt::Vec3(0.0f, 0.5f, 0.0f), dt::Vec3(0.0f, 1.0f, 0.0f));
    camera->AddComponent<dt::Camera>();

    dt::GameObject* sun = dt::GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(dt::Vec3(50.0f, 30.0f, 0.0f));
    dt::Light* light = sun->AddComponent<dt::Light>();
    light->type = dt::LightType::Directional;
    light->intensity = 1.1f;

    dt::GameObject* ground = dt::GameObject::Create("Ground");
    ground->transform()->SetPosition(dt::Vec3(0.0f, -0.05f, 0.0f));
    AddShape(ground, dt::Mesh::Box(dt::Vec3(30.0f, 0.1f, 30.0f)), dt::Vec4(0.35f, 0.55f, 0.3f, 1.0f));

    dt::GameObject* turntable = dt::GameObject::Create("Turntable");
    turntable->AddComponent<Spinner>()->degreesPerSecond = 30.0f;
    dt::GameObject* car = dt::GameObject::Create("Car", turntable->transform());
    // Set before the Bobber is added, since its OnCreate takes the rest height from this position.
    car->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.5f, 3.0f));
    car->AddComponent<Bobber>();
    // Together with the turntable's 30 this leaves the car turning at -60 degrees a second in the
    // world.
    car->AddComponent<Spinner>()->degreesPerSecond = -90.0f;
    AddShape(car, dt::Mesh::Box(dt::Vec3(1.8f, 1.0f, 4.0f)), dt::Vec4(0.8f, 0.15f, 0.1f, 1.0f));

    dt::Random& random = dt::Random::Shared();
    for (int i = 0; i < 4; ++i) {
        dt::GameObject* cone = dt::GameObject::Create("Cone " + std::to_string(i + 1));
        // Position and period come from the shared source, so an extra draw before this point
        // changes the whole layout.
        cone->transform()->SetPosition(
            dt::Vec3(random.Float(-10.0f, 10.0f), 0.0f, random.Float(-10.0f, 10.0f)));
        cone->AddComponent<Bobber>()->period = random.Float(1.0f, 3.0f);
        AddShape(cone, dt::Mesh::Cylinder(), dt::Vec4(1.0f, 0.55f, 0.1f, 1.0f));
    }

    dt::GameObject::Create("Heartbeat")->AddComponent<Heartbeat>();
}

}  // namespace drivetown
