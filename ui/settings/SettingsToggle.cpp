/*
 * Keeps a toggle and its stored integer in step: changes are written through a listener that lives
 * from creation to destruction, and enabling loads the stored state back.
 */
#include "ui/settings/SettingsToggle.h"

#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

bool SettingsToggle::StoredState(const std::string& key, bool defaultValue) {
    // Only exactly 1 is on; a stored 2 reads as off even when the default is on.
    return dt::Prefs::GetInt(key, defaultValue ? 1 : 0) == 1;
}

bool SettingsToggle::Enabled() const {
    return StoredState(prefsTag, enabledByDefault);
}

void SettingsToggle::SetEnabled(bool enabled) {
    dt::Prefs::SetInt(prefsTag, enabled ? 1 : 0);
}

void SettingsToggle::OnCreate() {
    if (!toggle) toggle = gameObject()->GetComponent<dt::Toggle>();
    if (dt::Toggle* t = toggle.get())
        listener_ = t->onValueChanged.AddListener([this](bool on) { SetEnabled(on); });
}

void SettingsToggle::OnEnable() {
    dt::Toggle* t = toggle.get();
    if (!t) return;
    // Set silently, then announced once below, so listeners hear it whether or not the state
    // changed.
    t->SetIsOnWithoutNotify(Enabled());
    t->NotifyValueChanged();
}

void SettingsToggle::OnStart() {
    if (dt::Toggle* t = toggle.get()) t->NotifyValueChanged();
}

void SettingsToggle::OnDisable() {
    if (dt::Toggle* t = toggle.get()) SetEnabled(t->isOn());
}

void SettingsToggle::OnDestroy() {
    if (dt::Toggle* t = toggle.get()) t->onValueChanged.RemoveListener(listener_);
}

}  // namespace drivetown
