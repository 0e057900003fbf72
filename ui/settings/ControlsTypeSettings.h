#pragma once
// ControlsTypeSettings: how the player steers on a touch screen, stored under
// "car_control_type" (default ARROWS) and written into dt::VehicleSettings:
// ACCELEROMETER turns tilt steering on, STEERING_WHEEL the on-screen wheel,
// ARROWS neither. A stored value outside 0..2 steers with the arrows.
//
// `toggles` are the option toggles among its descendants (inactive ones
// included), found on creation: the toggle at index i selects type i. While
// enabled, a toggle switched on applies its index.
#include <vector>

#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Toggle.h"
#include "ui/settings/SettingsBehaviour.h"

namespace drivetown {

class ControlsTypeSettings : public SettingsBehaviour {
public:
    static constexpr int ACCELEROMETER = 0;
    static constexpr int ARROWS = 1;
    static constexpr int STEERING_WHEEL = 2;
    static constexpr const char* kControlTypeKey = "car_control_type";

    std::vector<dt::Ref<dt::Toggle>> toggles;

    static int CurrentControlType();
    static void SetCurrentControlType(int type);
    // Stores the type and applies it to the vehicle settings.
    void SetControlType(int type);
    // Applies a type to the vehicle settings without storing it.
    static void ApplyControlType(int type);

    void ApplySettings() override;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<dt::Notification<bool>::ListenerId> listeners_;
};

}  // namespace drivetown
