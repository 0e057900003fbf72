#pragma once
// WeaponThumb: the touch control at a weapon lying in the world (its own
// object, not the weapon's, which is hidden while carried). Touching it picks
// the weapon up when the player's hands are free, and puts the carried one
// back when this is the place it was taken from; touching the thumb of
// another lying weapon while carrying one does nothing. The lying weapon is
// in the world exactly while the player carries nothing.
#include "interaction/touch/ButtonThumbs.h"
#include "platform/engine/Ref.h"
#include "vehicle/weapons/WeaponHolder.h"

namespace drivetown {

class WeaponThumb final : public ButtonThumb {
public:
    dt::Ref<Weapon> weapon;              // the lying weapon
    dt::Ref<WeaponHolder> weaponHolder;  // found in the scene on creation when not set

    // The lying weapon is out of the world (taken from here).
    bool IsWeaponPickedUp() const;

    void OnCreate() override;
    void OnInteract() override;
};

}  // namespace drivetown
