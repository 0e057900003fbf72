#include "scenes/CityDayNight.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "city/daynight/Sun.h"
#include "platform/engine/Ref.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"

namespace drivetown {

namespace {

// A gradient over the daylight factor from keys (factor, colour).
dt::Gradient Keys(std::initializer_list<std::pair<float, dt::Vec3>> keys) {
    std::vector<dt::GradientColorKey> colors;
    for (const auto& [t, c] : keys) colors.push_back({c, t});
    return dt::Gradient(std::move(colors), {});
}

// The daylight factor (0 at 11.5 degrees below the horizon) as the sun's height.
float HeightOf(float daylight) {
    return daylight * 1.2f - 0.2f;
}

}  // namespace

Sun* BuildCityDayNight(dt::GameObject* sunObject) {
    auto* sun = sunObject->AddComponent<Sun>();
    // Night blue, a warm low sun, white by day.
    sun->nightDayColor = Keys({{0.0f, {0.3f, 0.35f, 0.55f}},
                               {0.2f, {1.0f, 0.55f, 0.3f}},
                               {0.45f, {1.0f, 0.92f, 0.8f}},
                               {1.0f, {1.0f, 0.97f, 0.92f}}});
    sun->minIntensity = 0.0f;
    sun->maxIntensity = 1.2f;
    sun->minAmbient = 0.2f;
    sun->maxAmbient = 0.62f;
    sun->nightReflectionIntensity = 0.3f;
    // Fog and the sky's tint follow the sky's own colours for each height of the sun.
    std::vector<dt::GradientColorKey> fog, tint;
    const dt::Vec3 dayHorizon(dt::SkyForSunHeight(1.0f).horizon);
    for (const float d : {0.0f, 0.1f, 0.17f, 0.25f, 0.35f, 0.5f, 1.0f}) {
        const dt::SkyPalette palette = dt::SkyForSunHeight(HeightOf(d));
        fog.push_back({dt::Vec3(palette.fog), d});
        tint.push_back({glm::clamp(dt::Vec3(palette.horizon) / dayHorizon, 0.0f, 1.5f), d});
    }
    sun->nightDayFogColor = dt::Gradient(std::move(fog), {});
    sun->skyboxTint = dt::Gradient(std::move(tint), {});
    dt::RenderSettings::Current().fogSkyBlend = 1.0f;
    // Lamps and windows glow from dusk to dawn.
    sun->emissionGradient =
        Keys({{0.0f, {1.0f, 0.85f, 0.6f}}, {0.25f, {0.8f, 0.65f, 0.45f}}, {0.4f, {0.0f, 0.0f, 0.0f}}});

    // Street lamps (their material is "Lamp") and facades with lit windows.
    std::vector<const dt::Material*> marked;
    std::vector<dt::Ref<dt::Light>> lamps;
    for (dt::MeshRenderer* renderer : dt::GameObject::FindAll<dt::MeshRenderer>(true)) {
        const auto material = renderer->sharedMaterial();
        if (!material || (material->name() != "Lamp" && !material->GetTexture("_EmissionMap"))) continue;
        if (dt::Light* light = renderer->gameObject()->GetComponent<dt::Light>()) lamps.emplace_back(light);
        if (std::find(marked.begin(), marked.end(), material.get()) != marked.end()) continue;
        marked.push_back(material.get());
        auto* emit = renderer->gameObject()->AddComponent<EmitRenderer>();
        emit->useSharedMaterial = true;
    }
    sun->onLightsStateChanged.AddListener([lamps](bool on) {
        for (const auto& lamp : lamps)
            if (dt::Light* light = lamp.get()) light->SetEnabled(on);
    });
    return sun;
}

}  // namespace drivetown
