/*
 * Turns a directional light through day and night and derives the scene's lighting from how high
 * it stands. OnStart finds the light and flare, puts a private sky material into the shared render
 * settings and gathers the emissive materials; OnDestroy hands the sky back. In between, UpdateSun
 * reads the rotation, works out two factors, passes them to UpdateLighting when a refresh is due,
 * and only then turns the light, so a frame's lighting belongs to the rotation it began with.
 * HoldAtNoon reuses the same update to light a frozen noon.
 */
#include "city/daynight/Sun.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSettings.h"

namespace drivetown {

namespace {

// NaN and both infinities become 0, so a bad height or curve position gives night values instead
// of spreading through the lighting.
float Clamp01(float x) {
    return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The factor of `h` between `point` (0) and straight overhead (1).
float Factor(float h, float point) {
    // With point -0.2 and h 0.4 this is 0.6 / 1.2 = 0.5. A point of 1 or more would divide by zero
    // or a negative range, so it gives 0.
    return point < 1.0f ? Clamp01((h - point) / (1.0f - point)) : 0.0f;
}

// Needs at least one key, since it reads the front unchecked. Outside the keys the end values
// hold; with keys (0, 0.02) and (0.5, 0.01), t = 0.25 gives 0.015.
float CurveAt(const std::vector<dt::Vec2>& keys, float t) {
    if (t <= keys.front().x) return keys.front().y;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].x) {
            const float span = keys[i].x - keys[i - 1].x;
            return span > 0.0f ? Lerp(keys[i - 1].y, keys[i].y, (t - keys[i - 1].x) / span) : keys[i].y;
        }
    return keys.back().y;
}

}  // namespace

std::shared_ptr<dt::Material> EmitRenderer::material() {
    auto* renderer = gameObject()->GetComponent<dt::MeshRenderer>();
    if (!renderer) return nullptr;
    return useSharedMaterial ? renderer->sharedMaterial(materialIndex) : renderer->material(materialIndex);
}

bool Sun::SetDuration(float seconds, float& duration, const char* half) {
    // The finite test is needed beside the comparison because NaN <= 0 is false. UpdateSun divides
    // by the duration, so a zero must not get through.
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        dt::Log::Warning(std::string("Sun: a ") + half + " of " + std::to_string(seconds) +
                         " seconds is refused; it must be above 0 (keeping " + std::to_string(duration) +
                         ")");
        return false;
    }
    duration = seconds;
    return true;
}

void Sun::SetDayDuration(float seconds) {
    SetDuration(seconds, dayDuration_, "day");
}

void Sun::SetNightDuration(float seconds) {
    SetDuration(seconds, nightDuration_, "night");
}

void Sun::OnStart() {
    mainLight_ = gameObject()->GetComponent<dt::Light>();
    sunFlare_ = gameObject()->GetComponent<dt::LensFlare>();
    dt::RenderSettings& settings = dt::RenderSettings::Current();
    originalSkybox_ = settings.skyMaterial;
    if (originalSkybox_) {
        // UpdateLighting writes tint and thickness into this copy, so the original keeps its
        // values and can be put back unchanged.
        skyMat_ = std::make_shared<dt::Material>(*originalSkybox_);
    } else {
        // No sky material: one from the settings' sky colours, so tint and thickness apply.
        skyMat_ = std::make_shared<dt::Material>("Sky", "Sky");
        skyMat_->SetColor("_TopColor", settings.skyTopColor);
        skyMat_->SetColor("_HorizonColor", settings.skyHorizonColor);
        skyMat_->SetColor("_GroundColor", settings.skyGroundColor);
    }
    settings.skyMaterial = skyMat_;
    for (EmitRenderer* emit : dt::GameObject::FindAll<EmitRenderer>(true))
        if (auto m = emit->material()) emitMaterials.push_back(m);
    // The two properties each update sets exist from here on, so updates only write them.
    for (const auto& weak : emitMaterials)
        if (auto m = weak.lock()) m->SetColor("_EmissionColor", m->GetColor("_EmissionColor"));
    // UpdateSun raises no light event until this is set, so the false below comes first and later
    // events report only changes.
    started_ = true;
    lightsEnabled_ = false;
    onLightsStateChanged.Invoke(false);
}

void Sun::OnDestroy() {
    dt::RenderSettings& settings = dt::RenderSettings::Current();
    // Restored only while the settings still hold this sun's copy; a sky that other code has set
    // since then stays.
    if (skyMat_ && settings.skyMaterial == skyMat_) settings.skyMaterial = originalSkybox_;
    skyMat_.reset();
    originalSkybox_.reset();
}

