/*
 * Switches on touch between the weapon lying in the world and the one in the player's hands,
 * reading from the lying object's active state whether it was taken.
 */
#include "vehicle/weapons/WeaponThumb.h"

#include "platform/engine/GameObject.h"

namespace drivetown {

void WeaponThumb::OnCreate() {
    ButtonThumb::OnCreate();
    if (!weaponHolder) weaponHolder = dt::Ref<WeaponHolder>(dt::GameObject::FindFirst<WeaponHolder>(true));
}

bool WeaponThumb::IsWeaponPickedUp() const {
    const Weapon* lying = weapon.get();
    return !lying || !lying->isActiveAndEnabled();
}

void WeaponThumb::OnInteract() {
    ButtonThumb::OnInteract();
    WeaponHolder* holder = weaponHolder.get();
    Weapon* lying = weapon.get();
    if (!holder || !lying) return;
    if (!IsWeaponPickedUp() && holder->IsWeaponShown()) return;
    if (holder->IsWeaponShown())
        holder->HideWeapon();
    else
        holder->ShowGun();
    // The holder is asked again after the change: if ShowGun found no weapon, the hands are still
    // empty and the lying weapon stays visible.
    lying->gameObject()->SetActive(!holder->IsWeaponShown());
}

}  // namespace drivetown
