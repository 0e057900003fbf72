#pragma once
// WeaponHolder: the walking player's hands. The weapons it can carry lie,
// inactive, among its descendants (under the view, so a strike aims where the
// player looks); ShowGun() takes the first of them out, HideWeapon() puts it
// away, and both tell onWeaponChanged (the carried weapon, or none). Fire()
// strikes with the carried weapon.
//
// The fire panel (WeaponUI) shows while a weapon is carried and the holder is
// enabled; the holder is off while the player sits in a car, so the panel goes
// with it.
//
// WeaponUI: the fire button's panel. While enabled it follows onWeaponChanged:
// a weapon shows its group and puts the weapon's icon on the button, none
// hides the group. OnFirePressed() is bound to the fire button. It sits on
// an object that stays active (the overlay), the group on the button's panel
// below it: hiding the group must not switch the panel's listener off.
#include "platform/engine/Component.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "ui/GUIGroup.h"
#include "vehicle/weapons/Weapon.h"

namespace drivetown {

class WeaponUI;

class WeaponHolder final : public dt::Component {
public:
    static inline dt::Notification<Weapon*> onWeaponChanged;

    dt::Ref<Weapon> weapon;  // the carried weapon, or none
    // The scene's WeaponUI (held as a component: the two classes name each
    // other); found in the scene on creation when not set.
    dt::Ref<dt::Component> ui;

    bool IsWeaponShown() const { return weapon.get() != nullptr; }
    WeaponUI* panel() const;
    void ShowGun();
    void HideWeapon();
    void Fire();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowPanel(bool visible);
};

class WeaponUI final : public dt::Component {
public:
    dt::Ref<GUIGroup> ui;
    dt::Ref<dt::Image> fireImage;
    dt::Ref<WeaponHolder> weapon;  // found in the scene when enabled and not set

    void OnFirePressed();

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnWeaponChanged(Weapon* carried);

    dt::Notification<Weapon*>::ListenerId listener_ = 0;
};

}  // namespace drivetown
