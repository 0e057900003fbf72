#pragma once
// RenderSettings: the look of the world that is not tied to one object —
// ambient light, fog, the sky, reflections and the sun. One record for the
// whole program; scene builders and game code set what they need, and it is
// read when each frame is drawn.
//
// Fog is exponential squared: a point at distance d keeps exp(-(density d)^2)
// of its own colour, the rest is fog colour; density 0 means no fog.
// The sky: the sky material when set (shader "Sky", see Material.h), else a
// gradient of the three sky colours, from the ground through the horizon to
// the top.
#include <memory>

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"

namespace dt {

struct RenderSettings {
    Vec4 ambientColor{0.55f, 0.6f, 0.68f, 1.0f};
    float ambientIntensity = 1.0f;
    Vec4 fogColor{0.7f, 0.75f, 0.8f, 1.0f};
    float fogDensity = 0.0f;
    std::shared_ptr<Material> skyMaterial;
    Vec4 skyTopColor{0.25f, 0.45f, 0.85f, 1.0f};
    Vec4 skyHorizonColor{0.75f, 0.82f, 0.9f, 1.0f};
    Vec4 skyGroundColor{0.35f, 0.33f, 0.3f, 1.0f};
    // Strength of the sky's reflection on glossy surfaces, 0..1.
    float reflectionIntensity = 1.0f;
    // The sun; when none, the brightest enabled directional light.
    Ref<Light> sun;

    static RenderSettings& Current();
    // Back to the values above. For tests and between runs.
    static void Reset();
};

// Quality levels, lowest first: "Low", "Medium", "High" (the default). A level
// sets the light budget per object and the level-of-detail bias that scales
// distances chosen for the scenery. Changing the level never touches the
// window or its context.
struct QualityLevel {
    const char* name;
    int pixelLightCount;  // point and spot lights per object, at most Light::kMaxLightsPerObject
    float lodBias;
};

class QualitySettings {
public:
    static int levelCount();
    static const QualityLevel& level(int index);  // clamped to the known levels
    static int GetQualityLevel();
    // Out of range is clamped, with a warning in the log.
    static void SetQualityLevel(int index);
    static float lodBias();
    // Overrides the level's bias until the level changes; values that are
    // not finite or not above 0 are refused with a warning.
    static void SetLodBias(float bias);
    static int pixelLightCount();
    // Back to the default level. For tests.
    static void Reset();
};

}  // namespace dt