void Sun::OnFrame() {
    UpdateSun();
}

void Sun::UpdateSun() {
    // The dot product with straight down is the negated y of the forward vector, so no angles are
    // needed.
    const float h = glm::dot(transform()->forward(), dt::Vec3(0.0f, -1.0f, 0.0f));
    lightFactor_ = Factor(h, minPoint);
    daylightFactor_ = Factor(h, minAmbientPoint);

    const double now = dt::Time::unscaledTime();
    // Unscaled time keeps the refresh going when game time is slowed or stopped. A cleared lit_
    // forces one at once.
    if (!lit_ || now >= nextLightingUpdateTime_ || std::abs(daylightFactor_ - lastLightingDot_) > 0.05f) {
        nextLightingUpdateTime_ = now + LIGHTING_UPDATE_INTERVAL;
        lastLightingDot_ = daylightFactor_;
        lit_ = true;
        UpdateLighting(lightFactor_, daylightFactor_);
    }

    float m = skySpeed;
    if (timeKeys) {
        // Both keys held cancel out: 0.2 * 5 = 1.
        if (dt::Input::IsKeyHeld(dt::Key::Q)) m *= 0.2f;
        if (dt::Input::IsKeyHeld(dt::Key::E)) m *= 5.0f;
    }
    // In degrees per second: the default durations of 60 and 30 give -3 while the daylight factor
    // is above 0 and -6 otherwise.
    const float speed = -180.0f / (daylightFactor_ > 0.0f ? dayDuration_ : nightDuration_);
    const float degrees = dt::Time::deltaTime() * m * speed;
    if (std::isfinite(degrees) && degrees != 0.0f) transform()->Rotate(dt::Vec3(degrees, 0.0f, 0.0f), true);

    const bool on = daylightFactor_ < lightTreshold;
    // The state is stored before the event goes out, so a listener that asks IsLightsEnabled gets
    // the new value.
    if (started_ && on != lightsEnabled_) {
        lightsEnabled_ = on;
        onLightsStateChanged.Invoke(on);
    }
}

void Sun::UpdateLighting(float light, float daylight) {
    dt::RenderSettings& settings = dt::RenderSettings::Current();
    const dt::Vec4 color = nightDayColor.Evaluate(daylight);
    if (dt::Light* l = mainLight_.get()) {
        // Only the intensity follows the light factor; the rest follows daylight. At the default
        // limits a factor of 0.5 gives 1.5.
        l->intensity = Lerp(minIntensity, maxIntensity, light);
        l->color = color;
    }
    if (applyToLensFlare)
        if (dt::LensFlare* flare = sunFlare_.get()) flare->color = color;
    settings.ambientIntensity = Lerp(minAmbient, maxAmbient, daylight);
    settings.ambientColor = color;
    settings.fogColor = nightDayFogColor.Evaluate(daylight);
    // The empty check also protects CurveAt, which needs a key.
    if (!fogDensityCurve.empty())
        settings.fogDensity = std::max(CurveAt(fogDensityCurve, daylight) * fogScale, 0.0f);
    settings.reflectionIntensity = Lerp(nightReflectionIntensity, dayReflectionIntensity, daylight);
    if (skyMat_) {
        skyMat_->SetFloat("_AtmosphereThickness",
                          Lerp(nightAtmosphereThickness, dayAtmosphereThickness, daylight));
        skyMat_->SetColor("_Tint", skyboxTint.Evaluate(daylight));
    }
    const dt::Vec4 emission = emissionGradient.Evaluate(daylight);
    // The list holds weak references, so it keeps no material alive and passes over those already
    // gone.
    for (const auto& weak : emitMaterials)
        if (const auto m = weak.lock()) m->SetColor("_EmissionColor", emission);
}

void Sun::HoldAtNoon(bool hold) {
    // A second hold would otherwise overwrite heldFrom_ with the noon rotation, and the release
    // could not return to the real time of day.
    if (hold == holding_) return;
    holding_ = hold;
    if (hold) {
        heldFrom_ = transform()->rotation();
        enabledBeforeHold_ = enabled();
        // A pitch of 90 degrees points the light straight down, so h is 1; the heading is kept.
        transform()->SetEulerAngles(dt::Vec3(90.0f, transform()->eulerAngles().y, 0.0f));
        lit_ = false;  // light the noon at once
        UpdateSun();
        SetEnabled(false);
    } else {
        transform()->SetRotation(heldFrom_);
        lit_ = false;
        // A sun that was already disabled before the hold stays disabled after it.
        SetEnabled(enabledBeforeHold_);
    }
}

}  // namespace drivetown
