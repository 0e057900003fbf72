/*
 * Eases a brightness level towards a target and writes it to a light and a material's glow. Each
 * frame OnFrame takes the target from the car's state, or keeps the one that was set, moves the
 * level and hands over to Apply, which skips writes that would not show. OnCreate has to find the
 * car before a role has any effect.
 */
#include "platform/vehicle/VehicleLamp.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Material.h"

namespace dt {

namespace {

// Changes smaller than this are not written: the eye does not see them.
constexpr float kShownStep = 1e-3f;

}  // namespace

void VehicleLamp::OnCreate() {
    if (!light) light = gameObject()->GetComponent<Light>();
    if (!renderer) renderer = gameObject()->GetComponent<MeshRenderer>();
    car_ = gameObject()->GetComponentInParent<VehicleController>(true);
}

void VehicleLamp::SetIntensity(float intensity) {
    target_ = std::isnan(intensity) ? 0.0f : std::clamp(intensity, 0.0f, 1.0f);
}

float VehicleLamp::RoleTarget() const {
    const VehicleController* car = car_.get();
    // A lamp that loses its car keeps the last target its role gave it, because target_ comes back
    // unchanged.
    if (role == VehicleLampRole::Manual || !car) return target_;
    const IndicatorState indicator = car->indicator();
    switch (role) {
        case VehicleLampRole::LowBeam:
            return car->lowBeam || car->highBeam ? 1.0f : 0.0f;
        case VehicleLampRole::HighBeam:
            return car->highBeam ? 1.0f : 0.0f;
        case VehicleLampRole::Brake:
            // The car's real braking: backing up with the automatic, the gas brakes.
            return car->braking() >= 0.1f ? 1.0f : 0.0f;
        case VehicleLampRole::Reverse:
            return car->gear() == -1 ? 1.0f : 0.0f;
        case VehicleLampRole::IndicatorLeft:
            return car->indicatorLampOn() &&
                           (indicator == IndicatorState::Left || indicator == IndicatorState::All)
                       ? 1.0f
                       : 0.0f;
        case VehicleLampRole::IndicatorRight:
            return car->indicatorLampOn() &&
                           (indicator == IndicatorState::Right || indicator == IndicatorState::All)
                       ? 1.0f
                       : 0.0f;
        case VehicleLampRole::Manual:
            break;
    }
    return target_;
}

void VehicleLamp::OnFrame() {
    target_ = RoleTarget();
    const float dt = Time::deltaTime();
    // Indicators switch at once: a blink eased over its half period would never light fully.
    const bool blinks = role == VehicleLampRole::IndicatorLeft || role == VehicleLampRole::IndicatorRight;
    // At inertia 20 and a 1/60 s frame a third of the gap closes each time, 0 to 0.33 to 0.56; the
    // last 0.001 is snapped so the level does reach its target.
    if (blinks || std::abs(target_ - level_) < kShownStep)
        level_ = target_;
    else if (dt > 0.0f)
        level_ += (target_ - level_) * std::clamp(inertia * dt, 0.0f, 1.0f);
    Apply();
}

void VehicleLamp::OnDisable() {
    // Goes dark without easing; target_ is kept, so a Manual lamp eases up again from 0 when
    // frames resume.
    level_ = 0.0f;
    Apply();
}

void VehicleLamp::Apply() {
    // Small changes wait until they add up against shown_, but arriving on the target is written
    // however small the step, so the end value is exact. shown_ starts at -1, which makes the
    // first call write.
    if (level_ == shown_ || (std::abs(level_ - shown_) < kShownStep && level_ != target_)) return;
    shown_ = level_;
    if (Light* l = light.get()) {
        l->intensity = maxLightIntensity * level_;
        l->SetEnabled(level_ > kShownStep);
    }
    if (MeshRenderer* r = renderer.get()) {
        static const int kEmission = Material::PropertyToId("_EmissionColor");
        if (auto material = r->material(materialSlot)) {
            const Vec4 glow = emissionColor * level_;
            material->SetColor(kEmission, Vec4(glow.x, glow.y, glow.z, 1.0f));
        }
    }
}

}  // namespace dt
