#pragma once
// SettingsToggle: an on/off switch of the settings panel, stored as the
// integer 1 or 0 under `prefsTag` (the key is set per switch by the scene).
// The dt::Toggle on the same object shows it; every change is stored at once.
//
// When enabled the toggle is set from the stored state and its change
// notification is sent with the current state, so scene-bound listeners catch
// up even when nothing changed; it is sent once more on start.
//
// The switch itself applies nothing: damage, transmission and look inversion
// are read where they are used (GameSettings::DamageEnabled and friends).
#include <string>

#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Toggle.h"
#include "ui/settings/SettingsBehaviour.h"

namespace drivetown {

class SettingsToggle : public SettingsBehaviour {
public:
    std::string prefsTag = "toggle";
    bool enabledByDefault = false;
    dt::Ref<dt::Toggle> toggle;  // the one on this object, found on creation

    // The stored state; a key never written reads as enabledByDefault.
    bool Enabled() const;
    void SetEnabled(bool enabled);
    // Reads the stored state of any key with the given default (no switch needed).
    static bool StoredState(const std::string& key, bool defaultValue);

    void ApplySettings() override {}

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    dt::Notification<bool>::ListenerId listener_ = 0;
};

}  // namespace drivetown
