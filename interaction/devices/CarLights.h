#pragma once
// The car's lamps. Each lamp is a CarLightBase that reads the vehicle
// controller among its parents every frame, picks a target intensity by its
// type and fades LightIntencity towards it:
//   HeadLight     1 with the low or the high beam on
//   BrakeLight    1 while the car brakes at least 0.1 (VehicleController::braking:
//                 the gas brakes while the automatic gearbox backs up)
//   ReverseLight  1 while the car moves backwards
//   Indicator     blinking by the indicator state and the lamp's side: lit for
//                 the first half of each second of scene time. The side is the
//                 lamp's local x in the car: x >= 0 is right, x <= 0 is left,
//                 so a lamp at x = 0 blinks for either side.
//   RunningLight  0.95 while the engine runs
// A lamp with no vehicle controller above it stays dark. While `targetSource`
// is set it gives the target instead of the controller (a networked car's
// replica, whose controller does not run, lights by its owner's record).
//
// CarLightGeneric shows the intensity on child engine lights and lens flares
// and as emission on the listed renderers, and plays the indicator tick.
// CarLightEmission mixes several lamps into one shared renderer (a rear-light
// cluster). Both write the renderer's own material (MaterialPainter).
//
// Limits: emission is written every frame; lights and flares are collected on
// creation, so ones added later are not driven.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Gradient.h"
#include "platform/vehicle/VehicleController.h"

namespace drivetown {

enum class CarLightType { HeadLight = 0, BrakeLight = 1, ReverseLight = 2, Indicator = 3, RunningLight = 4 };

class CarLightBase : public dt::Component {
public:
    // Default fade speed (per second).
    static constexpr float INERTIA = 40.0f;

    CarLightType lightType = CarLightType::HeadLight;
    // Fade with newInertia instead of INERTIA.
    bool overrideInertia = false;
    float newInertia = 20.0f;
    // The current intensity, 0..1.
    float LightIntencity = 0.0f;
    // Found among the parents on creation.
    dt::Ref<dt::VehicleController> carController;
    std::function<float(const CarLightBase&)> targetSource;

    void OnCreate() override;
    void OnFrame() override;
    // The lamp's position across the car (its local x in the car); 0 without a car.
    float SideOffset() const;
    float TargetIntencity() const { return targetIntencity; }

protected:
    void SetTargetIntencity(float value) { targetIntencity = value; }
    // Shows the faded intensity.
    virtual void Lighting(float intensity) = 0;

    float targetIntencity = 0.0f;

private:
    float TargetFor(const dt::VehicleController& car) const;
};

// One emissive renderer slot of a lamp, coloured by the intensity.
struct EmissiveRenderer {
    dt::Ref<dt::MeshRenderer> renderer;
    int material = 0;  // material slot
    dt::Gradient color;
    std::shared_ptr<dt::Material> materialInstance;
};

class CarLightGeneric : public CarLightBase {
public:
    // Fade speed of the lamp's lights and flares towards the intensity.
    float inertia = 5.0f;
    float maxLightIntencity = 1.0f;
    float maxFlareBrightness = 1.0f;
    std::vector<EmissiveRenderer> emitRenderers;
    // Active ones among the children, collected on creation.
    std::vector<dt::Ref<dt::LensFlare>> flares;
    std::vector<dt::Ref<dt::Light>> lights;
    // Indicator lamps: the car's tick source, found or made on the first frame.
    dt::Ref<dt::AudioSource> indicatorSound;

    // Child path of the car's own indicator tick source.
    static constexpr const char* kIndicatorSoundPath = "All Audio Sources/Indicator Sound AudioSource";
    static constexpr const char* kIndicatorSoundName = "Indicator Sound AudioSource";

    void OnCreate() override;

protected:
    void Lighting(float intensity) override;

private:
    void FindIndicatorSound();
    void PlayIndicatorTick();

    bool soundSearched_ = false;
    // The blink period of the controller's indicator timer seen last; -1 before the first.
    int lastTickPeriod_ = -1;
    float lastTimer_ = 0.0f;
};

// Sums the colours of several lamps into one renderer's emission.
class CarLightEmission : public dt::Component {
public:
    struct LightConfig {
        dt::Ref<CarLightBase> sharedLight;
        dt::Gradient color;
    };

    int material = 0;  // material slot
    std::string colorName = "_EmissionColor";
    int colorId = 0;
    std::vector<LightConfig> lightConfigs;
    // The renderer on the same object and the controller among the parents, found on creation.
    dt::Ref<dt::MeshRenderer> renderer;
    dt::Ref<dt::VehicleController> carController;
    dt::Vec4 emissionColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::shared_ptr<dt::Material> materialInstance;

    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace drivetown
