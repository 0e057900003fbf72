/*
 * Drives a car's lamps from the state of its vehicle controller. On each frame a lamp picks a
 * target, fades its intensity towards it and hands the result to Lighting, which the generic lamp
 * uses for lights, flares, emission and the indicator tick. The emission mixer runs apart from
 * that chain: it reads the faded intensities of the lamps it lists and adds up their colours. The
 * base creation step must run first in a derived lamp, since it finds the controller that the
 * targets, the side test and the sound search depend on.
 */
#include "interaction/devices/CarLights.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/vehicle/VehicleSettings.h"
#include "tuning/MaterialPainter.h"

namespace drivetown {

namespace {

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// One flash per second of scene time, lit in the first half.
float Blink() {
    // At 2.3 s the remainder is 0.3 and the lamp is lit; at 2.7 s it is 0.7 and dark. Lamps share
    // this clock, so they blink in step.
    return std::fmod(dt::Time::timeSinceSceneLoad(), 1.0) <= 0.5 ? 1.0f : 0.0f;
}

int EmissionColorId() {
    static const int id = dt::Material::PropertyToId("_EmissionColor");
    return id;
}

}  // namespace

// --- CarLightBase

void CarLightBase::OnCreate() {
    carController = gameObject()->GetComponentInParent<dt::VehicleController>();
}

float CarLightBase::SideOffset() const {
    const dt::VehicleController* car = carController.get();
    if (car == nullptr) return 0.0f;
    // Going through the car's space keeps the sign right however the car is turned or the lamp is
    // nested under it.
    return car->transform()->InverseTransformPoint(transform()->position()).x;
}

float CarLightBase::TargetFor(const dt::VehicleController& car) const {
    switch (lightType) {
        case CarLightType::HeadLight:
            return car.lowBeam || car.highBeam ? 1.0f : 0.0f;
        case CarLightType::BrakeLight:
            return car.braking() >= 0.1f ? 1.0f : 0.0f;
        case CarLightType::ReverseLight:
            return car.direction() == -1 ? 1.0f : 0.0f;
        case CarLightType::Indicator: {
            const float x = SideOffset();
            switch (car.indicator()) {
                case dt::IndicatorState::Off:
                    return 0.0f;
                case dt::IndicatorState::Right:
                    // A lamp at x = -0.6 stays dark here and blinks for Left.
                    return x < 0.0f ? 0.0f : Blink();
                case dt::IndicatorState::Left:
                    return x > 0.0f ? 0.0f : Blink();
                case dt::IndicatorState::All:
                    return Blink();
            }
            return 0.0f;
        }
        case CarLightType::RunningLight:
            return car.engineRunning() ? 0.95f : 0.0f;
    }
    // Reached only by a value outside the enum, which leaves the lamp dark.
    return 0.0f;
}

void CarLightBase::OnFrame() {
    const dt::VehicleController* car = carController.get();
    if (targetSource)
        SetTargetIntencity(targetSource(*this));
    else
        SetTargetIntencity(car != nullptr ? TargetFor(*car) : 0.0f);
    const float speed = overrideInertia ? newInertia : INERTIA;
    // At 0.016 s and speed 40 the step is 0.64, so a lamp going from 0 to 1 reads 0.64, then about
    // 0.87. From 0.025 s up the clamp makes the step 1, which lands on the target instead of
    // overshooting it.
    LightIntencity += (targetIntencity - LightIntencity) * Clamp01(dt::Time::deltaTime() * speed);
    Lighting(LightIntencity);
}

// --- CarLightGeneric

void CarLightGeneric::OnCreate() {
    CarLightBase::OnCreate();
    // Emptied first so that running creation again does not list a flare twice.
    flares.clear();
    for (dt::LensFlare* flare : gameObject()->GetComponentsInChildren<dt::LensFlare>(false))
        flares.emplace_back(flare);
    lights.clear();
    for (dt::Light* light : gameObject()->GetComponentsInChildren<dt::Light>(false))
        lights.emplace_back(light);
}

void CarLightGeneric::Lighting(float intensity) {
    // A second, slower fade on top of the lamp's own: at 0.016 s and inertia 5 it covers 0.08 of
    // the gap per frame. Emission below skips it and follows the intensity directly.
    const float step = Clamp01(dt::Time::deltaTime() * inertia);
    for (const auto& ref : flares)
        if (dt::LensFlare* flare = ref.get())
            flare->brightness += (maxFlareBrightness * intensity - flare->brightness) * step;
    for (const auto& ref : lights)
        if (dt::Light* light = ref.get())
            light->intensity += (maxLightIntencity * intensity - light->intensity) * step;

    for (EmissiveRenderer& emissive : emitRenderers) {
        auto material = MaterialPainter::GetInstance(emissive.renderer.get(), emissive.material,
                                                     emissive.materialInstance);
        if (material) material->SetColor(EmissionColorId(), emissive.color.Evaluate(intensity));
    }

    // Called on every frame, even with the indicator off, because the off state is what rearms the
    // tick.
    if (lightType == CarLightType::Indicator) PlayIndicatorTick();
}

void CarLightGeneric::FindIndicatorSound() {
    // Set before the search can fail, so a lamp searches once and not on every frame.
    soundSearched_ = true;
    dt::VehicleController* car = carController.get();
    if (car == nullptr) return;
    dt::Transform* carTransform = car->transform();
    if (dt::Transform* found = carTransform->Find(kIndicatorSoundPath)) {
        indicatorSound = found->gameObject()->GetComponent<dt::AudioSource>();
        // An object at that path without an audio source falls through; the code below then finds
        // the same object and adds a source to it.
        if (indicatorSound) return;
    }
    // Made where the car's own source would be, so the car's other lamps share it.
    dt::Transform* group = carTransform->FindChild("All Audio Sources");
    if (group == nullptr) group = dt::GameObject::Create("All Audio Sources", carTransform)->transform();
    dt::Transform* holder = group->FindChild(kIndicatorSoundName);
    if (holder == nullptr) holder = dt::GameObject::Create(kIndicatorSoundName, group)->transform();
    auto* source = holder->gameObject()->AddComponent<dt::AudioSource>();
    source->playOnCreation = false;
    source->loop = false;
    source->spatialBlend = 1.0f;
    source->minDistance = 1.0f;
    source->maxDistance = 20.0f;
    source->SetClip(dt::VehicleSettings::Instance().indicatorClip);
    indicatorSound = source;
}

void CarLightGeneric::PlayIndicatorTick() {
    if (!soundSearched_) FindIndicatorSound();
    const dt::VehicleController* car = carController.get();
    if (car == nullptr) return;
    const dt::IndicatorState state = car->indicator();
    if (state == dt::IndicatorState::Off) {
        // No running period equals -1, so the first frame after switching on counts as a new
        // period and ticks at once.
        lastTickPeriod_ = -1;
        return;
    }
    // The controller's timer restarts at every blink period and at a new state;
    // catching the restart (rather than "below this frame's time") also counts
    // the first period when the state was set exactly one frame ago.
    const float timer = car->indicatorTimer();
    const int period = static_cast<int>(std::floor(timer));
    // Both tests are needed: a timer going from 0.98 to 0.01 stays in period 0 and shows only as a
    // smaller reading, while one running from 0.98 to 1.01 shows only as a new period.
    const bool newPeriod = period != lastTickPeriod_ || timer < lastTimer_;
    lastTickPeriod_ = period;
    lastTimer_ = timer;
    if (!newPeriod) return;

    const float x = SideOffset();
    // The comparisons are strict, so a lamp at x = 0 ticks only for All.
    const bool plays = state == dt::IndicatorState::All || (x > 0.0f && state == dt::IndicatorState::Right) ||
                       (x < 0.0f && state == dt::IndicatorState::Left);
    if (!plays) return;
    if (dt::AudioSource* source = indicatorSound.get()) source->PlayOneShot(source->clip());
}

// --- CarLightEmission

void CarLightEmission::OnCreate() {
    // The name is resolved once here; changing colorName later does not change the property
    // written.
    colorId = dt::Material::PropertyToId(colorName);
    renderer = gameObject()->GetComponent<dt::MeshRenderer>();
    carController = gameObject()->GetComponentInParent<dt::VehicleController>();
}

void CarLightEmission::OnFrame() {
    // Starts from black each frame, or the sum would grow without end. The sum is not clamped: two
    // lamps giving 0.6 red make 1.2.
    emissionColor = dt::Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    for (const LightConfig& config : lightConfigs)
        if (const CarLightBase* light = config.sharedLight.get())
            emissionColor += config.color.Evaluate(light->LightIntencity);
    auto instance = MaterialPainter::GetInstance(renderer.get(), material, materialInstance);
    if (instance) instance->SetColor(colorId, emissionColor);
}

}  // namespace drivetown
