#pragma once
// Lights and lens flares.
//
// Light: a directional sun (shines along its object's +Z, everywhere), a
// point light or a spot light (a cone along +Z of `spotAngle` degrees in all,
// with a soft edge). Point and spot lights fade to nothing at `range`. The
// forward renderer lights each object with the sun (RenderSettings::sun, else
// the brightest enabled directional light) and up to the quality level's light
// budget of point and spot lights that reach it, nearest first (SelectLights).
//
// LensFlare: a glow drawn as a camera-facing billboard over the scene at its
// object's position, or, on an object with a directional light, in the sky
// towards that light. Hidden behind nearer geometry. Its size and strength
// follow `brightness`; a brightness of 0 or a disabled flare draws nothing.
//
// Limits: main thread only; one directional light is used and only it casts
// shadows (RenderSettings.h).
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace dt {

enum class LightType { Directional, Point, Spot };

class Light final : public Component {
public:
    static constexpr int kMaxLightsPerObject = 8;

    LightType type = LightType::Point;
    Vec4 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;      // metres, point and spot
    float spotAngle = 30.0f;  // degrees, the whole cone

    void OnEnable() override;
    void OnDisable() override;
};

class LensFlare final : public Component {
public:
    Vec4 color{1.0f};
    float brightness = 1.0f;

    void OnEnable() override;
    void OnDisable() override;
};

// A point or spot light as the light selection sees it.
struct LightReach {
    Vec3 position{0.0f};
    float range = 0.0f;
};

// Indices into `lights` of at most `budget` lights whose range reaches the
// sphere (centre, radius), nearest (by distance to the centre) first; equal
// distances keep the order of `lights`. Lights of no range reach nothing.
std::vector<int> SelectLights(const std::vector<LightReach>& lights, const Vec3& centre, float radius,
                              int budget);

}  // namespace dt
