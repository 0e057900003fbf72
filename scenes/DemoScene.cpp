#include "scenes/DemoScene.h"

#include <cmath>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"

void Spinner::OnFrame() {
    transform()->Rotate(dt::Vec3(0.0f, degreesPerSecond * dt::Time::deltaTime(), 0.0f));
}

void Bobber::OnCreate() {
    restHeight_ = transform()->localPosition().y;
}

void Bobber::OnFixedStep() {
    phase_ += dt::Time::deltaTime() / period;
    dt::Vec3 p = transform()->localPosition();
    p.y = restHeight_ + height * static_cast<float>(std::sin(phase_ * 2.0 * 3.14159265358979));
    transform()->SetLocalPosition(p);
}

void Heartbeat::OnEnable() {
    StartRoutine(Beat());
}

dt::Routine Heartbeat::Beat() {
    for (;;) {
        co_await dt::WaitSeconds(1.0f);
        ++beats;
        dt::Log::Info("Demo: " + std::to_string(beats) + " s");
    }
}

void BuildDemoScene(dt::Scene&) {
    dt::GameObject::Create("Ground");

    dt::GameObject* turntable = dt::GameObject::Create("Turntable");
    turntable->AddComponent<Spinner>()->degreesPerSecond = 30.0f;
    dt::GameObject* car = dt::GameObject::Create("Car", turntable->transform());
    car->transform()->SetLocalPosition(dt::Vec3(0.0f, 0.5f, 3.0f));
    car->AddComponent<Bobber>();
    car->AddComponent<Spinner>()->degreesPerSecond = -90.0f;

    dt::Random& random = dt::Random::Shared();
    for (int i = 0; i < 4; ++i) {
        dt::GameObject* cone = dt::GameObject::Create("Cone " + std::to_string(i + 1));
        cone->transform()->SetPosition(
            dt::Vec3(random.Float(-10.0f, 10.0f), 0.0f, random.Float(-10.0f, 10.0f)));
        cone->AddComponent<Bobber>()->period = random.Float(1.0f, 3.0f);
    }

    dt::GameObject::Create("Heartbeat")->AddComponent<Heartbeat>();
}
