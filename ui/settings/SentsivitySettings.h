#pragma once
// SentsivitySettings: look and steering sensitivity, each stored as a slider
// position 0..1 ("player_look_sentsivity", "player_car_sentsivity", both 0.5
// by default). The look position maps to 1.0 .. 2.2 (the walking player's
// shared aim sensitivity, dt::FirstPersonController::SetSharedAimSensitivity);
// the steering position to 0.4 .. 1.6 (dt::VehicleSettings gyro and button
// sensitivity). The defaults give 1.6 and 1.0.
//
// On creation both stored positions are applied and shown on the sliders (range
// 1 .. 10, the normalized position is the stored one). While enabled a slider
// change applies and stores its normalized position.
//
// A stored position that is not a finite number counts as the default (logged).
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Slider.h"
#include "ui/settings/SettingsBehaviour.h"

namespace drivetown {

class SentsivitySettings : public SettingsBehaviour {
public:
    static constexpr float FPS_SENTS_MIN = 1.0f;
    static constexpr float FPS_SENTS_MAX = 2.2f;
    static constexpr float FPS_SENTS_DEF = 1.6f;
    static constexpr float CAR_SENTS_MIN = 0.4f;
    static constexpr float CAR_SENTS_MAX = 1.6f;
    static constexpr float CAR_SENTS_DEF = 1.0f;
    static constexpr float kDefaultPosition = 0.5f;
    static constexpr const char* kLookKey = "player_look_sentsivity";
    static constexpr const char* kCarKey = "player_car_sentsivity";

    dt::Ref<dt::Slider> fpsLook;
    dt::Ref<dt::Slider> carControls;

    // Stored slider positions.
    static float FpsSentsivity();
    static void SetFpsSentsivity(float position);
    static float CarSentsivity();
    static void SetCarSentsivity(float position);

    // Slider position -> sensitivity (below 0 gives the minimum, above 1 the maximum).
    static float LookSensitivityFor(float position);
    static float CarSensitivityFor(float position);
    // Apply a position to the game without storing it.
    static void ApplyLook(float position);
    static void ApplyCar(float position);

    void ApplySettings() override;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    dt::Notification<float>::ListenerId lookListener_ = 0;
    dt::Notification<float>::ListenerId carListener_ = 0;
};

}  // namespace drivetown
