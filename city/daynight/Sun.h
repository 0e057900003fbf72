#pragma once
// The day and night cycle, on the scene's main directional light.
//
// Sun turns its light about its own x axis, half a turn by day (while the
// daylight factor is above 0) in dayDuration seconds and the other half by
// night in nightDuration. From the light's height h (1 shining straight down,
// -1 from straight below) come two factors: the light factor L (0 at
// minPoint, 1 overhead) and the daylight factor D (0 at minAmbientPoint).
// At most ten times a second, or sooner when D moved by more than 0.05, they
// set the light's intensity and colour (nightDayColor over D), the ambient
// light (the same colour), fog colour and density, reflections, the sky
// material's "_AtmosphereThickness" and "_Tint" (on a copy the sun puts in
// the settings and takes out when destroyed) and "_EmissionColor" of every
// EmitRenderer's material (windows and lamps). When D falls below
// lightTreshold onLightsStateChanged(true) is raised, and (false) when it
// rises above it again; at start it is raised once with false.
//
// Freezing: set the rotation, call UpdateSun() once and disable the
// component; HoldAtNoon(true) does that at noon and HoldAtNoon(false) puts
// the sun back where it was and lets it go on.
//
// Mended: a day or night duration that is not above 0 (or not a number) is
// refused with a log line and that half keeps its last speed (at start, the
// default duration). The Q (slower) and E (faster) time keys work only when
// timeKeys is set (a developer's setting; off in a player's game).
//
// Limits: main thread only; one Sun per scene.
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Gradient.h"

namespace drivetown {

// Marks a renderer's material as lit by the cycle (windows, lamps).
class EmitRenderer final : public dt::Component {
public:
    int materialIndex = 0;
    bool useSharedMaterial = false;
    // The renderer's own copy at materialIndex, or the shared one when
    // useSharedMaterial is set; nullptr without a renderer.
    std::shared_ptr<dt::Material> material();
};

class Sun final : public dt::Component {
public:
    static constexpr float LIGHTING_UPDATE_INTERVAL = 0.1f;

    dt::Gradient nightDayColor;
    float minPoint = -0.2f;
    bool applyToLensFlare = true;
    float maxIntensity = 3.0f;
    float minIntensity = 0.0f;
    float maxAmbient = 1.0f;
    float minAmbient = 0.0f;
    float minAmbientPoint = -0.2f;
    float dayReflectionIntensity = 1.0f;
    float nightReflectionIntensity = 0.0f;
    dt::Gradient nightDayFogColor;
    // Fog density over D: (D, density) keys in rising D, linear between;
    // empty leaves the fog's density alone.
    std::vector<dt::Vec2> fogDensityCurve;
    float fogScale = 1.0f;
    float dayAtmosphereThickness = 0.4f;
    float nightAtmosphereThickness = 0.87f;
    dt::Gradient skyboxTint;
    std::vector<std::weak_ptr<dt::Material>> emitMaterials;
    dt::Gradient emissionGradient;
    float lightTreshold = 0.3f;
    dt::Notification<bool> onLightsStateChanged;
    float skySpeed = 1.0f;
    bool timeKeys = false;

    float dayDuration() const { return dayDuration_; }
    float nightDuration() const { return nightDuration_; }
    // Seconds for the day (night) half of a turn; refused unless above 0.
    void SetDayDuration(float seconds);
    void SetNightDuration(float seconds);

    dt::Light* mainLight() const { return mainLight_.get(); }
    bool IsLightsEnabled() const { return lightsEnabled_; }
    float lightFactor() const { return lightFactor_; }
    float daylightFactor() const { return daylightFactor_; }

    // One frame of the cycle: the factors, the lighting when due, the turn
    // and the lights' state.
    void UpdateSun();
    void HoldAtNoon(bool hold);

    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void UpdateLighting(float light, float daylight);
    static bool SetDuration(float seconds, float& duration, const char* half);

    float dayDuration_ = 60.0f;
    float nightDuration_ = 30.0f;
    dt::Ref<dt::Light> mainLight_;
    dt::Ref<dt::LensFlare> sunFlare_;
    std::shared_ptr<dt::Material> skyMat_;
    std::shared_ptr<dt::Material> originalSkybox_;
    bool started_ = false;
    bool lightsEnabled_ = false;
    double nextLightingUpdateTime_ = 0.0;
    float lastLightingDot_ = 0.0f;
    bool lit_ = false;  // lighting updated at least once
    float lightFactor_ = 0.0f, daylightFactor_ = 0.0f;
    bool holding_ = false;
    dt::Quat heldFrom_{1.0f, 0.0f, 0.0f, 0.0f};
    bool enabledBeforeHold_ = true;
};

}  // namespace drivetown
