/*
 * Gives the game one access point to the settings panel and turns its toggles into car settings.
 * The panel registers itself while enabled, and stored choices are applied on creation.
 * ApplyToCar() takes the panel as a pointer, so cars also get defined values when there is none.
 */
#include "ui/settings/GameSettings.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/TestResets.h"
#include "platform/prefs/PrefsStore.h"
#include "ui/settings/SettingsBehaviour.h"

namespace drivetown {

namespace {

dt::Ref<GameSettings>& Registered() {
    static dt::Ref<GameSettings> instance;
    return instance;
}

// A toggle that is not set or already destroyed counts as off.
bool SwitchState(const dt::Ref<SettingsToggle>& toggle) {
    const SettingsToggle* t = toggle.get();
    return t && t->Enabled();
}

}  // namespace

GameSettings* GameSettings::Instance() {
    return Registered().get();
}

dt::Notification<>& GameSettings::onSettingsClosed() {
    static dt::Notification<> closed;
    return closed;
}

bool GameSettings::DamageEnabled() const {
    return SwitchState(damage);
}

bool GameSettings::ManualTransmission() const {
    return SwitchState(transmission);
}

bool GameSettings::InverseControl() const {
    return SwitchState(inverse);
}

// Without settings a car takes damage and shifts automatically. With settings, a missing damage
// toggle means no damage.
void GameSettings::ApplyToCar(const GameSettings* settings, dt::VehicleController& car) {
    car.damageEnabled = settings ? settings->DamageEnabled() : true;
    const bool manual = settings && settings->ManualTransmission();
    const dt::TransmissionMode mode = manual ? dt::TransmissionMode::Manual : dt::TransmissionMode::Automatic;
    // A car already in the right mode is left alone, which avoids a needless SetSettings().
    if (car.settings().gearbox.mode == mode) return;
    // Works on a copy of the whole record, so everything except the gearbox mode is handed back
    // unchanged.
    dt::VehicleSettingsRecord record = car.settings();
    record.gearbox.mode = mode;
    car.SetSettings(std::move(record));
}

bool GameSettings::IsSettingsShown() {
    return dt::Prefs::GetInt(kSettingsShownKey, 0) == 1;
}

void GameSettings::SetSettingsShown(bool shown) {
    dt::Prefs::SetInt(kSettingsShownKey, shown ? 1 : 0);
}

void GameSettings::Show() {
    // Recorded on opening, not on closing, so the automatic first-launch opening does not repeat
    // even if the panel is never closed.
    SetSettingsShown(true);
    if (GUIGroup* group = ui.get()) group->Show();
}

void GameSettings::Hide() {
    if (GUIGroup* group = ui.get()) group->Hide();
    // Listeners of this panel hear of the closing before the game-wide ones, and both after the
    // group was told to hide.
    onClose.Invoke();
    onSettingsClosed().Invoke();
}

void GameSettings::ShowSettings() {
    if (GameSettings* settings = Instance()) settings->Show();
}

void GameSettings::OnCreate() {
    // Apply the stored choices even if the panel is never opened in this run.
    for (SettingsBehaviour* behaviour : gameObject()->GetComponentsInChildren<SettingsBehaviour>(true))
        behaviour->ApplySettings();
}

void GameSettings::OnEnable() {
    Registered() = this;
    // A group on the panel's own object would switch the panel off with it.
    if (GUIGroup* group = ui.get()) {
        if (group->gameObject() != gameObject()) group->gameObject()->SetActive(false);
    }
    // Comes after the group was switched off above; the other way round, the panel just opened
    // would be hidden again.
    if (showInFirstLaunch && !IsSettingsShown()) Show();
}

void GameSettings::OnDisable() {
    // A panel enabled later may have taken the registration, and disabling this one must not
    // remove it.
    if (Registered().get() == this) Registered() = nullptr;
}

void GameSettings::ResetForTests() {
    Registered() = nullptr;
    onSettingsClosed().RemoveAllListeners();
}
// Every test program runs it before and after each test (tests/support).
[[maybe_unused]] const bool gameSettingsResetRegistered = dt::TestResets::Add(&GameSettings::ResetForTests);

}  // namespace drivetown
