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
// the top; over it a glow around the sun (wider and warmer the lower the sun
// stands), the sun's disk and drifting clouds lit by the sun. Distant fog
// takes the horizon's colour by `fogSkyBlend`, so far objects fade into the
// sky behind them. SkyForSunHeight gives the colours of the sky, fog and
// ambient light for a height of the sun; the day and night cycle sets them.
//
// Shadows: the sun casts them from every opaque object within
// `shadowDistance` of the camera, into a shadow map fitted to that part of
// the view (its size is the quality level's), with soft edges; they fade out
// towards that distance.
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
    // The sun's disk: its angular radius in degrees (0 hides it) and how
    // bright it is against the sun's colour.
    float sunDiskSize = 0.7f;
    float sunDiskBrightness = 4.0f;
    // Share of the sky the clouds cover (0..1), their colour in full sun, and
    // how far they drift each second (sky units; 1 is about the cloud size).
    float cloudCover = 0.35f;
    Vec4 cloudColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec2 cloudDrift{0.004f, 0.0015f};
    // 0: fog is fogColor; 1: fog is the sky's horizon colour (with the sun's
    // glow), so far objects fade into the sky behind them. ApplySky sets 1.
    float fogSkyBlend = 0.0f;
    bool shadows = true;
    // Off draws without multisampling whatever the quality level says.
    bool multisampling = true;
    // How edges are smoothed when the quality level asks for samples.
    // Auto: multisampling on a graphics card; on a software renderer, one
    // edge-smoothing pass over the finished picture, since there every
    // sample costs as much as a pixel and the frame would take twice as long.
    enum class Smoothing { Auto, Multisample, EdgePass };
    Smoothing smoothing = Smoothing::Auto;
    float shadowDistance = 70.0f;  // metres from the camera
    float shadowStrength = 0.8f;   // share of the sunlight a shadow takes away, 0..1

    static RenderSettings& Current();
    // Back to the values above. For tests and between runs.
    static void Reset();
};

// The sky, fog and ambient colours for a sun standing `sunHeight` above the
// horizon (the sine of its elevation, -1..1): blue by day, warm near the
// horizon at dawn and dusk, dark blue at night. The sun's own colour and
// strength for that height are in sunColor and sunIntensity.
struct SkyPalette {
    Vec4 top, horizon, ground, fog, ambient, sunColor;
    float ambientIntensity = 1.0f;
    float sunIntensity = 1.0f;
};
SkyPalette SkyForSunHeight(float sunHeight);
// Sets the sky, fog and ambient colours of `settings` from `palette`.
void ApplySky(const SkyPalette& palette, RenderSettings& settings);

// Quality levels, lowest first: "Low", "Medium", "High" (the default). A level
// sets the light budget per object and the level-of-detail bias that scales
// distances chosen for the scenery. Changing the level never touches the
// window or its context.
struct QualityLevel {
    const char* name;
    int pixelLightCount;  // point and spot lights per object, at most Light::kMaxLightsPerObject
    float lodBias;
    int shadowMapSize;  // pixels a side; 0: no shadows
    int msaaSamples;    // samples a pixel on screen and in captures; 0: none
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
    static int shadowMapSize();
    static int msaaSamples();
    // Back to the default level. For tests.
    static void Reset();
};

}  // namespace dt
