/*
 * Keeps the chosen steering type in the preferences, the vehicle settings and a row of toggles in
 * agreement. Enabling the widget reads the stored type, shows it, applies it and only then starts
 * listening; from there a toggle switched on stores and applies its own index. Disabling removes
 * those listeners.
 */
#include "ui/settings/ControlsTypeSettings.h"

#include <algorithm>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/vehicle/VehicleSettings.h"

namespace drivetown {

int ControlsTypeSettings::CurrentControlType() {
    return dt::Prefs::GetInt(kControlTypeKey, ARROWS);
}

void ControlsTypeSettings::SetCurrentControlType(int type) {
    dt::Prefs::SetInt(kControlTypeKey, type);
}

void ControlsTypeSettings::ApplyControlType(int type) {
    // Only warns: both comparisons below are then false, which is exactly the arrows setting.
    if (type < ACCELEROMETER || type > STEERING_WHEEL)
        dt::Log::Warning("ControlsTypeSettings: unknown control type " + std::to_string(type) +
                         ", steering with the arrows");
    dt::VehicleSettings& settings = dt::VehicleSettings::Instance();
    settings.useAccelerometerForSteering = type == ACCELEROMETER;
    settings.useSteeringWheelForSteering = type == STEERING_WHEEL;
}

void ControlsTypeSettings::SetControlType(int type) {
    SetCurrentControlType(type);
    ApplyControlType(type);
}

void ControlsTypeSettings::ApplySettings() {
    ApplyControlType(CurrentControlType());
}

void ControlsTypeSettings::OnCreate() {
    // A list filled beforehand is kept, with its order deciding the types.
    if (!toggles.empty()) return;
    for (dt::Toggle* toggle : gameObject()->GetComponentsInChildren<dt::Toggle>(true))
        toggles.push_back(toggle);
}

void ControlsTypeSettings::OnEnable() {
    const int type = CurrentControlType();
    if (!toggles.empty()) {
        // Clamps to an existing toggle: with three toggles, 7 gives 2 and -1 gives 0.
        const int shown = std::min(std::max(type, 0), static_cast<int>(toggles.size()) - 1);
        // Done before the listeners are added, so showing the stored choice does not write it
        // back.
        if (dt::Toggle* toggle = toggles[static_cast<std::size_t>(shown)].get()) toggle->SetIsOn(true);
    }
    ApplyControlType(type);
    listeners_.clear();
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        dt::Toggle* toggle = toggles[i].get();
        // A missing toggle gets 0 as a placeholder, so listeners_[i] keeps matching toggles[i] for
        // the removal in OnDisable().
        listeners_.push_back(toggle ? toggle->onValueChanged.AddListener([this, i](bool on) {
            if (on) SetControlType(static_cast<int>(i));
        })
                                    : 0);
    }
}

void ControlsTypeSettings::OnDisable() {
    // Only this widget's own listeners: others on the same toggles (texts, sounds) stay.
    for (std::size_t i = 0; i < listeners_.size() && i < toggles.size(); ++i)
        if (dt::Toggle* toggle = toggles[i].get()) toggle->onValueChanged.RemoveListener(listeners_[i]);
    listeners_.clear();
}

}  // namespace drivetown
