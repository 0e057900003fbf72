#pragma once
// VehicleLamp: one lamp of a car, a light and the glowing part of a renderer
// driven by one intensity. The game sets the intensity (SetIntensity), or the
// lamp follows the state of the car it sits on by its role (low or high beam,
// brake, reverse, left or right indicator). Each frame the lit level eases
// towards the intensity, the light shines at maxLightIntensity times it and the
// renderer's slot glows with emissionColor times it.
//
// Limits: one light and one renderer slot per lamp; the emission is written to
// the renderer's own copy of that slot's material, only when it changes. The
// indicator roles blink with the car's indicator timer; they play no sound.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/vehicle/VehicleController.h"

namespace dt {

enum class VehicleLampRole { Manual, LowBeam, HighBeam, Brake, Reverse, IndicatorLeft, IndicatorRight };

class VehicleLamp : public Component {
public:
    VehicleLampRole role = VehicleLampRole::Manual;
    Ref<Light> light;            // on creation: the Light on this object, when none is set
    Ref<MeshRenderer> renderer;  // on creation: the MeshRenderer on this object, when none is set
    int materialSlot = 0;
    Vec4 emissionColor{1.0f, 0.9f, 0.7f, 1.0f};
    float maxLightIntensity = 1.0f;
    float inertia = 20.0f;  // share of the gap closed per second (times the frame time)

    // The wanted level, 0..1 (NaN counts as 0). Manual role only: the other
    // roles take it from the car each frame.
    void SetIntensity(float intensity);
    float intensity() const { return target_; }
    // The level shown now, easing towards intensity().
    float level() const { return level_; }

    void OnCreate() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    // The role's wanted level from the car's state; the set one without a car.
    float RoleTarget() const;
    void Apply();

    Ref<VehicleController> car_;
    float target_ = 0.0f;
    float level_ = 0.0f;
    float shown_ = -1.0f;  // the level last written to the light and material
};

}  // namespace dt
