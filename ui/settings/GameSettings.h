#pragma once
// GameSettings: the settings panel. It holds the player's switches (damage,
// manual transmission, inverted look), shows and hides its screen group, and
// tells the parts of the game that cache a setting when it closes.
//
// The damage switch and the gearbox are applied to a car by ApplyToCar: the
// car manager does it for the car it spawns, and the game controller for every
// car of the scene when the panel closes (onSettingsClosed).
//
// Lifecycle: on creation every SettingsBehaviour below it (inactive ones
// included) applies its stored choice. When enabled it registers as
// Instance(), hides its group and, with showInFirstLaunch, opens itself once
// if it was never shown ("settings_shown" = 1 after the first Show()). When
// disabled Instance() is null again.
//
// Without a panel in the scene Instance() is null and callers use their own
// defaults (no damage switch read, no inversion, automatic gearbox).
//
// Limits: main thread only; one enabled panel at a time (the last enabled wins).
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/vehicle/VehicleController.h"
#include "ui/GUIGroup.h"
#include "ui/settings/SettingsToggle.h"

namespace drivetown {

class GameSettings : public dt::Component {
public:
    static constexpr const char* kSettingsShownKey = "settings_shown";

    dt::Ref<GUIGroup> ui;
    dt::Ref<SettingsToggle> damage;
    dt::Ref<SettingsToggle> transmission;
    dt::Ref<SettingsToggle> inverse;
    dt::Notification<> onClose;  // scene-bound, sent when the panel closes
    bool showInFirstLaunch = false;

    // The enabled panel, or null.
    static GameSettings* Instance();
    // Told after the panel closed (after onClose). Listeners: the walking
    // player's input and the car camera, which re-read the inversion, and the
    // game controller, which applies damage and gearbox to the scene's cars.
    static dt::Notification<>& onSettingsClosed();

    // The stored state of each switch with that switch's default; false for a
    // switch the panel does not have.
    bool DamageEnabled() const;
    bool ManualTransmission() const;
    bool InverseControl() const;

    // Gives `car` the damage switch and the gearbox of `settings`, or the
    // defaults without a panel (damage on, automatic gearbox). The gearbox
    // is handed to the car only when it changes, so a car keeps its gear.
    static void ApplyToCar(const GameSettings* settings, dt::VehicleController& car);

    static bool IsSettingsShown();
    static void SetSettingsShown(bool shown);

    void Show();
    void Hide();
    // Shows the registered panel, if there is one.
    static void ShowSettings();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    // Forgets the registered panel and every onSettingsClosed listener (tests).
    static void ResetForTests();
};

}  // namespace drivetown
